/*
 * Shows the button pictures of "QA Buttons" as a grid of picture buttons, six to a row, over the
 * page's own background and Exit button, so the user can pick one. select_button_draw builds the
 * page through select_button_init on a full draw (or before the first) and counts the pictures
 * that can be drawn into button_pick_count. select_button_click then accepts only those counted
 * slots: a pick sets button_pick_index and button_pick_result 1, while Exit or Escape sets result
 * 2, and either way control goes to button_pick_return_page.
 */
#include "pages/select_button.h"

#include "app/pages.h"
#include "base/input.h"
#include "display/gfx.h"

int button_pick_count = 0;
uint16_t button_pick_index = 0;
uint8_t button_pick_result = 0;
int16_t button_pick_return_page = 0;
button_rec button_pick_buttons[button_pick_slots];
bool select_button_ready = false;

namespace {

enum { sb_background, sb_exit, sb_button_count };
enum { sb_title_field, sb_field_count };

button_rec* sb_buttons[sb_button_count];
field_rec* sb_fields[sb_field_count];

}  // namespace

void select_button_init() {
  layout_use("QA PageSelectButton");
  layout_load_page(sb_button_count, sb_field_count);
  // The page's own records are the first entries of the shared pools, as loaded just above.
  for (int i = 0; i < sb_button_count; ++i) sb_buttons[i] = &button_pool[i];
  for (int i = 0; i < sb_field_count; ++i) sb_fields[i] = &field_pool[i];
  for (int k = 0; k < button_pick_slots; ++k) {
    button_rec& b = button_pick_buttons[k];
    b = button_rec{};
    // Slot k sits in column k % 6 and row k / 6: slot 7 lands at x = 245, y = 62, and the 78 slots
    // fill 13 rows, the last at y = 524.
    b.x = uint16_t(180 + 65 * (k % 6));
    b.y = uint16_t(20 + 42 * (k / 6));
    b.width = 60;
    b.height = 40;
    b.source = 2;
    b.picture = uint16_t(k);
  }
  select_button_ready = true;
}

void select_button_draw(int full) {
  if (full || !select_button_ready) select_button_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(sb_buttons[sb_background]);
  widget_draw_field(sb_fields[sb_title_field], "Select Button");
  widget_draw_button(sb_buttons[sb_exit]);
  // The pictures are counted as they are drawn: the first that cannot be
  // drawn is beyond the end of "QA Buttons" (or the file is missing).
  button_pick_count = 0;
  while (button_pick_count < button_pick_slots &&
         widget_draw_button(&button_pick_buttons[button_pick_count]))
    ++button_pick_count;
}

void select_button_key(uint8_t code) {
  if (code != 27) return;  // Escape: Exit, leaving the index as it was
  button_pick_result = 2;
  current_page = uint32_t(button_pick_return_page);
}

void select_button_click() {
  if (mouse_event != mouse_pressed) return;
  if (widget_hit(sb_buttons[sb_exit])) {
    select_button_key(27);
    return;
  }
  // Only slots counted by the last draw react, so before any draw (count 0) no click can pick a
  // picture.
  for (int k = 0; k < button_pick_count && k < button_pick_slots; ++k) {
    if (widget_hit(&button_pick_buttons[k])) {
      button_pick_index = uint16_t(k);
      button_pick_result = 1;
      current_page = uint32_t(button_pick_return_page);
      return;
    }
  }
}

void select_button_reset() {
  button_pick_count = 0;
  button_pick_index = 0;
  button_pick_result = 0;
  button_pick_return_page = 0;
  for (auto& b : button_pick_buttons) b = button_rec{};
  select_button_ready = false;
}
