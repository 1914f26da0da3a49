// The Picture Manager page (page 13): lists the stored pictures, shows and
// deletes them, and turns a 480 x 180, 24-bit BMP from the PC into a stored
// 240 x 90 picture named after the file.
#pragma once
#include <cstdint>

#include "display/widget.h"

constexpr int picture_row_count = 17;
constexpr int picture_button_count = 6;
constexpr int picture_field_count = 7;
// Where the view button shows a stored picture.
constexpr uint16_t picture_preview_x = 470;
constexpr uint16_t picture_preview_y = 160;

struct picture_list_row {
  button_rec view_button;
  button_rec delete_button;
  uint8_t used = 0;
  char name[32] = {};
};
extern picture_list_row picture_rows[picture_row_count];
extern uint16_t picture_list_page;  // 17 rows per page, 0 = first
extern uint16_t picture_count;      // stored files of category "Picture"
extern uint8_t picture_file_waiting;

// The layout's records: buttons 0..5, text fields 0..6.
extern button_rec picture_buttons[picture_button_count];
extern field_rec picture_fields[picture_field_count];

extern bool picture_page_ready;
void picture_page_init();
void picture_page_tick();
void picture_page_click();
void picture_page_draw(int full);

// Converts and stores the file chosen in select_file_path; the result codes
// of picture_convert_file.
uint8_t picture_convert();

// The state of a new process (start-up and tests).
void picture_manager_reset();
