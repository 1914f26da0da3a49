// The alphanumeric and numeric keyboards worked with the mouse on their own
// keys and with typed keys, reached the way a calling page reaches them.
#include <cstring>

#include "base/input.h"
#include "page_fixture.h"

namespace {

// Grid key i as the page lays it out.
struct key_pos {
  int x, y;
};
// Centre of grid key i with ten keys to a row. Key 26, the last, is column 6 of row 2, so x is
// kb_grid_left plus 6.5 key widths.
key_pos grid_key(int i) {
  return {kb_grid_left + kb_key_width * (i % 10) + kb_key_width / 2,
          kb_grid_top + kb_key_height * (i / 10) + kb_key_height / 2};
}

// Slots of button_pool in the keyboard's layout, numbered from 1 in this order; b_decoration
// answers nothing when clicked.
enum { b_cancel = 1, b_ok, b_space, b_shift, b_mode, b_decoration, b_backspace, b_tilde };

class keyboard_test : public page_test {
 protected:
  // Sets the globals a calling page sets before entering. kb_result is zeroed so that any 1 or 2
  // seen later was written by the page.
  void call_keyboard(uint8_t min_length, uint8_t max_length) {
    std::strcpy(kb_title, "Project Name");
    kb_min_length = min_length;
    kb_max_length = max_length;
    kb_return_page = page_main;
    kb_pending = true;
    kb_result = 0;
    enter(page_keyboard);
  }
  void click_key(int i) {
    const key_pos p = grid_key(i);
    h->click(p.x, p.y);
  }
  // The legend drawn on grid key i at the last drawing of the grid.
  std::string legend_drawn(int i) const {
    const key_pos p = grid_key(i);
    // The legend's text row is 11 pixels below the key's top edge. A single-character text inside
    // the key's width on that row is its legend; the last match is the newest drawing, and ""
    // means none was drawn.
    const int left = p.x - kb_key_width / 2, top = p.y - kb_key_height / 2 + 11;
    std::string last;
    for (const auto& r : h->texts())
      if (r.y == top && r.x >= left && r.x < left + kb_key_width && r.text.size() == 1) last = r.text;
    return last;
  }
};

TEST_F(keyboard_test, one_capital_then_small_letters_and_a_capital_after_each_space) {
  call_keyboard(1, 31);
  EXPECT_STREQ(kb_legends, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.");
  EXPECT_EQ(button_pool[b_shift].picture, 5);
  EXPECT_EQ(button_pool[b_mode].picture, 1);
  EXPECT_EQ(legend_drawn(0), "A");
  EXPECT_EQ(legend_drawn(26), ".");

  // One letter typed drops the capitals: the legends turn small and the shift picture changes with
  // them.
  click_key(0);
  EXPECT_STREQ(kb_text, "A");
  EXPECT_STREQ(kb_legends, "abcdefghijklmnopqrstuvwxyz.");
  EXPECT_EQ(button_pool[b_shift].picture, 4);
  EXPECT_EQ(legend_drawn(0), "a");

  click_on(button_pool[b_space]);
  EXPECT_STREQ(kb_legends, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.");
  EXPECT_EQ(button_pool[b_shift].picture, 5);
  EXPECT_EQ(legend_drawn(1), "B");

  // Keys 1 and 2 give "B" (a capital after the space) and then "c" (small again), so the text is
  // "A Bc".
  click_key(1);
  click_key(2);
  EXPECT_STREQ(kb_text, "A Bc");
  EXPECT_TRUE(drawn("A Bc"));
  EXPECT_EQ(h->page(), page_keyboard);

  click_on(button_pool[b_ok]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(kb_result, 1);
  EXPECT_TRUE(kb_pending);  // the caller clears it when it takes the answer
  EXPECT_STREQ(kb_text, "A Bc");
}

TEST_F(keyboard_test, shift_and_mode_switch_between_the_key_sets) {
  call_keyboard(1, 31);
  // From capitals, Shift gives small letters, Mode gives the first symbol set, and Shift there
  // gives the second. Each step is checked by its legends and pictures.
  click_on(button_pool[b_shift]);
  EXPECT_STREQ(kb_legends, kb_set_small);
  EXPECT_EQ(button_pool[b_shift].picture, 4);

  click_on(button_pool[b_mode]);
  EXPECT_STREQ(kb_legends, "1234567890!@#$%^&*()_-+',.?");
  EXPECT_EQ(button_pool[b_mode].picture, 0);
  EXPECT_EQ(button_pool[b_shift].picture, 6);

  click_on(button_pool[b_shift]);
  EXPECT_STREQ(kb_legends, "1234567890~:^={}|/<>`[]\"\\.?");
  EXPECT_EQ(button_pool[b_shift].picture, 7);
  EXPECT_EQ(legend_drawn(23), "\"");
  EXPECT_EQ(legend_drawn(24), "\\");
  EXPECT_EQ(legend_drawn(26), "?");

  // Symbols keep their set after a key; letters mode comes back on capitals.
  click_key(10);
  // Key 10 of the second symbol set is "~", which is all kb_text holds at the end.
  EXPECT_STREQ(kb_legends, kb_set_symbols2);
  click_on(button_pool[b_mode]);
  EXPECT_STREQ(kb_legends, kb_set_capitals);
  EXPECT_EQ(button_pool[b_mode].picture, 1);
  EXPECT_EQ(button_pool[b_shift].picture, 5);
  EXPECT_STREQ(kb_text, "~");
}

TEST_F(keyboard_test, tilde_backspace_and_cancel_buttons) {
  call_keyboard(0, 31);
  click_key(7);  // H
  // The tilde button types "~" without bringing the capitals back, so key 7 then gives "h".
  click_on(button_pool[b_tilde]);
  click_key(7);  // h: one capital only
  EXPECT_STREQ(kb_text, "H~h");
  click_on(button_pool[b_backspace]);
  click_on(button_pool[b_backspace]);
  EXPECT_STREQ(kb_text, "H");
  EXPECT_EQ(kb_length, 1);
  click_on(button_pool[b_backspace]);
  click_on(button_pool[b_backspace]);  // nothing left to remove
  EXPECT_EQ(kb_length, 0);
  EXPECT_STREQ(kb_text, "");
  click_on(button_pool[b_decoration]);
  EXPECT_EQ(h->page(), page_keyboard);
  click_on(button_pool[b_cancel]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(kb_result, 2);
}

TEST_F(keyboard_test, typed_keys_arrive_through_the_queue) {
  call_keyboard(2, 31);
  // Typed text goes through the key queue into the same text as the grid. "_" and digits are
  // taken, though the capital legends show neither.
  type("My Loco_2");
  EXPECT_STREQ(kb_text, "My Loco_2");

  type("\b\b");
  EXPECT_STREQ(kb_text, "My Loco");

  // Ctrl+X (24) and Escape (27) both cancel.
  h->key(24);
  h->tick();
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(kb_result, 2);
  call_keyboard(2, 31);
  type("Yard");
  h->key(27);
  h->tick();
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(kb_result, 2);
}

TEST_F(keyboard_test, too_few_characters_keep_the_page_and_the_text) {
  call_keyboard(2, 31);
  type("x");
  // The first pass is refused through the OK button and the second through Enter. Each must show
  // the message and leave kb_result at 0.
  for (int by_enter = 0; by_enter < 2; ++by_enter) {
    h->clear_texts();
    if (by_enter) {
      type("\r");
    } else {
      click_on(button_pool[b_ok]);
    }
    EXPECT_TRUE(drawn("Error-To Few Characters"));
    EXPECT_EQ(h->page(), page_keyboard);
    EXPECT_EQ(kb_result, 0);
  }
  EXPECT_STREQ(kb_text, "x");
  h->clear_texts();
  // A refusal keeps the text, so the next key appends: "x" becomes "xy", which meets the minimum
  // of 2.
  type("y");
  EXPECT_TRUE(drawn("xy"));
  type("\r");
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(kb_result, 1);
  EXPECT_STREQ(kb_text, "xy");
}

TEST_F(keyboard_test, keys_after_an_accepted_enter_do_not_change_the_answer) {
  call_keyboard(1, 31);
  // Enter after "ab" meets the minimum of 1 and leaves the page. "c" and "d" then arrive on the
  // Main page and never reach kb_text.
  type("ab\rcd");
  EXPECT_EQ(h->page(), page_main);
  EXPECT_STREQ(kb_text, "ab");
}

TEST_F(keyboard_test, entry_stops_at_the_maximum_and_never_beyond_45) {
  // A maximum above 45 is held at 45, and a maximum of 0 takes nothing. The 60 typed characters,
  // the Space and the grid key overrun every maximum.
  const struct {
    uint8_t max_length;
    size_t expected;
  } cases[] = {{5, 5}, {31, 31}, {45, 45}, {200, 45}, {0, 0}};
  const std::string long_text(60, 'k');
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.max_length));
    call_keyboard(0, c.max_length);
    type(long_text);
    click_on(button_pool[b_space]);
    click_key(3);
    EXPECT_EQ(std::strlen(kb_text), c.expected);
    EXPECT_EQ(kb_length, c.expected);
    current_page = page_main;
    h->tick();
  }
}

TEST_F(keyboard_test, entering_the_page_starts_afresh_and_drops_earlier_keys) {
  call_keyboard(1, 31);
  type("abc");
  current_page = page_main;
  h->tick();
  h->type("zz");  // typed on another page: never seen
  // Entering again, as a caller does, starts from an empty text and the capitals, whatever was
  // typed before.
  call_keyboard(1, 31);
  h->tick();
  EXPECT_STREQ(kb_text, "");
  EXPECT_STREQ(kb_legends, kb_set_capitals);
}

// ---------------------------------------------------------------------------

enum { n_cancel = 11, n_point, n_ok, n_backspace, n_minus };

class numeric_test : public page_test {
 protected:
  // Fills in everything the numeric page reads. num_value starts at -7 so a check can tell a value
  // the page wrote from this one, and the range is also given as text for the Min. and Max.
  // labels.
  void call_numeric(const char* title, int32_t min, int32_t max) {
    std::strcpy(num_title, title);
    num_min = min;
    num_max = max;
    std::snprintf(num_min_text, sizeof num_min_text, "%d", min);
    std::snprintf(num_max_text, sizeof num_max_text, "%d", max);
    num_value = -7;
    num_result = 0;
    num_return_page = page_main;
    enter(page_numeric);
  }
  // Digit d is button_pool[1 + d], so 0 is slot 1 and 9 is slot 10; the point and the minus have
  // their own slots.
  void click_digits(const std::string& s) {
    for (char c : s) {
      if (c == '.')
        click_on(button_pool[n_point]);
      else if (c == '-')
        click_on(button_pool[n_minus]);
      else
        click_on(button_pool[1 + (c - '0')]);
    }
  }
};

TEST_F(numeric_test, range_1_to_398_refuses_0_and_399_and_takes_12_7_as_12) {
  call_numeric("Delay", 1, 398);
  EXPECT_TRUE(drawn("Delay"));
  EXPECT_TRUE(drawn("Value"));
  EXPECT_TRUE(drawn("Min."));
  EXPECT_TRUE(drawn("Max."));
  EXPECT_TRUE(drawn("1"));
  EXPECT_TRUE(drawn("398"));

  // 0 is below the minimum of 1: it is refused with the message, yet num_value already holds the
  // parsed 0.
  click_digits("0");
  click_on(button_pool[n_ok]);
  EXPECT_TRUE(drawn("Error - Value too low"));
  EXPECT_EQ(num_value, 0);
  EXPECT_EQ(h->page(), page_numeric);

  click_on(button_pool[n_backspace]);
  type("399\r");
  EXPECT_TRUE(drawn("Error - Value too high"));
  EXPECT_EQ(num_value, 399);
  EXPECT_EQ(h->page(), page_numeric);
  EXPECT_EQ(num_result, 0);

  // After 399 is refused, each backspace shortens the refused value: "39", then "3", then an empty
  // entry.
  type("\b\b\b");
  EXPECT_STREQ(num_entry, "");
  // 12.7 is shown as typed but taken as 12: the fraction is dropped, not rounded.
  click_digits("12.7");
  EXPECT_TRUE(drawn("12.7"));
  click_on(button_pool[n_ok]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(num_result, 1);
  EXPECT_EQ(num_value, 12);
}

// After "Value too high" or "too low" the refused digits are not kept
// under the message: the next character starts a new value. Backspace
// brings the refused value back, one character shorter, to mend it.
TEST_F(numeric_test, after_a_refusal_the_next_character_starts_a_new_value) {
  // Trace of {1, false, "399", "\b", 39}: 399 is above 398 and refused, the backspace brings back
  // "39", and Enter takes 39. With {-50, true, "-51", "\b", -5}, -51 is below -50 and the
  // backspace leaves "-5".
  const struct {
    int32_t min;          // the range is min .. 398
    bool buttons;         // typed with the page's buttons and OK, or the PC keyboard
    const char* refused;  // entered and refused first
    const char* then;     // what follows the refusal
    int32_t value;        // the value taken
  } cases[] = {
      {1, false, "999", "30", 30},  {1, true, "999", "30", 30},  {1, false, "0", "5", 5},
      {1, true, "0", "7", 7},       {-50, false, "999", "-5", -5}, {1, false, "399", "\b", 39},
      {-50, true, "-51", "\b", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.refused) + (c.buttons ? " buttons " : " keys ") + c.then);
    call_numeric("Delay", c.min, 398);
    if (c.buttons) {
      click_digits(c.refused);
      click_on(button_pool[n_ok]);
    } else {
      type(std::string(c.refused) + "\r");
    }
    ASSERT_EQ(h->page(), page_numeric);
    const std::string then = c.then;
    if (then == "\b" && c.buttons) {
      click_on(button_pool[n_backspace]);
    } else if (c.buttons) {
      click_digits(then);
    } else {
      type(then);
    }
    const std::string shown = then == "\b" ? std::string(c.refused).substr(0, std::strlen(c.refused) - 1) : then;
    EXPECT_STREQ(num_entry, shown.c_str());
    EXPECT_TRUE(drawn(shown));
    if (c.buttons)
      click_on(button_pool[n_ok]);
    else
      type("\r");
    EXPECT_EQ(h->page(), page_main);
    EXPECT_EQ(num_result, 1);
    EXPECT_EQ(num_value, c.value);
  }
}

TEST_F(numeric_test, ninth_character_and_other_keys_are_ignored) {
  call_numeric("Speed", -100, 30000);
  // Only eight characters are kept and letters are skipped. "a" and "x" drop out, "123-4.56" fills
  // the entry, and "78" is ignored, as is the 9 clicked next.
  type("12a3-4.5x678");
  EXPECT_STREQ(num_entry, "123-4.56");
  click_digits("9");
  EXPECT_STREQ(num_entry, "123-4.56");
  type("\b-");
  EXPECT_STREQ(num_entry, "123-4.5-");
}

TEST_F(numeric_test, negative_values_and_cancel) {
  call_numeric("Offset", -50, 50);
  click_digits("-20");
  type("\r");
  EXPECT_EQ(num_result, 1);
  EXPECT_EQ(num_value, -20);

  call_numeric("Offset", -50, 50);
  EXPECT_STREQ(num_entry, "");
  type("7");
  click_on(button_pool[n_cancel]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(num_result, 2);

  call_numeric("Offset", -50, 50);
  h->key(24);
  h->tick();
  EXPECT_EQ(num_result, 2);
}

TEST_F(numeric_test, an_unterminated_title_is_read_no_further_than_its_buffer) {
  num_min = 0;
  num_max = 9;
  // The title is filled to its last byte with no terminating zero; the page must draw only the
  // buffer's own characters.
  std::memset(num_title, 'T', sizeof num_title);
  std::strcpy(num_min_text, "0");
  std::strcpy(num_max_text, "9");
  num_return_page = page_main;
  enter(page_numeric);
  EXPECT_TRUE(drawn(std::string(24, 'T')));
}

}  // namespace
