// Each utility page in a typical state, written as a PNG for a person to
// look at (build folder, screenshots/). The PNG, read back by a decoder of
// its own, must be the frame the page drew, pixel for pixel, with the
// page's own texts in it.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "page_fixture.h"
#include "support/screenshot_check.h"

namespace {

class screenshots : public page_test {
 protected:
  // Writes the frame as `name` and reads it back: the frame whole, and each
  // of `texts` (drawn on the page since the last clear_texts) showing all
  // of its ink.
  void shoot(const char* name, const std::vector<std::string>& texts) {
    const std::string path = h->screenshot(name);
    ASSERT_FALSE(path.empty()) << name << ": the PNG could not be written";
    const screenshot_pixels s = read_screenshot(path);
    ASSERT_EQ(s.width, frame_width) << path;
    ASSERT_EQ(s.height, frame_height) << path;
    EXPECT_EQ(pixels_unlike_frame(s), 0) << path << " is not the frame";
    for (const std::string& text : texts) {
      const gfx_text_record* drawn_last = nullptr;
      for (const gfx_text_record& t : h->texts())
        if (t.text == text) drawn_last = &t;
      ASSERT_NE(drawn_last, nullptr) << name << ": \"" << text << "\" was not drawn";
      EXPECT_EQ(text_ink_missing(s, *drawn_last), 0) << name << ": \"" << text << "\" does not show in " << path;
    }
  }
};

// A picture that cannot be written is reported, even when an old one of the
// same name lies there.
TEST_F(screenshots, FailureToWriteIsReported) {
  const std::string old_path = h->screenshot("pages_unwritable");
  ASSERT_FALSE(old_path.empty());
  EXPECT_EQ(pixels_unlike_frame(read_screenshot(old_path)), 0);
  // The next one cannot be written: a folder takes the file's place.
  std::filesystem::remove(old_path);
  std::filesystem::create_directories(old_path + "/inside");
  EXPECT_EQ(h->screenshot("pages_unwritable"), "");
  std::filesystem::remove_all(old_path);
  // An old file is never taken for the new picture: it is removed first.
  { std::ofstream(old_path) << "left from an earlier run"; }
  const std::string again = h->screenshot("pages_unwritable");
  EXPECT_EQ(pixels_unlike_frame(read_screenshot(again)), 0);
  std::filesystem::remove(again);
}

TEST_F(screenshots, utility_pages) {
  std::strcpy(kb_title, "Project Name");
  kb_min_length = 1;
  kb_max_length = 31;
  kb_return_page = page_main;
  h->clear_texts();
  enter(page_keyboard);
  type("Level crossing ");
  shoot("pages_keyboard", {"Level crossing "});

  std::strcpy(num_title, "Delay");
  num_min = 1;
  num_max = 398;
  std::strcpy(num_min_text, "1");
  std::strcpy(num_max_text, "398");
  num_return_page = page_main;
  h->clear_texts();
  enter(page_numeric);
  type("125");
  shoot("pages_numeric", {"125", "398"});

  info_show("Please switch on the controller and plug in the USB cable to try again");
  info_add_yes();
  info_add_no();
  info_return_page = page_main;
  h->clear_texts();
  enter(page_information);
  h->tick();
  shoot("pages_information", {"Please switch on the controller and", " plug in the USB cable to try again", "Yes", "No"});

  select_text_add(0, "Signal");
  select_text_add(1, "Turnout");
  select_text_add(2, "Level Crossing");
  select_text_add(3, "Turntable");
  std::strcpy(select_title, "Choose a Module");
  select_return_page = page_main;
  h->clear_texts();
  enter(page_select_text);
  shoot("pages_select_text", {"Choose a Module", "Signal", "Turntable"});

  button_pick_return_page = page_main;
  h->clear_texts();
  enter(page_select_button);
  shoot("pages_select_button", {"Select Button"});

  h->clear_texts();
  enter(page_setup);
  h->tick();
  shoot("pages_setup", {"Setup", "Keyboard Layout"});
}

}  // namespace
