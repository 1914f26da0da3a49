/*
 * Offers the caller's list of text items as rows under the caller's title and reports which row
 * was clicked. The caller fills select_items through select_text_add, starting at index 0, and
 * sets select_title and select_return_page. select_text_draw rebuilds the row fields through
 * select_text_init on a full draw, which also resets select_result to 0. A click on a filled row
 * gives select_result 1, select_index and that row's text in item 0, while Exit or Escape gives
 * select_result 2 and an empty item 0.
 */
#include "pages/select_text.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "display/widget.h"

char select_items[select_item_count][select_item_size];
uint8_t select_count = 0;
char select_title[select_title_size];
uint32_t select_return_page = 0;
uint8_t select_result = 0;
uint8_t select_index = 0;
bool select_text_ready = false;

namespace {

enum { st_background, st_place1, st_place2, st_exit, st_button_count };
enum { st_title_field, st_field_count };

button_rec* st_buttons[st_button_count];
field_rec* st_fields[st_field_count];
field_rec* st_rows[select_item_count];

}  // namespace

// Index 0 clears every item and starts the count at 1, and each later call adds one. After add(0,
// "a") and add(1, "b"), select_count is 2. The count also grows for an index outside the array,
// whose text is not stored.
void select_text_add(int index, const char* text) {
  if (index == 0) {
    for (auto& item : select_items) item[0] = 0;
    select_count = 1;
  } else {
    ++select_count;
  }
  if (index < 0 || index >= select_item_count) return;
  text_copy(text, select_items[index], sizeof select_items[index]);
}

void select_text_init() {
  layout_use("QA PageSelectText");
  layout_load_page(st_button_count, st_field_count);
  for (int i = 0; i < st_button_count; ++i) st_buttons[i] = &button_pool[i];
  for (int i = 0; i < st_field_count; ++i) st_fields[i] = &field_pool[i];
  for (int r = 0; r < select_item_count; ++r) {
    field_rec* f = widget_new_field();
    *f = field_rec{};
    f->x = 240;
    // Row r lies 28 pixels below the one before it, so row 3 is at y = 118. Even rows are white
    // and odd rows grey.
    f->y = uint16_t(34 + 28 * r);
    f->width = 320;
    f->height = 28;
    f->font = 2;
    f->flags = 0;
    f->text_colour = 0;
    f->back_colour = (r % 2 == 0) ? 0xFFFF : 0xC638;
    st_rows[r] = f;
  }
  select_result = 0;
  select_text_ready = true;
}

void select_text_draw(int full) {
  if (full || !select_text_ready) select_text_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(st_buttons[st_background]);
  widget_draw_field(st_fields[st_title_field], "Select Text");
  for (int i = st_place1; i <= st_exit; ++i) widget_draw_button(st_buttons[i]);
  widget_draw_button(st_buttons[st_background]);
  // The caller's prompt, read no further than its buffer.
  char title[select_title_size];
  text_copy(select_title, title, sizeof title);
  widget_draw_field(st_fields[st_title_field], title);
  widget_fill_field(st_buttons[st_place1]);
  widget_fill_field(st_buttons[st_place2]);
  for (int r = 0; r < select_item_count; ++r) {
    char item[select_item_size];
    text_copy(select_items[r], item, sizeof item);
    widget_draw_field(st_rows[r], item);
  }
}

void select_text_click() {
  if (mouse_event != mouse_pressed) return;
  for (int r = 0; r < select_item_count; ++r) {
    if (!widget_hit(st_rows[r])) continue;
    // Rows at or past select_count hold no item.
    if (r >= select_count) return;  // an empty row chooses nothing
    select_index = uint8_t(r);
    select_result = 1;
    // The chosen text is copied into item 0, so the caller can read item 0 whatever the index.
    if (r != 0) text_copy(select_items[r], select_items[0], sizeof select_items[0]);
    current_page = select_return_page;
    return;
  }
  if (widget_hit(st_buttons[st_exit])) select_text_key(27);
}

void select_text_key(uint8_t code) {
  if (code != 27) return;  // Escape: Exit
  select_result = 2;
  // An empty item 0 lets a caller that reads only item 0 see that nothing was chosen.
  select_items[0][0] = 0;
  current_page = select_return_page;
}

void select_text_reset() {
  for (auto& item : select_items) item[0] = 0;
  select_count = 0;
  select_title[0] = 0;
  select_return_page = 0;
  select_result = 0;
  select_index = 0;
  select_text_ready = false;
}
