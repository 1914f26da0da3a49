// The Select File page (page 15): picks a file from the PC's folders inside
// the program's own window. A column of sub-folders, a column of the files
// whose names end in one of the caller's endings, the path line, Up and
// Cancel.
// The folder last browsed is kept in the store as "SelectFileLastPath".
//
// A caller sets select_file_filter and select_file_return_page, sets its own
// waiting flag and switches to page 15; back in its tick it reads
// select_file_cancelled and, when 0, the chosen file in select_file_path.
#pragma once
#include <cstdint>

#include "display/widget.h"

// The endings a caller takes, ";" between them (".png;.jpg;.jpeg"); any
// case matches.
constexpr int select_file_filter_size = 48;
constexpr int select_file_path_size = 128;
constexpr int select_file_max_names = 100;
constexpr int select_file_name_size = 32;  // names are shown cut to 31 characters
constexpr int select_file_row_count = 16;

extern char select_file_filter[select_file_filter_size];
extern uint32_t select_file_return_page;
// While browsing: the current folder, ending in "\"; after a choice: that
// folder followed by the file's name.
extern char select_file_path[select_file_path_size];
extern uint8_t select_file_cancelled;  // 0 on entry and after a choice, 1 after Cancel

struct select_file_row {
  uint16_t x = 0, y = 0, width = 0, height = 0;
  char name[select_file_name_size] = {};
  uint8_t active = 0;
};

// The page's working state.
struct select_file_state {
  char folder_names[select_file_max_names][select_file_name_size];
  uint16_t folder_count;
  uint16_t folder_screen;  // the folder column shows names folder_screen * 16 .. + 15
  char file_names[select_file_max_names][select_file_name_size];
  uint16_t file_count;
  uint16_t file_screen;
  select_file_row folder_rows[select_file_row_count];
  select_file_row file_rows[select_file_row_count];
};
extern select_file_state select_file;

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
