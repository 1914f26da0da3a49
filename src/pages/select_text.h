// The Select Text page (page 7): a list of up to 17 texts to pick one from.
#pragma once
#include <cstdint>

constexpr int select_item_count = 17;
constexpr int select_item_size = 25;  // 24 characters and a NUL
constexpr int select_title_size = 32;

extern char select_items[select_item_count][select_item_size];
extern uint8_t select_count;
extern char select_title[select_title_size];
extern uint32_t select_return_page;
extern uint8_t select_result;  // 1 a text was chosen, 2 Exit
extern uint8_t select_index;

// Index 0 starts a new list; each item is cut to 24 characters. Items beyond
// the 17 rows are counted but not kept.
void select_text_add(int index, const char* text);

extern bool select_text_ready;
void select_text_init();
void select_text_click();
// Escape acts as the page's Exit (Cancel on Select File).
void select_text_key(uint8_t code);
void select_text_draw(int full);

void select_text_reset();
