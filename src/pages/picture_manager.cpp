/*
 * Runs the Picture Manager page: a paged list of stored "Picture" files with view and delete
 * buttons, and the import of a picture file from the PC. Convert sends the user to the Select File
 * page with picture_file_waiting set; the next tick takes the chosen file. An exact 480 x 180 BMP
 * is converted directly, and a decoded picture of exact size is stored with Fill. Any other
 * picture is decoded in all three framings, each reduced into preview_words, and the page switches
 * to preview mode. There, clicks and Enter or Escape pick a framing, store or cancel, and
 * end_preview goes back to the list. A delete is asked through the delete_question page, and its
 * answer is taken in the tick.
 */
#include "pages/picture_manager.h"

#include <cstdio>

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "media/store.h"
#include "pages/category_list.h"
#include "pages/delete_question.h"
#include "pages/information.h"
#include "pages/list_wheel.h"
#include "pages/select_file.h"
#include "storage/fs.h"

// Filled for the current list page by category_list_read; their button positions are set once in
// init.
picture_list_row picture_rows[picture_row_count];
uint16_t picture_list_page = 0;
uint16_t picture_count = 0;
// Set when leaving for the Select File page; the tick clears it, so each choice is taken only
// once.
uint8_t picture_file_waiting = 0;
uint8_t picture_previewing = 0;
uint8_t picture_framing = picture_fill;
char picture_preview_name[32] = {};
button_rec picture_buttons[picture_button_count];
field_rec picture_fields[picture_field_count];
bool picture_page_ready = false;

namespace {

// Button indices in the layout's order. pm_fill, pm_fit and pm_stretch must stay next to each
// other and in the framing order, because the code reaches them as pm_fill + f.
enum {
  pm_background,
  pm_list_frame,
  pm_back,
  pm_next,
  pm_previous,
  pm_convert,
  pm_preview_panel,
  pm_fill,
  pm_fit,
  pm_stretch,
  pm_store,
  pm_cancel,
};
enum {
  pm_title,
  pm_format,
  pm_width,
  pm_height,
  pm_depth,
  pm_files,
  pm_computer,
  pm_preview_heading,
  pm_enlarged_caption,
  pm_stored_caption,
  pm_source_size,
  pm_framing_label,
  pm_framing_text,
  pm_keys,
};

// The framing buttons' pictures in the page's own file: not chosen, and
// chosen one further on.
constexpr uint16_t framing_picture[picture_framing_count] = {2, 4, 6};
// Indexed by picture_framing, in the same order as framing_picture.
const char* const framing_text[picture_framing_count] = {
    "Fill: covers the whole frame, the overhang is cut off evenly",
    "Fit: the whole picture inside the frame, the rest black",
    "Stretch: the whole picture pulled to the frame's shape",
};

// The pending delete question; it keeps the row's name and the list page it was asked from.
delete_question deleting;
// The colour words of the previewed framings.
uint16_t preview_words[picture_framing_count][picture_height][picture_width];
// Set to "From W x H pixels" when a preview starts, so a redraw of the preview shows it again.
char preview_source_text[48];

// The information page returns here when it is closed.
void show(const char* text) {
  info_show(text);
  info_return_page = page_pictures;
  current_page = page_information;
}

// The count it returns is what category_list_has_next and the page turns use to decide whether
// more rows follow.
void rebuild_list() { picture_count = category_list_read("Picture", picture_list_page, picture_rows); }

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
  // Next is drawn only when a later page exists, and Previous only after the first page.
  if (category_list_has_next(picture_count, picture_row_count, picture_list_page))
    widget_draw_button(&picture_buttons[pm_next]);
  if (picture_list_page > 0) widget_draw_button(&picture_buttons[pm_previous]);
}

void refresh_list() {
  rebuild_list();
  draw_list();
}

// The previewed picture as it will be stored, and twice its size.
void draw_preview_pictures() {
  const uint16_t(*words)[picture_width] = preview_words[picture_framing];
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x) {
      draw_colour = words[y][x];
      gfx_pixel(uint16_t(picture_stored_view_x + x), uint16_t(picture_stored_view_y + y));
      // Each word is drawn once at the stored size and as a 2 x 2 block: pixel (10, 5) lands at
      // (538, 97) and covers (48..49, 102..103).
      gfx_fill(uint16_t(picture_enlarged_x + 2 * x), uint16_t(picture_enlarged_y + 2 * y), 2, 2);
    }
}

void draw_framing() {
  for (int f = 0; f < picture_framing_count; ++f) {
    button_rec& b = picture_buttons[pm_fill + f];
    // The chosen framing shows the picture one further on: with Fit chosen (f = 1), Fit uses 5 and
    // Fill and Stretch use 2 and 6.
    b.picture = uint16_t(framing_picture[f] + (f == picture_framing ? 1 : 0));
    widget_draw_button(&b);
  }
  // The field is cleared first so a shorter text leaves none of the longer one behind.
  widget_fill_field(&picture_fields[pm_framing_text]);
  widget_draw_field(&picture_fields[pm_framing_text], framing_text[picture_framing]);
}

void draw_preview() {
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(&picture_buttons[pm_background]);
  widget_draw_field(&picture_fields[pm_title], "Picture Manager");
  widget_draw_button(&picture_buttons[pm_preview_panel]);
  char heading[64];
  std::snprintf(heading, sizeof heading, "Preview: %s", picture_preview_name);
  widget_draw_field(&picture_fields[pm_preview_heading], heading);
  widget_draw_field(&picture_fields[pm_enlarged_caption], "Enlarged twice");
  widget_draw_field(&picture_fields[pm_stored_caption], "As stored: 240 x 90");
  widget_draw_field(&picture_fields[pm_source_size], preview_source_text);
  widget_draw_field(&picture_fields[pm_framing_label], "Framing:");
  widget_draw_field(&picture_fields[pm_keys], "Enter: Store      Escape: Cancel");
  draw_framing();
  widget_draw_button(&picture_buttons[pm_store]);
  widget_draw_button(&picture_buttons[pm_cancel]);
  draw_preview_pictures();
}

void draw_page() {
  if (picture_previewing) {
    draw_preview();
    return;
  }
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(&picture_buttons[pm_background]);
  widget_draw_field(&picture_fields[pm_title], "Picture Manager");
  widget_draw_button(&picture_buttons[pm_list_frame]);
  widget_draw_button(&picture_buttons[pm_back]);
  widget_draw_button(&picture_buttons[pm_convert]);
  widget_draw_field(&picture_fields[pm_format], "Pictures: PNG, JPEG, GIF, BMP, TGA, any size");
  widget_draw_field(&picture_fields[pm_width], "Framed to 480 x 180: Fill, Fit or Stretch");
  widget_draw_field(&picture_fields[pm_height], "Stored as 240 x 90 pixels");
  widget_draw_field(&picture_fields[pm_depth], "Drop several pictures to store them all");
  widget_draw_field(&picture_fields[pm_files], "Picture Files");
  widget_draw_field(&picture_fields[pm_computer], "on this computer");
  draw_list();
}

// The flag is cleared before the redraw, so draw_page draws the list and not the preview.
void end_preview() {
  picture_previewing = 0;
  rebuild_list();
  draw_page();
}

void store_previewed() {
  fs_run();
  // A file of that name may have come meanwhile (a drop).
  uint8_t r = picture_name_in_use;
  // r starts as "name in use", so a name taken meanwhile gives that message without storing
  // anything.
  if (fs_find(picture_preview_name) < 0) r = picture_store_image(picture_framed[picture_framing], picture_preview_name);
  end_preview();
  // The page is redrawn before the message is shown, so the information page returns to the list.
  if (r != picture_stored) show(picture_message(r, ""));
}

void take_chosen_file() {
  if (select_file_cancelled == 1) {
    refresh_list();
    return;
  }
  char name[fs_name_size];
  picture_name_of(select_file_path, name);
  fs_run();
  // The name is checked before any decoding, so a clash costs no decode.
  if (fs_find(name) >= 0) {
    show("Select a different file name - Name already in use");
    refresh_list();
    return;
  }
  uint8_t r;
  if (picture_is_exact_bmp(select_file_path)) {
    // The 480 x 180, 24-bit BMP goes the way it always went.
    r = picture_convert_file(select_file_path, name);
  } else {
    // Decodes all framings at once, so a later change of framing only redraws preview_words.
    r = picture_decode(select_file_path, picture_all_framings);
    if (r == picture_stored && picture_source.exact) {
      r = picture_store_image(picture_framed[picture_fill], name);
    } else if (r == picture_stored) {
      text_copy(name, picture_preview_name, sizeof picture_preview_name);
      for (int f = 0; f < picture_framing_count; ++f) picture_reduce(picture_framed[f], preview_words[f]);
      std::snprintf(preview_source_text, sizeof preview_source_text, "From %u x %u pixels",
                    unsigned(picture_source.width), unsigned(picture_source.height));
      // Every preview opens on Fill, whatever framing the previous one ended on.
      picture_framing = picture_fill;
      picture_previewing = 1;
      draw_preview();
      return;
    }
  }
  // The path goes along so picture_message can word a failure to open as a BMP or another picture.
  if (r != picture_stored) show(picture_message(r, select_file_path));
  refresh_list();
}

bool ends_in_bmp(const char* path) {
  const int n = text_length(path);
  if (n < 4) return false;
  const char* e = path + n - 4;
  // OR-ing 0x20 folds upper case to lower: 'B' (0x42) becomes 'b' (0x62), so ".BMP" and ".bmp"
  // both match, while '.' is compared exactly.
  return e[0] == '.' && (e[1] | 0x20) == 'b' && (e[2] | 0x20) == 'm' && (e[3] | 0x20) == 'p';
}

}  // namespace

const char* picture_message(uint8_t result, const char* path) {
  switch (result) {
    case picture_cannot_open:
      return ends_in_bmp(path) ? "Error Opening BMP File!" : "Error Opening Picture File!";
    case picture_bad_width: return "Error - BMP width must be 480!";
    case picture_bad_height: return "Error - BMP height must be 180!";
    case picture_bad_depth: return "Error - BMP color data must be 24 bits per pixel!";
    case picture_offset_outside: return "Error - BMP file damaged - pixel data offset outside the file!";
    case picture_offset_in_header: return "Error - BMP file damaged - pixel data offset inside the header!";
    case picture_unreadable: return "Error - This is not a picture the assistant can read!";
    case picture_damaged: return "Error - The picture file is damaged!";
    case picture_too_large: return "Error - The picture is larger than 16,000 x 16,000 pixels!";
    case picture_no_memory: return "Error - Not enough memory to read the picture!";
    case picture_name_in_use: return "Select a different file name - Name already in use";
    // Any code not listed above, from the store, gives the store-full message.
    default: return media_store_full_message;
  }
}

uint8_t picture_convert() {
  char name[fs_name_size];
  picture_name_of(select_file_path, name);
  // Stores at once with Fill and without any preview.
  return picture_import_file(select_file_path, name, picture_fill);
}

void picture_page_init() {
  layout_use("QA PictureManager");
  for (int i = 0; i < picture_button_count; ++i) layout_button(&picture_buttons[i], i);
  for (int i = 0; i < picture_field_count; ++i) layout_field(&picture_fields[i], i);
  for (int r = 0; r < picture_row_count; ++r) {
    // Rows are 21 pixels apart from y = 112: row 0 at 112 and row 16 at 448.
    const uint16_t y = uint16_t(112 + 21 * r);
    picture_rows[r].view_button = button_rec{330, y, 50, 21, 1, 35};
    picture_rows[r].delete_button = button_rec{288, y, 40, 21, 1, 30};
  }
  rebuild_list();
  picture_page_ready = true;
}

void picture_page_draw(int full) {
  // A full draw returns the list to its first page before init reads it.
  if (full == 1) picture_list_page = 0;
  if (!picture_page_ready || full == 1) picture_page_init();
  draw_page();
}

void picture_page_tick() {
  bool yes = false;
  // The delete answer is taken before a waiting file, and the list goes back to the page the
  // question was asked from.
  if (delete_answered(deleting, yes)) {
    if (yes) delete_stored(deleting.name);
    picture_list_page = deleting.list_page;
    refresh_list();
  }
  if (!picture_file_waiting) return;
  picture_file_waiting = 0;
  // A new choice replaces a preview still shown.
  if (picture_previewing) end_preview();
  take_chosen_file();
}

namespace {
// The list's arrows, also worked by the wheel and Page Up / Page Down.
void list_next() { category_list_turn(picture_list_page, 1, picture_count, picture_row_count, refresh_list); }
void list_previous() { category_list_turn(picture_list_page, -1, picture_count, picture_row_count, refresh_list); }
}  // namespace

void picture_page_key(uint8_t code) {
  if (!picture_previewing) return;
  // Store clears picture_previewing, so the Escape test that follows does nothing after Enter.
  if (code == 13) store_previewed();
  if (code == 27) end_preview();
}

void picture_page_click() {
  // The preview covers the page: the list under it does not move.
  if (!picture_previewing && list_wheel(&picture_buttons[pm_list_frame], list_previous, list_next)) return;
  if (mouse_event != mouse_pressed) return;
  if (picture_previewing) {
    for (int f = 0; f < picture_framing_count; ++f)
      if (widget_hit(&picture_buttons[pm_fill + f])) {
        // Picking the framing already shown redraws nothing.
        if (picture_framing != f) {
          picture_framing = uint8_t(f);
          draw_framing();
          draw_preview_pictures();
        }
        return;
      }
    if (widget_hit(&picture_buttons[pm_store])) store_previewed();
    else if (widget_hit(&picture_buttons[pm_cancel])) end_preview();
    return;
  }
  if (widget_hit(&picture_buttons[pm_convert])) {
    text_copy(picture_file_kinds, select_file_filter, select_file_filter_size);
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
      // Draws the stored picture over the page at the view position, until the page is next
      // redrawn.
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

// Clears every row, flag, pending question and layout record, so the next draw runs init afresh.
void picture_manager_reset() {
  for (picture_list_row& row : picture_rows) row = picture_list_row{};
  picture_list_page = 0;
  picture_count = 0;
  picture_file_waiting = 0;
  picture_previewing = 0;
  picture_framing = picture_fill;
  picture_preview_name[0] = 0;
  deleting = delete_question{};
  for (auto& b : picture_buttons) b = button_rec{};
  for (auto& f : picture_fields) f = field_rec{};
  picture_page_ready = false;
}
