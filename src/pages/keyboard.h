// The two on-screen keyboards: the alphanumeric keyboard (page 5) for names
// and the numeric keyboard (page 9) for a value within a range. A caller fills
// the inputs, names itself as the return page and switches; the keyboard
// switches back with a result code and the text or value.
#pragma once
#include <cstdint>

// The keyboards' answers (kb_result, num_result); 0 until one is given, and
// after the caller has taken it.
enum : uint8_t { kb_no_answer = 0, kb_accepted = 1, kb_cancelled = 2 };

// Alphanumeric keyboard hand-off.
constexpr int kb_title_size = 25;  // 24 characters and a NUL
constexpr int kb_text_size = 46;   // 45 characters and a NUL
constexpr int kb_ceiling = 45;     // never more characters than this, whatever kb_max_length says
constexpr int kb_key_count = 27;

extern char kb_title[kb_title_size];  // the caller's tag for the request; not shown
extern uint8_t kb_min_length;
extern uint8_t kb_max_length;
extern uint32_t kb_return_page;
extern bool kb_pending;
extern uint8_t kb_result;  // kb_accepted, kb_cancelled
extern char kb_text[kb_text_size];

// Keyboard working state (reset by the page's init).
extern uint8_t kb_mode;   // 0 letters, 1 digits and symbols
extern uint8_t kb_shift;  // letters: 1 capitals; symbols: 1 symbols 1, 0 symbols 2
extern uint8_t kb_length;
extern char kb_legends[kb_key_count + 1];

// The six key sets, 27 legends each.
extern const char kb_set_capitals[kb_key_count + 1];
extern const char kb_set_small[kb_key_count + 1];
extern const char kb_set_qwerty_capitals[kb_key_count + 1];
extern const char kb_set_qwerty_small[kb_key_count + 1];
extern const char kb_set_symbols1[kb_key_count + 1];
extern const char kb_set_symbols2[kb_key_count + 1];

// The key grid: 27 keys of 32 x 41, ten to a row, from (240, 140).
constexpr int kb_grid_left = 240;
constexpr int kb_grid_top = 140;
constexpr int kb_key_width = 32;
constexpr int kb_key_height = 41;

// Numeric keyboard hand-off.
constexpr int num_title_size = 25;
constexpr int num_limit_text_size = 12;
constexpr int num_entry_size = 9;  // 8 characters and a NUL

extern char num_title[num_title_size];
extern int32_t num_min;
extern int32_t num_max;
extern char num_min_text[num_limit_text_size];
extern char num_max_text[num_limit_text_size];
extern int32_t num_value;
extern uint32_t num_return_page;
extern uint8_t num_result;  // kb_accepted, kb_cancelled
extern char num_entry[num_entry_size];

extern bool keyboard_ready;
extern bool numeric_ready;

// Page operations.
void keyboard_init();
void keyboard_tick();
void keyboard_click();
void keyboard_draw(int full);

void numeric_init();
void numeric_tick();
void numeric_click();
void numeric_draw(int full);

// The legends of the current mode, shift and setup key order.
const char* kb_current_set();

// Back to the state of a new process (start-up and tests).
void keyboard_reset();
