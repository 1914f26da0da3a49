#include "pages/select_file.h"

#include <cstring>

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "display/name_text.h"
#include "media/picture.h"
#include "media/sound_source.h"
#include "media/store.h"
#include "pages/information.h"
#include "pages/list_wheel.h"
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

// Sounds (and any kind without a record of its own) keep the folder in the
// record every earlier version kept it in; pictures have their own.
const char sounds_record[] = "SelectFileLastPath";
const char pictures_record[] = "SelectFilePicturePath";
constexpr int path_limit = select_file_path_size - 1;

// Set while a message is shown (a store too full to remember the folder, a
// path too long): the page then comes back from the message in the folder
// the user reached instead of the one last saved.
bool keep_path_once = false;

size_t length_of(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Copies at most size - 1 characters of `source`.
void copy_bounded(const char* source, char* target, size_t size) {
  size_t n = 0;
  for (; n + 1 < size && source[n]; ++n) target[n] = source[n];
  target[n] = 0;
}

// Whether `name` ends in one of the filter's endings, upper and lower case
// alike, as Windows matches "*.wav" ("RECORDER.WAV" is listed).
bool matches_filter(const char* name) {
  return text_ending_in(name, uint32_t(std::strlen(name)), select_file_filter, select_file_filter_size) > 0;
}

// Calls `each(ending, length)` for every ending of the filter; stops when it
// answers true.
template <class F>
void each_filter_ending(F each) {
  size_t i = 0;
  while (i < select_file_filter_size && select_file_filter[i]) {
    while (i < select_file_filter_size && select_file_filter[i] == ' ') ++i;
    const size_t start = i;
    while (i < select_file_filter_size && select_file_filter[i] && select_file_filter[i] != ' ') ++i;
    if (i > start && each(select_file_filter + start, uint32_t(i - start))) return;
  }
}

enum class file_kind { other, sounds, pictures };

// The kind of file asked for: the first ending of the filter that belongs
// to sounds or to pictures decides.
file_kind filter_kind() {
  file_kind kind = file_kind::other;
  // An ending of the filter belongs to a kind when it is one of the kind's
  // endings as a whole (".xwav" ends in ".wav" but is none of them).
  auto one_of = [](const char* ending, uint32_t length, const char* kinds) {
    return text_ending_in(ending, length, kinds) == length;
  };
  each_filter_ending([&](const char* ending, uint32_t length) {
    if (one_of(ending, length, sound_source_kinds)) kind = file_kind::sounds;
    if (one_of(ending, length, picture_file_kinds)) kind = file_kind::pictures;
    return kind != file_kind::other;
  });
  return kind;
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
  // The record holds 128 bytes, the path and zeros behind it (no remains of
  // a longer earlier path). A deeper folder is remembered by the deepest of
  // its parents that fits, so the record never names a folder cut short.
  uint8_t data[select_file_record_size] = {};
  size_t keep = length_of(select_file_path, path_limit);
  if (keep > select_file_record_size - 1) {
    keep = 0;
    for (size_t i = select_file_record_size - 2; i > 2; --i)
      if (select_file_path[i] == '\\') {
        keep = i + 1;
        break;
      }
    if (keep == 0) keep = 3;  // the drive's root, "C:\"
  }
  std::memcpy(data, select_file_path, keep);
  if (fs_write_file(select_file_record_name(), "", "Text", "1.00", data, sizeof data) != fs_ok)
    show(media_store_full_message);
}

void load_path() {
  std::memset(select_file_path, 0, sizeof select_file_path);
  int16_t index = fs_find(select_file_record_name());
  // Pictures start where the one earlier record left off, until they have
  // a folder of their own.
  if (index < 0) index = fs_find(sounds_record);
  if (index >= 0) {
    const uint32_t offset = fs_data_offset(index);
    const uint32_t length = fs_length(index);
    uint32_t count = length > offset ? length - offset : 0;
    if (count > select_file_record_size) count = select_file_record_size;
    fs_read(index, offset, select_file_path, count);
    select_file_path[select_file_record_size - 1] = 0;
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
  const std::vector<std::string>& names = folders ? select_file.folder_names : select_file.file_names;
  const uint32_t count = folders ? select_file.folder_count : select_file.file_count;
  const uint32_t screen = folders ? select_file.folder_screen : select_file.file_screen;
  widget_draw_button(&select_file_buttons[folders ? sf_folder_panel : sf_file_panel]);
  // The column's heading lies on its panel and goes back on top of it.
  widget_draw_field(&select_file_fields[folders ? sf_directory : sf_file], folders ? "Directory" : "File");
  for (int k = 0; k < select_file_row_count; ++k) {
    select_file_row& row = rows[k];
    row.active = 0;
    const uint64_t i = uint64_t(screen) * select_file_row_count + uint64_t(k);
    if (i >= count || i >= names.size()) continue;
    copy_bounded(names[i].c_str(), row.name, sizeof row.name);
    row.active = 1;
    // A name is drawn only as far as its column goes (nothing of it lies
    // beside the panel, where the next folder's columns would not wipe it);
    // a longer one ends in "...".
    draw_colour = 0;
    gfx_name(0, row.x, row.y, row.name, row.width);
  }
  if (screen > 0) widget_draw_button(&select_file_buttons[folders ? sf_folders_previous : sf_files_previous]);
  if (count > (uint64_t(screen) + 1) * select_file_row_count)
    widget_draw_button(&select_file_buttons[folders ? sf_folders_next : sf_files_next]);
}

bool plain_text(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 32 || *p > 126) return false;
  return true;
}

// The path line: the whole path when it fits, otherwise "..." and as much
// of its end as fits (the folder the user is in matters most).
void draw_path() {
  const field_rec& field = select_file_fields[sf_path];
  if (plain_text(select_file_path) && gfx_text_width(field.font, select_file_path) <= field.width &&
      length_of(select_file_path, path_limit) < 100) {
    widget_draw_field(&field, select_file_path);
    return;
  }
  widget_draw_field(&field, "");
  static char tail[select_file_path_size + 4];
  static char whole[2 * select_file_path_size];
  const size_t length = length_of(select_file_path, path_limit);
  for (size_t start = 0; start < length; ++start) {
    // Only where a character begins (not inside a UTF-8 sequence).
    if (start > 0 && (static_cast<unsigned char>(select_file_path[start]) & 0xC0) == 0x80) continue;
    copy_bounded(start == 0 ? "" : gfx_cut_mark, tail, sizeof tail);
    std::strncat(tail, select_file_path + start, sizeof tail - std::strlen(tail) - 1);
    gfx_name_fit(field.font, tail, 1 << 20, whole, sizeof whole);
    if (gfx_name_width(field.font, whole) <= field.width) break;
  }
  draw_colour = field.text_colour;
  gfx_name(field.font, field.x, field.y, tail, field.width);
}

void rebuild_lists() {
  select_file.folder_names.clear();
  select_file.file_names.clear();
  select_file.folder_count = select_file.folder_screen = 0;
  select_file.file_count = select_file.file_screen = 0;
  widget_draw_button(&select_file_buttons[sf_path_panel]);
  widget_draw_field(&select_file_fields[sf_path_label], "Path");
  draw_path();

  static char pattern[select_file_path_size + 4];
  copy_bounded(select_file_path, pattern, select_file_path_size);
  std::strcat(pattern, "*.*");
  // Every entry, in the order Windows lists its folders (names upper-cased).
  const std::vector<plat_dir_entry> entries = find_files_all(pattern);
  static char full[select_file_path_size + select_file_name_size];
  for (const plat_dir_entry& entry : entries) {
    const char* name = entry.name.c_str();
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // A name this page could not hold whole could not be opened either.
    if (entry.name.size() >= size_t(select_file_name_size)) continue;
    copy_bounded(select_file_path, full, sizeof full);
    std::strcat(full, name);
    const uint32_t attributes = plat_attributes(full);
    if (attributes == 0xFFFFFFFFu) continue;
    if (attributes & plat_attr_folder) {
      // Hidden and system folders stay out of both columns.
      if (attributes & (plat_attr_hidden | plat_attr_system)) continue;
      select_file.folder_names.push_back(entry.name);
      continue;
    }
    if (matches_filter(name)) select_file.file_names.push_back(entry.name);
  }
  select_file.folder_count = uint32_t(select_file.folder_names.size());
  select_file.file_count = uint32_t(select_file.file_names.size());
  draw_column(true);
  draw_column(false);
}

// The file column's panel shows the kind of file being chosen: a note for
// sounds, a picture for pictures, a plain sheet for any other ending.
constexpr uint16_t file_panel_sounds = 1;
constexpr uint16_t file_panel_pictures = 3;
constexpr uint16_t file_panel_other = 4;

uint16_t file_panel_picture() {
  switch (filter_kind()) {
    case file_kind::sounds: return file_panel_sounds;
    case file_kind::pictures: return file_panel_pictures;
    default: return file_panel_other;
  }
}

bool hit(const select_file_row& row) {
  return mouse_x >= row.x && mouse_x < uint32_t(row.x) + row.width && mouse_y >= row.y &&
         mouse_y < uint32_t(row.y) + row.height;
}

// The columns' arrows, also worked by the wheel and Page Up / Page Down.
void folders_next() {
  if ((uint64_t(select_file.folder_screen) + 1) * select_file_row_count < select_file.folder_count) {
    ++select_file.folder_screen;
    draw_column(true);
  }
}

void folders_previous() {
  if (select_file.folder_screen > 0) {
    --select_file.folder_screen;
    draw_column(true);
  }
}

void files_next() {
  if ((uint64_t(select_file.file_screen) + 1) * select_file_row_count < select_file.file_count) {
    ++select_file.file_screen;
    draw_column(false);
  }
}

void files_previous() {
  if (select_file.file_screen > 0) {
    --select_file.file_screen;
    draw_column(false);
  }
}

}  // namespace

const char* select_file_record_name() {
  return filter_kind() == file_kind::pictures ? pictures_record : sounds_record;
}

void select_file_init() {
  layout_use("QA SelectFile");
  for (int i = 0; i < select_file_button_count; ++i) layout_button(&select_file_buttons[i], i);
  for (int i = 0; i < select_file_field_count; ++i) layout_field(&select_file_fields[i], i);
  select_file_buttons[sf_file_panel].picture = file_panel_picture();
  set_rows(select_file.folder_rows, 90);
  set_rows(select_file.file_rows, 454);
  select_file.folder_names.clear();
  select_file.file_names.clear();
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
  if (list_wheel(&select_file_buttons[sf_folder_panel], folders_previous, folders_next)) return;
  if (list_wheel(&select_file_buttons[sf_file_panel], files_previous, files_next)) return;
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
      show("Error - Path too long! This folder's path would have more than 1023 characters.");
      return;
    }
    std::strcat(select_file_path, row.name);
    std::strcat(select_file_path, "\\");
    save_path();
    rebuild_lists();
    return;
  }
  if (widget_hit(&select_file_buttons[sf_folders_next])) {
    folders_next();
    return;
  }
  if (widget_hit(&select_file_buttons[sf_folders_previous])) {
    folders_previous();
    return;
  }
  for (const select_file_row& row : select_file.file_rows) {
    if (!row.active || !hit(row)) continue;
    const size_t length = length_of(select_file_path, path_limit);
    // Cut short, the path would name another file: such a file is not taken.
    if (length + std::strlen(row.name) > size_t(path_limit)) {
      show("Error - Path too long! This file's path would have more than 1023 characters.");
      return;
    }
    std::strcat(select_file_path, row.name);
    select_file_cancelled = 0;
    go_back();
    return;
  }
  if (widget_hit(&select_file_buttons[sf_files_next])) {
    files_next();
    return;
  }
  if (widget_hit(&select_file_buttons[sf_files_previous])) files_previous();
}

void select_file_reset() {
  select_file_filter[0] = 0;
  select_file_return_page = 0;
  std::memset(select_file_path, 0, sizeof select_file_path);
  select_file_cancelled = 0;
  select_file.folder_names.clear();
  select_file.file_names.clear();
  select_file.folder_count = select_file.folder_screen = 0;
  select_file.file_count = select_file.file_screen = 0;
  for (select_file_row& row : select_file.folder_rows) row = select_file_row{};
  for (select_file_row& row : select_file.file_rows) row = select_file_row{};
  for (auto& b : select_file_buttons) b = button_rec{};
  for (auto& f : select_file_fields) f = field_rec{};
  keep_path_once = false;
  select_file_ready = false;
}
