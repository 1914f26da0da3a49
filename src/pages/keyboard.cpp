/*
 * Drives the two on-screen keyboard pages. The alphanumeric page keeps the typed text in kb_text
 * with its length in kb_length. It picks one of six legend sets from kb_mode, kb_shift and the
 * setup's key order, and repaints only the parts a press changes. The numeric page builds
 * num_entry from digits, '-' and '.', and on OK parses it and checks it against num_min and
 * num_max. Either page answers by storing a result code and setting current_page to the caller's
 * return page. Init must run, through a full or first draw, before clicks or ticks, because it
 * binds the layout's buttons and fields.
 */
#include "pages/keyboard.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "pages/setup.h"

// ---------------------------------------------------------------------------
// Alphanumeric keyboard

char kb_title[kb_title_size];
// These are the caller's bounds on the typed length. add_character also caps the maximum at
// kb_ceiling, and a maximum of zero lets nothing be typed.
uint8_t kb_min_length = 0;
uint8_t kb_max_length = 0;
uint32_t kb_return_page = 0;
bool kb_pending = false;
uint8_t kb_result = kb_no_answer;
char kb_text[kb_text_size];

uint8_t kb_mode = 0;
uint8_t kb_shift = 1;
// Kept equal to the string length of kb_text, so Backspace and the limit check need no scan.
uint8_t kb_length = 0;
// Copy of the current set, refreshed by load_legends. The grid draws from it and key presses read
// their character from it, so the two always agree.
char kb_legends[kb_key_count + 1];

// Each set holds kb_key_count legends in grid order: legend i goes on key i, ten keys to a row.
const char kb_set_capitals[kb_key_count + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.";
const char kb_set_small[kb_key_count + 1] = "abcdefghijklmnopqrstuvwxyz.";
const char kb_set_qwerty_capitals[kb_key_count + 1] = "QWERTYUIOPASDFGHJKL:ZXCVBNM";
const char kb_set_qwerty_small[kb_key_count + 1] = "qwertyuiopasdfghjkl;zxcvbnm";
const char kb_set_symbols1[kb_key_count + 1] = "1234567890!@#$%^&*()_-+',.?";
const char kb_set_symbols2[kb_key_count + 1] = "1234567890~:^={}|/<>`[]\"\\.?";

bool keyboard_ready = false;

namespace {

// Layout button numbers.
enum { kb_background, kb_cancel, kb_ok, kb_space, kb_shift_key, kb_mode_key, kb_decoration,
       // The order must match the layout's button order, because init binds kb_buttons[i] to
       // button_pool[i] and keyboard_draw draws kb_cancel through kb_tilde as one range.
       kb_backspace, kb_tilde, kb_button_count };
// Layout field numbers.
enum { kb_title_field, kb_text_field, kb_field_count };

// Pictures of the Shift and Mode buttons.
constexpr uint16_t shift_picture_small = 4;
constexpr uint16_t shift_picture_capitals = 5;
constexpr uint16_t shift_picture_symbols1 = 6;
constexpr uint16_t shift_picture_symbols2 = 7;
constexpr uint16_t mode_picture_letters = 1;
constexpr uint16_t mode_picture_symbols = 0;
constexpr uint16_t key_face_picture = 2;

button_rec* kb_buttons[kb_button_count];
field_rec* kb_fields[kb_field_count];
button_rec* kb_key_face;      // moved over the grid to draw each key
// A single field reused for every key's one-character legend; it is moved along with kb_key_face.
field_rec* kb_key_legend;

// In letters mode the shifted state shows the capitals picture. In symbols mode shift 1 shows the
// first symbol set's picture and 0 the second's, matching kb_current_set.
uint16_t shift_picture() {
  if (kb_mode == 0) return kb_shift ? shift_picture_capitals : shift_picture_small;
  return kb_shift ? shift_picture_symbols1 : shift_picture_symbols2;
}

void load_legends() { text_copy(kb_current_set(), kb_legends, sizeof kb_legends); }

void draw_text_field() { widget_draw_field(kb_fields[kb_text_field], kb_text); }

// Key i sits in column i % 10 and row i / 10. Key 13, for example, is drawn at (240 + 32*3, 140 +
// 41*1) = (336, 181), with its legend 11 pixels lower. keyboard_click finds pressed keys with the
// same formula.
void draw_grid() {
  for (int i = 0; i < kb_key_count; ++i) {
    const uint16_t x = uint16_t(kb_grid_left + kb_key_width * (i % 10));
    const uint16_t y = uint16_t(kb_grid_top + kb_key_height * (i / 10));
    kb_key_face->x = x;
    kb_key_face->y = y;
    widget_draw_button(kb_key_face);
    kb_key_legend->x = x;
    kb_key_legend->y = uint16_t(y + 11);
    const char legend[2] = {kb_legends[i], 0};
    widget_draw_field(kb_key_legend, legend);
  }
}

void draw_shift() {
  kb_buttons[kb_shift_key]->picture = shift_picture();
  widget_draw_button(kb_buttons[kb_shift_key]);
}

void draw_mode() {
  kb_buttons[kb_mode_key]->picture = kb_mode == 0 ? mode_picture_letters : mode_picture_symbols;
  widget_draw_button(kb_buttons[kb_mode_key]);
}

// Shows the legends and Shift picture of the current mode and shift.
void show_keys() {
  load_legends();
  draw_shift();
  draw_grid();
}

// Only records the answer and switches page; the caller reads kb_result and kb_text itself.
void leave(uint8_t result) {
  kb_result = result;
  current_page = kb_return_page;
}

void press_ok() {
  // With kb_min_length 0, an empty text is accepted.
  if (kb_length >= kb_min_length) {
    leave(kb_accepted);
    return;
  }
  // The typed text stays and comes back with the next change.
  widget_draw_field(kb_fields[kb_text_field], "Error-To Few Characters");
}

void press_backspace() {
  if (kb_length == 0) return;
  --kb_length;
  // Terminating at the new length drops the last character and leaves the rest untouched.
  kb_text[kb_length] = 0;
  draw_text_field();
}

void add_character(char c) {
  // The limit is the smaller of the caller's maximum and kb_ceiling, so kb_max_length 23 gives 23.
  // kb_text[kb_length + 1] therefore reaches at most index 45, inside the 46-byte buffer.
  const int limit = kb_max_length < kb_ceiling ? kb_max_length : kb_ceiling;
  // A NUL would end the text before kb_length; nothing types it anyway.
  if (kb_length >= limit || c == 0) return;
  kb_text[kb_length] = c;
  kb_text[kb_length + 1] = 0;
  ++kb_length;
  draw_text_field();
  // One capital, then small letters; a capital again after every space.
  if (kb_mode == 0 && kb_shift) {
    kb_shift = 0;
    show_keys();
  }
  // A space typed while shifted passes both branches: shift drops and then rises again, so the
  // keys are redrawn twice and end as capitals.
  if (c == ' ' && kb_mode == 0) {
    kb_shift = 1;
    show_keys();
  }
}

bool pressed_in(const button_rec* b) { return widget_hit(b) != 0; }

}  // namespace

// Symbols mode ignores the setup's key order. Letters come in alphabetical or QWERTY order, chosen
// by setup_record.keyboard_qwerty.
const char* kb_current_set() {
  if (kb_mode != 0) return kb_shift ? kb_set_symbols1 : kb_set_symbols2;
  if (setup_record.keyboard_qwerty) return kb_shift ? kb_set_qwerty_capitals : kb_set_qwerty_small;
  return kb_shift ? kb_set_capitals : kb_set_small;
}

// Binds buttons and fields to the pool entries that layout_load_page fills, and creates the
// reusable key face and legend. It then starts a fresh entry: empty text, letters mode, capitals.
void keyboard_init() {
  layout_use("QA PageKeyboardAlphaNumeric");
  layout_load_page(kb_button_count, kb_field_count);
  for (int i = 0; i < kb_button_count; ++i) kb_buttons[i] = &button_pool[i];
  for (int i = 0; i < kb_field_count; ++i) kb_fields[i] = &field_pool[i];

  kb_key_face = widget_new_button();
  *kb_key_face = button_rec{};
  kb_key_face->width = kb_key_width;
  kb_key_face->height = kb_key_height;
  kb_key_face->source = 0;
  kb_key_face->picture = key_face_picture;

  kb_key_legend = widget_new_field();
  *kb_key_legend = field_rec{};
  kb_key_legend->width = kb_key_width;
  kb_key_legend->height = uint16_t(gfx_font_height(0));
  kb_key_legend->font = 0;
  kb_key_legend->flags = field_centred | field_transparent;
  kb_key_legend->text_colour = 0xFFFF;

  // Discards any keys queued before the page appeared, so they never reach the text.
  key_count = 0;
  kb_length = 0;
  kb_text[0] = 0;
  kb_mode = 0;
  kb_shift = 1;
  load_legends();
  kb_buttons[kb_shift_key]->picture = shift_picture();
  kb_buttons[kb_mode_key]->picture = mode_picture_letters;
  keyboard_ready = true;
}

void keyboard_draw(int full) {
  // A full draw re-runs init, so it also empties the typed text and returns to letters with
  // capitals.
  if (full || !keyboard_ready) keyboard_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(kb_buttons[kb_background]);
  widget_draw_field(kb_fields[kb_title_field], "Keyboard Entry");
  for (int i = kb_cancel; i <= kb_tilde; ++i) widget_draw_button(kb_buttons[i]);
  draw_text_field();
  draw_grid();
}

// The tests run in order and the first hit returns, so one press types at most one character.
void keyboard_click() {
  if (mouse_event != mouse_pressed) return;
  if (pressed_in(kb_buttons[kb_ok])) {
    press_ok();
    return;
  }
  if (pressed_in(kb_buttons[kb_cancel])) {
    leave(kb_cancelled);
    return;
  }
  // Shift toggles in both modes; in symbols mode it switches between the two symbol sets.
  if (pressed_in(kb_buttons[kb_shift_key])) {
    kb_shift = kb_shift ? 0 : 1;
    show_keys();
    return;
  }
  if (pressed_in(kb_buttons[kb_mode_key])) {
    // A mode change always starts shifted: capitals for letters, or the first symbol set for
    // symbols.
    kb_mode = kb_mode == 0 ? 1 : 0;
    kb_shift = 1;
    load_legends();
    draw_mode();
    draw_shift();
    draw_grid();
    return;
  }
  if (pressed_in(kb_buttons[kb_space])) {
    add_character(' ');
    return;
  }
  if (pressed_in(kb_buttons[kb_backspace])) {
    press_backspace();
    return;
  }
  // Grid keys are found by position rather than by widget. Key 26, for example, covers x 432 to
  // 463 and y 222 to 262.
  for (int i = 0; i < kb_key_count; ++i) {
    const uint32_t x = uint32_t(kb_grid_left + kb_key_width * (i % 10));
    const uint32_t y = uint32_t(kb_grid_top + kb_key_height * (i / 10));
    if (mouse_x >= x && mouse_x < x + kb_key_width && mouse_y >= y && mouse_y < y + kb_key_height) {
      add_character(kb_legends[i]);
      return;
    }
  }
  // Tilde is tested last, so a press inside the grid rectangle is always taken as a grid key.
  if (pressed_in(kb_buttons[kb_tilde])) add_character('~');
}

void keyboard_tick() {
  // At most key_queue_size keys are read, even when key_count has run past it.
  const int count = key_count < key_queue_size ? key_count : key_queue_size;
  for (int i = 0; i < count; ++i) {
    // Keys typed after the page was left (Enter accepted, Ctrl+X) must not
    // change the answer the caller is about to read.
    if (current_page != page_keyboard) break;
    // Codes 8, 13, 24 and 27 are controls. Every other code, whatever its value, is typed as a
    // character.
    const uint8_t code = key_queue[i];
    if (code == 8) {
      press_backspace();
    } else if (code == 13) {
      press_ok();
    } else if (code == 24 || code == 27) {  // Ctrl+X or Escape: Cancel
      leave(kb_cancelled);
    } else {
      add_character(char(code));
    }
  }
  // Clearing after the loop also discards keys left unread when the page was left part-way through
  // the queue.
  key_count = 0;
}

// ---------------------------------------------------------------------------
// Numeric keyboard

char num_title[num_title_size];
// num_validate refuses values outside this range; both ends count as inside.
int32_t num_min = 0;
int32_t num_max = 0;
char num_min_text[num_limit_text_size];
char num_max_text[num_limit_text_size];
// Set by num_validate from num_entry. The caller reads it after kb_accepted.
int32_t num_value = 0;
uint32_t num_return_page = 0;
uint8_t num_result = kb_no_answer;
char num_entry[num_entry_size];

bool numeric_ready = false;

namespace {

// num_digit0 to num_digit9 are buttons 1 to 10, so digit d is button 1 + d. numeric_draw draws
// num_background through num_backspace as one range, so the order matters.
enum { num_background, num_digit0, num_digit9 = 10, num_cancel, num_point, num_ok, num_backspace,
       num_minus, num_decoration, num_button_count };
enum { num_title_field, num_max_field, num_min_field, num_min_label, num_blank_field,
       num_max_label, num_entry_field, num_field_count };

button_rec* num_buttons[num_button_count];
field_rec* num_fields[num_field_count];
// The entry field shows a refusal instead of the value: the next character
// starts a new value rather than joining the refused one.
bool num_refused = false;

void num_leave(uint8_t result) {
  num_result = result;
  current_page = num_return_page;
}

// The entry holds at most num_entry_size - 1 = 8 characters and further presses are ignored. Where
// '-' and '.' may appear is not checked here; text_to_int decides what the text means.
void num_add(char c) {
  if (num_refused) {
    num_refused = false;
    num_entry[0] = 0;
  }
  const int32_t length = text_length(num_entry);
  if (length >= num_entry_size - 1) return;
  num_entry[length] = c;
  num_entry[length + 1] = 0;
  widget_draw_field(num_fields[num_entry_field], num_entry);
}

// After a refusal Backspace brings the refused value back, one shorter.
void num_remove_last() {
  num_refused = false;
  const int32_t length = text_length(num_entry);
  if (length == 0) return;
  num_entry[length - 1] = 0;
  widget_draw_field(num_fields[num_entry_field], num_entry);
}

// Only a value inside the range leaves the page, with kb_accepted. For example, with num_min 1 and
// num_max 398, an entry of 399 shows the too-high message and the page stays.
void num_validate() {
  num_value = text_to_int(num_entry);
  if (num_value < num_min) {
    widget_draw_field(num_fields[num_entry_field], "Error - Value too low");
    num_refused = true;
  } else if (num_value > num_max) {
    widget_draw_field(num_fields[num_entry_field], "Error - Value too high");
    num_refused = true;
  } else {
    num_leave(kb_accepted);
  }
}

// A caller's text drawn from a bounded copy, so an unterminated buffer is
// never read past its end.
void draw_bounded(field_rec* field, const char* text, uint16_t size) {
  // The copy length is the smaller of the caller's buffer size and 32, so both the title's 25
  // bytes and the limits' 12 fit.
  char copy[32];
  text_copy(text, copy, size < sizeof copy ? size : uint16_t(sizeof copy));
  widget_draw_field(field, copy);
}

}  // namespace

// Rebinds the pool entries and empties the entry. The range, limit texts and title are left as the
// caller set them.
void numeric_init() {
  layout_use("QA PageKeyboardNumeric");
  layout_load_page(num_button_count, num_field_count);
  for (int i = 0; i < num_button_count; ++i) num_buttons[i] = &button_pool[i];
  for (int i = 0; i < num_field_count; ++i) num_fields[i] = &field_pool[i];
  key_count = 0;
  num_entry[0] = 0;
  num_refused = false;
  numeric_ready = true;
}

void numeric_draw(int full) {
  // A full draw re-runs init and empties the entry, so the entry field shows the word Value until
  // the first character is typed.
  if (full || !numeric_ready) numeric_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  for (int i = num_background; i <= num_backspace; ++i) widget_draw_button(num_buttons[i]);
  widget_draw_field(num_fields[num_min_label], "Min.");
  widget_draw_field(num_fields[num_blank_field], "");
  widget_draw_field(num_fields[num_max_label], "Max.");
  widget_draw_button(num_buttons[num_minus]);
  widget_draw_button(num_buttons[num_decoration]);
  widget_draw_field(num_fields[num_entry_field], "Value");
  draw_bounded(num_fields[num_title_field], num_title, sizeof num_title);
  draw_bounded(num_fields[num_min_field], num_min_text, sizeof num_min_text);
  draw_bounded(num_fields[num_max_field], num_max_text, sizeof num_max_text);
}

void numeric_click() {
  if (mouse_event != mouse_pressed) return;
  // Digits are tried first, then point, minus, Backspace, Cancel and OK; at most one of them acts
  // per press.
  for (int d = 0; d <= 9; ++d) {
    if (widget_hit(num_buttons[num_digit0 + d])) {
      num_add(char('0' + d));
      return;
    }
  }
  if (widget_hit(num_buttons[num_point])) {
    num_add('.');
  } else if (widget_hit(num_buttons[num_minus])) {
    num_add('-');
  } else if (widget_hit(num_buttons[num_backspace])) {
    num_remove_last();
  } else if (widget_hit(num_buttons[num_cancel])) {
    num_leave(kb_cancelled);
  } else if (widget_hit(num_buttons[num_ok])) {
    num_validate();
  }
}

void numeric_tick() {
  const int count = key_count < key_queue_size ? key_count : key_queue_size;
  for (int i = 0; i < count; ++i) {
    // Leaving the page part-way through the queue stops the loop, as on the alphanumeric page.
    if (current_page != page_numeric) break;
    const uint8_t code = key_queue[i];
    if (code == 8) {
      num_remove_last();
    } else if (code == 13) {
      num_validate();
    } else if (code == 24 || code == 27) {  // Ctrl+X or Escape: Cancel
      num_leave(kb_cancelled);
    } else if ((code >= '0' && code <= '9') || code == '-' || code == '.') {
      num_add(char(code));
    }
  }
  key_count = 0;
}

// Clears both keyboards' hand-off and working state. Dropping the ready flags makes the next draw
// of either page run its init.
void keyboard_reset() {
  kb_title[0] = 0;
  kb_min_length = 0;
  kb_max_length = 0;
  kb_return_page = 0;
  kb_pending = false;
  kb_result = kb_no_answer;
  kb_text[0] = 0;
  kb_mode = 0;
  kb_shift = 1;
  kb_length = 0;
  kb_legends[0] = 0;
  keyboard_ready = false;
  num_title[0] = 0;
  num_min = 0;
  num_max = 0;
  num_min_text[0] = 0;
  num_max_text[0] = 0;
  num_value = 0;
  num_return_page = 0;
  num_result = kb_no_answer;
  num_entry[0] = 0;
  numeric_ready = false;
}
