// Each utility page in a typical state, written as a PNG for a person to
// look at (build folder, screenshots/).
#include <cstring>
#include <filesystem>

#include "page_fixture.h"

namespace {

class screenshots : public page_test {
 protected:
  void shoot(const char* name) {
    const std::string path = h->screenshot(name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
};

TEST_F(screenshots, utility_pages) {
  std::strcpy(kb_title, "Project Name");
  kb_min_length = 1;
  kb_max_length = 31;
  kb_return_page = page_main;
  enter(page_keyboard);
  type("Level crossing ");
  shoot("pages_keyboard");

  std::strcpy(num_title, "Delay");
  num_min = 1;
  num_max = 398;
  std::strcpy(num_min_text, "1");
  std::strcpy(num_max_text, "398");
  num_return_page = page_main;
  enter(page_numeric);
  type("125");
  shoot("pages_numeric");

  info_show("Please switch on the controller and plug in the USB cable to try again");
  info_add_yes();
  info_add_no();
  info_return_page = page_main;
  enter(page_information);
  h->tick();
  shoot("pages_information");

  select_text_add(0, "Signal");
  select_text_add(1, "Turnout");
  select_text_add(2, "Level Crossing");
  select_text_add(3, "Turntable");
  std::strcpy(select_title, "Choose a Module");
  select_return_page = page_main;
  enter(page_select_text);
  shoot("pages_select_text");

  button_pick_return_page = page_main;
  enter(page_select_button);
  shoot("pages_select_button");

  enter(page_setup);
  h->tick();
  shoot("pages_setup");
}

}  // namespace
