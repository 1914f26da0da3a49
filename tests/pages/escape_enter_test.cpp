// Escape and Enter: Escape is the page's Exit or Cancel on the keyboards,
// the Information page, Select Text, Select Button and Select File, and
// closes a question unanswered; Enter answers Yes (or Exit when that is the
// one button) on the Information page. Keys typed on an earlier page never reach these pages.
#include <cstring>

#include "page_fixture.h"
#include "pages/select_file.h"

namespace {

enum : uint32_t { vk_return = 13, vk_escape = 27 };

class escape_enter_test : public page_test {
 protected:
  void question(bool yes, bool no) {
    enter(page_main);  // asked from another page, as callers do
    info_show("Save the project now?");
    if (yes) info_add_yes();
    if (no) info_add_no();
    info_return_page = page_main;
    enter(page_information);
  }
};

TEST_F(escape_enter_test, the_information_page_answers_enter_and_escape_by_its_buttons) {
  // Escape never answers a question: No can be the answer that throws work
  // away, so a question goes back to its page with neither Yes nor No.
  const struct {
    bool yes, no;
    uint32_t key;
    uint16_t answer;  // the button the key clicked (0: none)
    bool leaves;      // whether the key ends the page
  } cases[] = {
      {false, false, vk_return, info_clicked_exit, true}, {false, false, vk_escape, info_clicked_exit, true},
      {true, true, vk_return, info_clicked_yes, true},    {true, true, vk_escape, 0, true},
      {true, false, vk_return, info_clicked_yes, true},   {true, false, vk_escape, 0, true},
      {false, true, vk_return, 0, false},                 {false, true, vk_escape, 0, true},
  };
  for (const auto& c : cases) {
    question(c.yes, c.no);
    h->key(c.key);
    h->tick(2);
    const uint16_t clicked = info_buttons & (info_clicked_yes | info_clicked_exit | info_clicked_no);
    EXPECT_EQ(clicked, c.answer) << c.yes << c.no << " key " << c.key;
    EXPECT_EQ(h->page(), c.leaves ? page_main : page_information) << c.yes << c.no << " key " << c.key;
  }
}

TEST_F(escape_enter_test, keys_typed_before_the_page_was_shown_are_not_its_answer) {
  // Enter typed on the Main page, then a question: the question waits.
  h->key(vk_return);
  h->tick();
  question(true, true);
  h->tick(3);
  EXPECT_EQ(h->page(), page_information);
  EXPECT_EQ(info_buttons & (info_clicked_yes | info_clicked_no), 0);
}

TEST_F(escape_enter_test, escape_leaves_the_choice_pages_as_their_exit_does) {
  select_text_add(0, "Red");
  select_text_add(1, "Green");
  std::strcpy(select_title, "Colour");
  select_return_page = page_main;
  enter(page_select_text);
  h->key(vk_escape);
  h->tick(2);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(select_result, 2);
  EXPECT_STREQ(select_items[0], "");

  button_pick_index = 7;
  button_pick_return_page = page_main;
  enter(page_select_button);
  h->key(vk_return);  // Enter is no answer here
  h->tick(2);
  EXPECT_EQ(h->page(), page_select_button);
  h->key(vk_escape);
  h->tick(2);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(button_pick_index, 7);

  select_file_return_page = page_main;
  enter(page_select_file);
  select_file_cancelled = 0;
  h->key(vk_escape);
  h->tick(2);
  EXPECT_EQ(h->page(), page_main);
  EXPECT_EQ(select_file_cancelled, 1);
}

TEST_F(escape_enter_test, escape_cancels_the_keyboards_and_typing_still_fills_them) {
  // Each keyboard asked as a calling page asks it, typed into, then left by
  // Escape: cancelled, back on the caller, what was typed not taken.
  const struct {
    const char* what;
    uint32_t page;
    void (*ask)();
    const char* typed;
    const char* (*held)();  // what the keyboard holds once typed into
    uint8_t* result;
  } keyboards[] = {
      {"name keyboard", page_keyboard,
       [] {
         std::strcpy(kb_title, "Project Name");
         kb_min_length = 2;
         kb_max_length = 23;
         kb_return_page = page_main;
       },
       "yard", [] { return static_cast<const char*>(kb_text); }, &kb_result},
      {"numeric keyboard", page_numeric,
       [] {
         std::strcpy(num_title, "Index");
         num_min = 0;
         num_max = 400;
         num_return_page = page_main;
       },
       "12", [] { return static_cast<const char*>(num_entry); }, &num_result},
  };
  for (const auto& k : keyboards) {
    SCOPED_TRACE(k.what);
    k.ask();
    *k.result = 0;
    enter(k.page);
    type(k.typed);
    EXPECT_STREQ(k.held(), k.typed);
    EXPECT_EQ(*k.result, 0) << "answered before Escape";
    h->key(vk_escape);
    h->tick(2);
    EXPECT_EQ(h->page(), page_main);
    EXPECT_EQ(*k.result, 2);
  }
}

}  // namespace
