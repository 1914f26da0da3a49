// The Sound Manager page (page 14): lists the stored sounds, deletes them,
// and makes new ones from WAV recordings on the PC, either one "Single"
// sound or a three-part sound (start, looping part, stop), each part from
// its own WAV file in one folder.
#pragma once
#include <cstdint>

#include "display/widget.h"

constexpr int sound_name_size = 31;  // 30 characters and a NUL
constexpr int sound_row_count = 17;
constexpr int sound_source_count = 3;
constexpr int sound_base_size = 32;   // 31 characters and a NUL
constexpr int sound_label_size = 12;  // 11 characters and a NUL
constexpr int sound_button_count = 9;
constexpr int sound_field_count = 9;

// The name of the sound to create (with its "~"); empty at start.
extern char sound_name[sound_name_size];
// 0 no mode chosen, 1 Single, 2 Start / Looping / Stop. The Main page's
// Manage button sets 0 as it opens the page.
extern uint8_t sound_mode;

struct sound_source_row {
  button_rec button;
  uint8_t visible = 0;
  char base_name[sound_base_size] = {};  // the WAV file's name without folder and ".wav"
  char label[sound_label_size] = {};
};
extern sound_source_row sound_sources[sound_source_count];

struct sound_list_row {
  button_rec delete_button;
  uint8_t used = 0;
  char name[32] = {};
};
extern sound_list_row sound_rows[sound_row_count];
extern uint16_t sound_list_page;  // 17 rows per page, 0 = first
extern uint16_t sound_count;      // stored files of category "Sound"
extern int16_t sound_selected_row;  // the source row whose file is being chosen
extern uint8_t sound_file_waiting;  // an answer of the Select File page is awaited

// The layout's records: buttons 0..8, text fields 0..8.
extern button_rec sound_buttons[sound_button_count];
extern field_rec sound_fields[sound_field_count];

extern bool sound_page_ready;
void sound_page_init();
void sound_page_tick();
void sound_page_click();
void sound_page_draw(int full);

// Builds the sound from the source list (base names joined by "+"), stores it
// under sound_name, or shows on the Information page why not.
void sound_build(const char* list);

// The state of a new process (start-up and tests).
void sound_manager_reset();
