#include "pages/picture_manager.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "media/picture.h"
#include "media/store.h"
#include "pages/delete_question.h"
#include "pages/information.h"
#include "pages/list_wheel.h"
#include "pages/select_file.h"
#include "storage/fs.h"

picture_list_row picture_rows[picture_row_count];
uint16_t picture_list_page = 0;
uint16_t picture_count = 0;
uint8_t picture_file_waiting = 0;
button_rec picture_buttons[picture_button_count];
field_rec picture_fields[picture_field_count];
bool picture_page_ready = false;

namespace {

enum { pm_background, pm_list_frame, pm_back, pm_next, pm_previous, pm_convert };
enum { pm_title, pm_format, pm_width, pm_height, pm_depth, pm_files, pm_computer };

delete_question deleting;

void show(const char* text) {
  info_show(text);
  info_return_page = page_pictures;
  current_page = page_information;
}

void rebuild_list() {
  for (picture_list_row& row : picture_rows) row.used = 0;
  int16_t found[fs_max_files];
  const int count = fs_find_category("Picture", found, fs_max_files);
  picture_count = uint16_t(count);
  const int skip = picture_row_count * picture_list_page;
  for (int row = 0; row < picture_row_count && skip + row < count; ++row) {
    fs_field(found[skip + row], 0, picture_rows[row].name);
    picture_rows[row].used = 1;
  }
}

void draw_list() {
  widget_draw_button(&picture_buttons[pm_list_frame]);
  // The list's heading lies on its frame and goes back on top of it.
  widget_draw_field(&picture_fields[pm_files], "Picture Files");
  widget_draw_field(&picture_fields[pm_computer], "on this computer");
  for (const picture_list_row& row : picture_rows) {
    if (!row.used) continue;
    draw_colour = 0;
    gfx_text(0, 115, row.delete_button.y, row.name, 170, 0);
    widget_draw_button(&row.delete_button);
    widget_draw_button(&row.view_button);
  }
  if (picture_count > uint32_t(picture_row_count) * (picture_list_page + 1u))
    widget_draw_button(&picture_buttons[pm_next]);
  if (picture_list_page > 0) widget_draw_button(&picture_buttons[pm_previous]);
}

void refresh_list() {
  rebuild_list();
  draw_list();
}

void take_chosen_file() {
  if (select_file_cancelled == 1) {
    refresh_list();
    return;
  }
  char name[fs_name_size];
  picture_name_of(select_file_path, name);
  fs_run();
  if (fs_find(name) >= 0) {
    show("Select a different file name - Name already in use");
  } else {
    switch (picture_convert()) {
      case picture_stored: break;
      case picture_cannot_open: show("Error Opening BMP File!"); break;
      case picture_bad_width: show("Error - BMP width must be 480!"); break;
      case picture_bad_height: show("Error - BMP height must be 180!"); break;
      case picture_bad_depth: show("Error - BMP color data must be 24 bits per pixel!"); break;
      case picture_offset_outside: show("Error - BMP file damaged - pixel data offset outside the file!"); break;
      case picture_offset_in_header: show("Error - BMP file damaged - pixel data offset inside the header!"); break;
      default: show(media_store_full_message); break;
    }
  }
  refresh_list();
}

}  // namespace

uint8_t picture_convert() {
  char name[fs_name_size];
  picture_name_of(select_file_path, name);
  return picture_convert_file(select_file_path, name);
}

void picture_page_init() {
  layout_use("QA PictureManager");
  for (int i = 0; i < picture_button_count; ++i) layout_button(&picture_buttons[i], i);
  for (int i = 0; i < picture_field_count; ++i) layout_field(&picture_fields[i], i);
  for (int r = 0; r < picture_row_count; ++r) {
    const uint16_t y = uint16_t(112 + 21 * r);
    picture_rows[r].view_button = button_rec{330, y, 50, 21, 1, 35};
    picture_rows[r].delete_button = button_rec{288, y, 40, 21, 1, 30};
  }
  rebuild_list();
  picture_page_ready = true;
}

void picture_page_draw(int full) {
  if (full == 1) picture_list_page = 0;
  if (!picture_page_ready || full == 1) picture_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(&picture_buttons[pm_background]);
  widget_draw_field(&picture_fields[pm_title], "Picture Manager");
  widget_draw_button(&picture_buttons[pm_list_frame]);
  widget_draw_button(&picture_buttons[pm_back]);
  widget_draw_button(&picture_buttons[pm_convert]);
  widget_draw_field(&picture_fields[pm_format], "File Format: BMP");
  widget_draw_field(&picture_fields[pm_width], "Width: 480 Pixels");
  widget_draw_field(&picture_fields[pm_height], "Height: 180 Pixels");
  widget_draw_field(&picture_fields[pm_depth], "Color Data: 24 Bits Per Pixel");
  widget_draw_field(&picture_fields[pm_files], "Picture Files");
  widget_draw_field(&picture_fields[pm_computer], "on this computer");
  draw_list();
}

void picture_page_tick() {
  bool yes = false;
  if (delete_answered(deleting, yes)) {
    if (yes) delete_stored(deleting.name);
    picture_list_page = deleting.list_page;
    refresh_list();
  }
  if (!picture_file_waiting) return;
  picture_file_waiting = 0;
  take_chosen_file();
}

namespace {
// The list's arrows, also worked by the wheel and Page Up / Page Down.
void list_next() {
  if (picture_count > uint32_t(picture_row_count) * (picture_list_page + 1u)) {
    ++picture_list_page;
    refresh_list();
  }
}

void list_previous() {
  if (picture_list_page > 0) {
    --picture_list_page;
    refresh_list();
  }
}
}  // namespace

void picture_page_click() {
  if (list_wheel(&picture_buttons[pm_list_frame], list_previous, list_next)) return;
  if (mouse_event != mouse_pressed) return;
  if (widget_hit(&picture_buttons[pm_convert])) {
    text_copy(select_file_picture_endings, select_file_filter, select_file_filter_size);
    select_file_return_page = page_pictures;
    picture_file_waiting = 1;
    current_page = page_select_file;
    return;
  }
  for (picture_list_row& row : picture_rows) {
    if (!row.used) continue;
    if (widget_hit(&row.delete_button)) {
      delete_ask(deleting, row.name, page_pictures, picture_list_page);
      return;
    }
    if (widget_hit(&row.view_button)) {
      gfx_picture(fs_find(row.name), picture_preview_x, picture_preview_y);
      return;
    }
  }
  if (widget_hit(&picture_buttons[pm_next])) {
    list_next();
    return;
  }
  if (widget_hit(&picture_buttons[pm_previous])) {
    list_previous();
    return;
  }
  if (widget_hit(&picture_buttons[pm_back])) current_page = page_main;
}

void picture_manager_reset() {
  for (picture_list_row& row : picture_rows) row = picture_list_row{};
  picture_list_page = 0;
  picture_count = 0;
  picture_file_waiting = 0;
  deleting = delete_question{};
  for (auto& b : picture_buttons) b = button_rec{};
  for (auto& f : picture_fields) f = field_rec{};
  picture_page_ready = false;
}
