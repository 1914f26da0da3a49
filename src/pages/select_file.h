// The Select File page (page 15): picks a file from the PC's folders inside
// the program's own window. A column of sub-folders, a column of the files
// whose names end in one of the caller's endings, the path line, Up and
// Cancel. Every entry of a folder can be reached, 16 to a screen, with the
// arrows, the wheel or Page Up / Page Down; names of any length are listed
// (cut with "..." where they do not fit their column) and can be picked,
// and letters the fonts do not have show as a stand-in glyph.
//
// The folder last browsed is kept in the store, one record for each kind
// of file: "SelectFileLastPath" for sounds (and any other kind), and
// "SelectFilePicturePath" for pictures, which starts from the older record
// until pictures have a folder of their own.
//
// A caller sets select_file_filter and select_file_return_page, sets its own
// waiting flag and switches to page 15; back in its tick it reads
// select_file_cancelled and, when 0, the chosen file in select_file_path.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/widget.h"

// The endings a caller lists, separated by spaces, compared without regard
// to case ("RECORDER.WAV" is a ".wav"): the managers give the kinds the media
// layer takes (sound_source_kinds, picture_file_kinds).
constexpr int select_file_filter_size = 48;
// A folder and a file name of any length the systems allow.
constexpr int select_file_path_size = 1024;
// The stored last folder: 128 bytes, the path and zeros behind it.
constexpr int select_file_record_size = 128;
constexpr int select_file_name_size = 1024;
constexpr int select_file_row_count = 16;

extern char select_file_filter[select_file_filter_size];
extern uint32_t select_file_return_page;
// While browsing: the current folder, ending in "\"; after a choice: that
// folder followed by the file's whole name.
extern char select_file_path[select_file_path_size];
extern uint8_t select_file_cancelled;  // 0 on entry and after a choice, 1 after Cancel

struct select_file_row {
  uint16_t x = 0, y = 0, width = 0, height = 0;
  char name[select_file_name_size] = {};  // the entry's whole name
  uint8_t active = 0;
};

// The page's working state.
struct select_file_state {
  std::vector<std::string> folder_names;  // every sub-folder of the current folder, by name
  uint32_t folder_count = 0;
  uint32_t folder_screen = 0;  // the folder column shows names folder_screen * 16 .. + 15
  std::vector<std::string> file_names;  // every matching file, by name
  uint32_t file_count = 0;
  uint32_t file_screen = 0;
  select_file_row folder_rows[select_file_row_count];
  select_file_row file_rows[select_file_row_count];
};
extern select_file_state select_file;

// The store record that keeps the last folder for the kind of file the
// filter asks for.
const char* select_file_record_name();

// The layout's records: buttons 0..9, text fields 0..6.
constexpr int select_file_button_count = 10;
constexpr int select_file_field_count = 7;
extern button_rec select_file_buttons[select_file_button_count];
extern field_rec select_file_fields[select_file_field_count];

extern bool select_file_ready;
void select_file_init();
void select_file_click();
// Escape acts as the page's Exit (Cancel on Select File).
void select_file_key(uint8_t code);
void select_file_draw(int full);

void select_file_reset();
