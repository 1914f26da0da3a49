// The Select Button page (page 8): the button pictures of "QA Buttons" in a
// grid of six to a row, to pick one.
#pragma once
#include <cstdint>

#include "display/widget.h"

constexpr int button_pick_slots = 78;

extern int button_pick_count;  // pictures drawn (those "QA Buttons" holds, at most 78)
extern uint16_t button_pick_index;
// 1 when a picture was chosen, 2 when the page was left without a choice
// (Back or Escape); the caller sets it to 0 before switching to the page.
extern uint8_t button_pick_result;
extern int16_t button_pick_return_page;
// The picture buttons, kept apart from the shared pool so that they leave
// the page's background and Exit button in place.
extern button_rec button_pick_buttons[button_pick_slots];

extern bool select_button_ready;
void select_button_init();
void select_button_click();
// Escape acts as the page's Exit (Cancel on Select File).
void select_button_key(uint8_t code);
void select_button_draw(int full);

void select_button_reset();
