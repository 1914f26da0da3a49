// The Information page: messages broken into lines, the Exit, Yes and No
// buttons and the answer that reaches the calling page.
#include <cstring>
#include <vector>

#include "page_fixture.h"

namespace {

// Slots of button_pool in the Information page's layout, numbered from 1: decoration, Yes, Exit,
// No. The tests click Yes, No and Exit even when the page does not offer them, to show that such
// clicks answer nothing.
enum { b_decoration = 1, b_yes, b_exit, b_no };

class information_test : public page_test {
 protected:
  void show(const char* text) {
    info_show(text);
    info_return_page = page_main;
    enter(page_information);
    h->tick();  // the page's tick lays out and draws the lines
  }
  // The message lines drawn, by their row (y 200, 218, 236).
  std::vector<std::string> lines_drawn() const {
    // A row with no text at its y stays an empty string, so a one-line message compares as {line,
    // "", ""}. If two texts share a row, the later one in h->texts() wins.
    std::vector<std::string> out(3);
    for (const auto& r : h->texts())
      for (int l = 0; l < 3; ++l)
        if (r.y == 200 + 18 * l) out[l] = r.text;
    return out;
  }
};

TEST_F(information_test, messages_break_at_the_last_space_before_36_characters) {
  // Each line ends before the last space among its first 36 characters, and that space opens the
  // next line. In the third case the space after "in" (character 34) starts " the cable, then
  // retry.".
  const struct {
    const char* message;
    std::vector<std::string> lines;
  } cases[] = {
      {"Project saved to store", {"Project saved to store", "", ""}},
      // 70 characters: the 36th is a space, so the second line starts with it.
      {"Please switch on the controller and plug in the USB cable to try again",
       {"Please switch on the controller and", " plug in the USB cable to try again", ""}},
      {"Switch the controller on, plug in the cable, then retry.",
       {"Switch the controller on, plug in", " the cable, then retry.", ""}},
      // Three lines at most: the rest is dropped.
      {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
       "sixteen seventeen",
       {"one two three four five six seven", " eight nine ten eleven twelve", " thirteen fourteen fifteen sixteen"}},
      {"A message of exactly thirty-five ch", {"A message of exactly thirty-five ch", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    h->clear_texts();
    show(c.message);
    EXPECT_EQ(lines_drawn(), c.lines);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(std::string(info_lines[l]), c.lines[l]);
    EXPECT_TRUE(h->messages().empty());
    // The page's tick has taken the new message, so the change flag is clear again.
    EXPECT_FALSE(info_message_changed);
    // Leaving the page and ticking once lets the next case enter it afresh, as a caller would.
    current_page = page_main;
    h->tick();
  }
}

TEST_F(information_test, a_line_without_a_space_stops_with_a_message_box) {
  // With no space to break at, the page raises one message box and draws no line from there on.
  // "abc", ended by a space, is still drawn.
  const struct {
    std::string message;
    std::vector<std::string> lines;
  } cases[] = {
      {std::string(40, 'x'), {"", "", ""}},
      {"abc " + std::string(40, 'y'), {"abc", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Cleared each round so that exactly one box counts for this case.
    headless_clear_messages();
    h->clear_texts();
    show(c.message.c_str());
    ASSERT_EQ(h->messages().size(), 1u);
    EXPECT_EQ(h->messages()[0].caption, "Message");
    EXPECT_EQ(h->messages()[0].text, "ERROR- No Spaces in line");
    EXPECT_EQ(lines_drawn(), c.lines);
    current_page = page_main;
    h->tick();
  }
}

TEST_F(information_test, a_plain_message_has_exit_which_answers_32) {
  show("Sound file is too long");
  EXPECT_TRUE(drawn("Information Page"));
  EXPECT_TRUE(drawn("Exit"));
  EXPECT_FALSE(drawn("Yes"));
  EXPECT_FALSE(drawn("No"));
  EXPECT_EQ(info_buttons, info_show_exit);

  click_on(button_pool[b_yes]);  // not shown: no answer
  click_on(button_pool[b_no]);
  EXPECT_EQ(h->page(), page_information);

  // Exit returns to info_return_page and adds its clicked bit to the shown-button bit instead of
  // replacing it.
  click_on(button_pool[b_exit]);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(info_buttons, info_show_exit | info_clicked_exit);
}

TEST_F(information_test, yes_and_no_answers_reach_the_caller) {
  const struct {
    int button;
    uint16_t answer;
  } cases[] = {{b_yes, info_clicked_yes}, {b_no, info_clicked_no}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    info_show("An older message");
    // The second info_show replaces the first message; the check below that the older text is not
    // drawn holds that.
    info_show("Delete the project Level Crossing?");
    info_add_yes();
    info_add_no();
    info_return_page = page_main;
    h->clear_texts();
    enter(page_information);
    h->tick();
    EXPECT_TRUE(drawn("Yes"));
    EXPECT_TRUE(drawn("No"));
    EXPECT_FALSE(drawn("Exit"));
    EXPECT_TRUE(drawn("Delete the project Level Crossing?"));
    EXPECT_FALSE(drawn("An older message"));

    click_on(button_pool[b_exit]);  // Exit is not offered with a question
    EXPECT_EQ(h->page(), page_information);

    click_on(button_pool[c.button]);
    EXPECT_EQ(h->page(), page_main);
    EXPECT_EQ(info_buttons & 0x70, c.answer);
  }
}

TEST_F(information_test, a_new_message_on_the_page_keeps_its_buttons_and_replaces_the_lines) {
  show("First message that is long enough to need a second line here");
  info_show("Short");
  EXPECT_EQ(info_buttons, info_show_exit);  // shown on page 6: buttons kept
  // Only texts drawn by the next tick are kept. The frame check that follows looks at the middle
  // of the second line's row, which must be back to white.
  h->clear_texts();
  h->tick();
  EXPECT_TRUE(drawn("Short"));
  // The second line of the earlier message is gone from the frame.
  EXPECT_EQ(h->pixel(400, 218 + 9), 0xFFFFFFu);
}

TEST_F(information_test, messages_longer_than_99_characters_are_cut) {
  std::string text;
  while (text.size() < 300) text += "word ";
  info_show(text.c_str());
  EXPECT_EQ(std::strlen(info_message), 99u);
  EXPECT_EQ(std::string(info_message), text.substr(0, 99));
}

}  // namespace
