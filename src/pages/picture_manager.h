// The Picture Manager page (page 13): lists the stored pictures, shows and
// deletes them, and turns a picture file from the PC into a stored 240 x 90
// picture named after the file. A 480 x 180 picture is stored at once; any
// other size is shown first as it would be stored, framed by Fill, Fit or
// Stretch as the user chooses, until Store (Enter) or Cancel (Escape).
#pragma once
#include <cstdint>

#include "display/widget.h"

constexpr int picture_row_count = 17;
constexpr int picture_button_count = 12;
constexpr int picture_field_count = 14;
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

// Where the preview shows the picture as stored (240 x 90) and enlarged
// twice (480 x 180).
constexpr uint16_t picture_stored_view_x = 528;
constexpr uint16_t picture_stored_view_y = 92;
constexpr uint16_t picture_enlarged_x = 28;
constexpr uint16_t picture_enlarged_y = 92;

// The preview of a chosen picture that is not 480 x 180.
extern uint8_t picture_previewing;  // 1 while the preview is shown
extern uint8_t picture_framing;     // the framing shown (picture_fill ...)
extern char picture_preview_name[32];  // the name it will be stored as

// The layout's records: buttons 0..11, text fields 0..13.
extern button_rec picture_buttons[picture_button_count];
extern field_rec picture_fields[picture_field_count];

extern bool picture_page_ready;
void picture_page_init();
void picture_page_tick();
void picture_page_click();
void picture_page_draw(int full);
// Enter stores the previewed picture, Escape cancels it.
void picture_page_key(uint8_t code);

// Converts and stores the file chosen in select_file_path at once, framed
// by Fill when it is not 480 x 180; the result codes of picture.h.
uint8_t picture_convert();

// The message the page shows for a refused picture file.
const char* picture_message(uint8_t result, const char* path);

// The state of a new process (start-up and tests).
void picture_manager_reset();
