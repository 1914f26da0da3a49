// The Sound Manager page (page 14): lists the stored sounds, deletes them,
// and makes new ones from WAV recordings on the PC, either one "Single"
// sound or a three-part sound (start, looping part, stop), each part from
// its own sound file (WAV or OGG) in one folder.
#pragma once
#include <cstdint>

#include "display/widget.h"

constexpr int sound_name_size = 31;  // 30 characters and a NUL
constexpr int sound_row_count = 17;
constexpr int sound_source_count = 3;
constexpr int sound_base_size = 256;  // a file name of any length and a NUL
constexpr int sound_label_size = 12;  // 11 characters and a NUL
constexpr int sound_extension_size = 5;  // ".wav", ".ogg" as the file writes it, and a NUL
constexpr int sound_button_count = 10;
constexpr int sound_field_count = 10;

// The name of the sound to create (with its "~"); empty at start.
extern char sound_name[sound_name_size];
// 0 no mode chosen, 1 Single, 2 Start / Looping / Stop. The Main page's
// Manage button sets 0 as it opens the page.
extern uint8_t sound_mode;

struct sound_source_row {
  button_rec button;
  uint8_t visible = 0;
  char base_name[sound_base_size] = {};  // the file's name without folder and ending
  char extension[sound_extension_size] = {};  // the file's ending, as its name spells it
  char label[sound_label_size] = {};
  button_rec play_button;  // hears the chosen file as it will be stored; a second press stops it
};
extern sound_source_row sound_sources[sound_source_count];

struct sound_list_row {
  button_rec delete_button;
  button_rec play_button;  // hears the stored sound; a second press stops it
  uint8_t used = 0;
  char name[32] = {};
};
extern sound_list_row sound_rows[sound_row_count];
extern uint16_t sound_list_page;  // 17 rows per page, 0 = first
extern uint16_t sound_count;      // stored files of category "Sound"
extern int16_t sound_selected_row;  // the source row whose file is being chosen
extern uint8_t sound_file_waiting;  // an answer of the Select File page is awaited

// Normalise: the sound is raised so its loudest peak reaches full scale
// before the samples are reduced to 10 bits. Off at start.
extern uint8_t sound_normalise;
// The pictures of "QA SoundManager" button 9 shows, off and on.
constexpr uint8_t sound_normalise_off_picture = 10;
constexpr uint8_t sound_normalise_on_picture = 11;

// The layout's records: buttons 0..9, text fields 0..9.
extern button_rec sound_buttons[sound_button_count];
extern field_rec sound_fields[sound_field_count];

extern bool sound_page_ready;
void sound_page_init();
void sound_page_tick();
void sound_page_click();
void sound_page_draw(int full);

// Hearing sounds on this computer: what plays (nothing, a stored sound by
// its name, or a source row's file as it will be stored), and the picture numbers of "QA
// Common" the play buttons show.
enum : uint8_t { sound_playing_none, sound_playing_stored, sound_playing_source };
extern uint8_t sound_playing_kind;
extern char sound_playing_name[32];  // the stored sound, or the source row's number
constexpr uint8_t sound_play_picture = 36;
constexpr uint8_t sound_stop_picture = 37;
// A stored sound is heard with its looping part played this many times.
constexpr int sound_preview_loops = 2;

// A sound file (WAV or OGG) dropped on the window, as if picked on the Select File page for
// a source row (Single mode when no mode is chosen); the page takes it in
// its next tick.
void sound_take_dropped(const char* path);

// Builds the sound from the source list (file names with their endings,
// joined by "+"), stores it
// under sound_name, or shows on the Information page why not.
void sound_build(const char* list);

// The state of a new process (start-up and tests).
void sound_manager_reset();
