#include "pages/select_file.h"

#include <cstring>

#include "app/pages.h"
#include "base/input.h"
#include "display/gfx.h"
#include "media/store.h"
#include "pages/information.h"
#include "platform/files.h"
#include "storage/fs.h"
#include "storage/resource_import.h"

char select_file_filter[select_file_filter_size];
uint32_t select_file_return_page = 0;
char select_file_path[select_file_path_size];
uint8_t select_file_cancelled = 0;
select_file_state select_file;
button_rec select_file_buttons[select_file_button_count];
field_rec select_file_fields[select_file_field_count];
bool select_file_ready = false;

namespace {

enum {
  sf_background,
  sf_folder_panel,
  sf_file_panel,
  sf_cancel,
  sf_path_panel,
  sf_up,
  sf_folders_next,
  sf_folders_previous,
  sf_files_previous,
  sf_files_next,
};
enum { sf_title, sf_directory, sf_file, sf_path_label, sf_hint1, sf_hint2, sf_path };

const char last_path_name[] = "SelectFileLastPath";
constexpr int path_limit = select_file_path_size - 1;

// Set while a message is shown (a store too full to remember the folder, a
// path too long): the page then comes back from the message in the folder
// the user reached instead of the one last saved.
bool keep_path_once = false;

char found_names[find_files_max][find_files_slot];

size_t length_of(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Copies at most 31 characters of `name`.
void copy_name(const char* name, char* out) {
  size_t n = 0;
  for (; n < select_file_name_size - 1 && name[n]; ++n) out[n] = name[n];
  out[n] = 0;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether `text` ends in one of the filter's endings (with `whole`: is
// one of them), upper and lower case alike, as Windows matches "*.wav"
// ("RECORDER.WAV" is listed).
bool filter_match(const char* text, bool whole) {
  const size_t length = std::strlen(text);
  const size_t filter_length = length_of(select_file_filter, select_file_filter_size - 1);
  for (size_t start = 0; start < filter_length;) {
    size_t end = start;
    while (end < filter_length && select_file_filter[end] != ';') ++end;
    const size_t n = end - start;
    bool same = n > 0 && (whole ? n == length : n <= length);
    for (size_t i = 0; same && i < n; ++i) same = lower(text[length - n + i]) == lower(select_file_filter[start + i]);
    if (same) return true;
    start = end + 1;
  }
  return false;
}

// A message on the Information page; the page comes back in the folder the
// user is in.
void show(const char* text) {
  keep_path_once = true;
  info_show(text);
  info_return_page = page_select_file;
  current_page = page_information;
}

void go_back() {
  const uint32_t page = select_file_return_page;
  current_page = (page >= 1 && page <= page_count) ? page : page_main;
}

void save_path() {
  // The path and zeros behind it: no remains of a longer earlier path.
  uint8_t data[select_file_path_size] = {};
  std::memcpy(data, select_file_path, length_of(select_file_path, path_limit));
  if (fs_write_file(last_path_name, "", "Text", "1.00", data, sizeof data) != fs_ok) show(media_store_full_message);
}

void load_path() {
  std::memset(select_file_path, 0, sizeof select_file_path);
  const int16_t index = fs_find(last_path_name);
  if (index >= 0) {
    const uint32_t offset = fs_data_offset(index);
    const uint32_t length = fs_length(index);
    uint32_t count = length > offset ? length - offset : 0;
    if (count > select_file_path_size) count = select_file_path_size;
    fs_read(index, offset, select_file_path, count);
    select_file_path[path_limit] = 0;
  }
  if (select_file_path[0] == 0) std::strcpy(select_file_path, "C:\\");
}

void set_rows(select_file_row* rows, uint16_t x) {
  for (int k = 0; k < select_file_row_count; ++k) {
    rows[k] = select_file_row{};
    rows[k].x = x;
    rows[k].y = uint16_t(125 + 21 * k);
    rows[k].width = 274;
    rows[k].height = 21;
  }
}

void draw_column(bool folders) {
  select_file_row* rows = folders ? select_file.folder_rows : select_file.file_rows;
  const char(*names)[select_file_name_size] = folders ? select_file.folder_names : select_file.file_names;
  const uint16_t count = folders ? select_file.folder_count : select_file.file_count;
  const uint16_t screen = folders ? select_file.folder_screen : select_file.file_screen;
  widget_draw_button(&select_file_buttons[folders ? sf_folder_panel : sf_file_panel]);
  // The column's heading lies on its panel and goes back on top of it.
  widget_draw_field(&select_file_fields[folders ? sf_directory : sf_file], folders ? "Directory" : "File");
  for (int k = 0; k < select_file_row_count; ++k) {
    select_file_row& row = rows[k];
    row.active = 0;
    const uint32_t i = uint32_t(screen) * select_file_row_count + uint32_t(k);
    if (i >= count) continue;
    copy_name(names[i], row.name);
    row.active = 1;
    // A name is drawn only as far as its column goes: nothing of it lies
    // beside the panel, where the next folder's columns would not wipe it.
    char shown[select_file_name_size];
    copy_name(row.name, shown);
    for (int n = int(std::strlen(shown)); n > 0 && gfx_text_width(0, shown) > row.width; --n) shown[n - 1] = 0;
    draw_colour = 0;
    gfx_text(0, row.x, row.y, shown, row.width, 0);
  }
  if (screen > 0) widget_draw_button(&select_file_buttons[folders ? sf_folders_previous : sf_files_previous]);
  if (count > (uint32_t(screen) + 1) * select_file_row_count)
    widget_draw_button(&select_file_buttons[folders ? sf_folders_next : sf_files_next]);
}

void rebuild_lists() {
  select_file.folder_count = select_file.folder_screen = 0;
  select_file.file_count = select_file.file_screen = 0;
  widget_draw_button(&select_file_buttons[sf_path_panel]);
  widget_draw_field(&select_file_fields[sf_path_label], "Path");
  widget_draw_field(&select_file_fields[sf_path], select_file_path);

  char pattern[select_file_path_size + 4];
  std::strcpy(pattern, select_file_path);
  std::strcat(pattern, "*.*");
  const uint16_t n = find_files(pattern, found_names);
  for (uint16_t i = 0; i < n; ++i) {
    const char* name = found_names[i];
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    char full[select_file_path_size + find_files_slot];
    std::strcpy(full, select_file_path);
    std::strcat(full, name);
    const uint32_t attributes = plat_attributes(full);
    if (attributes == 0xFFFFFFFFu) continue;
    if (attributes & plat_attr_folder) {
      // Hidden and system folders stay out of both columns.
      if (attributes & (plat_attr_hidden | plat_attr_system)) continue;
      if (select_file.folder_count < select_file_max_names)
        copy_name(name, select_file.folder_names[select_file.folder_count++]);
      continue;
    }
    if (!filter_match(name, false)) continue;
    if (select_file.file_count < select_file_max_names)
      copy_name(name, select_file.file_names[select_file.file_count++]);
  }
  draw_column(true);
  draw_column(false);
}

// The file column's panel shows the kind of file being chosen: a note for
// sounds, a picture for pictures, a plain sheet for any other ending.
constexpr uint16_t file_panel_sounds = 1;
constexpr uint16_t file_panel_pictures = 3;
constexpr uint16_t file_panel_other = 4;

uint16_t file_panel_picture() {
  if (filter_match(".wav", true)) return file_panel_sounds;
  if (filter_match(".bmp", true)) return file_panel_pictures;
  return file_panel_other;
}

bool hit(const select_file_row& row) {
  return mouse_x >= row.x && mouse_x < uint32_t(row.x) + row.width && mouse_y >= row.y &&
         mouse_y < uint32_t(row.y) + row.height;
}

}  // namespace

void select_file_init() {
  layout_use("QA SelectFile");
  for (int i = 0; i < select_file_button_count; ++i) layout_button(&select_file_buttons[i], i);
  for (int i = 0; i < select_file_field_count; ++i) layout_field(&select_file_fields[i], i);
  select_file_buttons[sf_file_panel].picture = file_panel_picture();
  set_rows(select_file.folder_rows, 90);
  set_rows(select_file.file_rows, 454);
  select_file.folder_count = select_file.folder_screen = 0;
  select_file.file_count = select_file.file_screen = 0;
  if (keep_path_once) {
    keep_path_once = false;
  } else {
    load_path();
  }
  select_file_cancelled = 0;
  select_file_ready = true;
}

void select_file_draw(int full) {
  if (!select_file_ready || full == 1) select_file_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(&select_file_buttons[sf_background]);
  widget_draw_field(&select_file_fields[sf_title], "Select File");
  widget_draw_field(&select_file_fields[sf_directory], "Directory");
  widget_draw_field(&select_file_fields[sf_file], "File");
  widget_draw_button(&select_file_buttons[sf_cancel]);
  widget_draw_button(&select_file_buttons[sf_path_panel]);
  widget_draw_button(&select_file_buttons[sf_up]);
  widget_draw_field(&select_file_fields[sf_path_label], "Path");
  widget_draw_field(&select_file_fields[sf_hint1], "Click on File Name");
  widget_draw_field(&select_file_fields[sf_hint2], "to Select");
  if (full == 1) rebuild_lists();
}

void select_file_key(uint8_t code) {
  if (code != 27) return;  // Escape: Cancel
  select_file_cancelled = 1;
  go_back();
}

void select_file_click() {
  if (mouse_event != mouse_pressed) return;
  if (widget_hit(&select_file_buttons[sf_cancel])) {
    select_file_key(27);
    return;
  }
  if (widget_hit(&select_file_buttons[sf_up])) {
    // The path keeps the "\" it is cut behind; a drive's root has none
    // before its own and stays as it is.
    const int length = int(length_of(select_file_path, path_limit));
    for (int i = length - 2; i >= 2; --i) {
      if (select_file_path[i] != '\\') continue;
      select_file_path[i + 1] = 0;
      save_path();
      rebuild_lists();
      break;
    }
    return;
  }
  for (const select_file_row& row : select_file.folder_rows) {
    if (!row.active || !hit(row)) continue;
    const size_t length = length_of(select_file_path, path_limit);
    // A folder whose path would not fit is not entered.
    if (length + std::strlen(row.name) + 1 > size_t(path_limit)) {
      show("Error - Path too long! This folder's path would have more than 127 characters.");
      return;
    }
    std::strcat(select_file_path, row.name);
    std::strcat(select_file_path, "\\");
    save_path();
    rebuild_lists();
    return;
  }
  if (widget_hit(&select_file_buttons[sf_folders_next])) {
    if ((uint32_t(select_file.folder_screen) + 1) * select_file_row_count < select_file.folder_count) {
      ++select_file.folder_screen;
      draw_column(true);
    }
    return;
  }
  if (widget_hit(&select_file_buttons[sf_folders_previous])) {
    if (select_file.folder_screen > 0) {
      --select_file.folder_screen;
      draw_column(true);
    }
    return;
  }
  for (const select_file_row& row : select_file.file_rows) {
    if (!row.active || !hit(row)) continue;
    const size_t length = length_of(select_file_path, path_limit);
    // Cut short, the path would name another file: such a file is not taken.
    if (length + std::strlen(row.name) > size_t(path_limit)) {
      show("Error - Path too long! This file's path would have more than 127 characters.");
      return;
    }
    std::strcat(select_file_path, row.name);
    select_file_cancelled = 0;
    go_back();
    return;
  }
  if (widget_hit(&select_file_buttons[sf_files_next])) {
    if ((uint32_t(select_file.file_screen) + 1) * select_file_row_count < select_file.file_count) {
      ++select_file.file_screen;
      draw_column(false);
    }
    return;
  }
  if (widget_hit(&select_file_buttons[sf_files_previous])) {
    if (select_file.file_screen > 0) {
      --select_file.file_screen;
      draw_column(false);
    }
  }
}

void select_file_reset() {
  select_file_filter[0] = 0;
  select_file_return_page = 0;
  std::memset(select_file_path, 0, sizeof select_file_path);
  select_file_cancelled = 0;
  select_file = select_file_state{};
  for (auto& b : select_file_buttons) b = button_rec{};
  for (auto& f : select_file_fields) f = field_rec{};
  keep_path_once = false;
  select_file_ready = false;
}
