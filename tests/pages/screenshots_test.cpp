// Each utility page in a typical state, written as a PNG for a person to
// look at (build folder, screenshots/).
#include <cstring>
#include <filesystem>
#include <fstream>

#include "page_fixture.h"

namespace {

// The width and height a PNG file announces (its IHDR chunk); 0, 0 when the
// file is no PNG.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  uint8_t head[24] = {};
  f.read(reinterpret_cast<char*>(head), sizeof head);
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!f || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return {0, 0};
  auto be32 = [](const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; };
  return {be32(head + 16), be32(head + 20)};
}

class screenshots : public page_test {
 protected:
  void shoot(const char* name) {
    const std::string path = h->screenshot(name);
    ASSERT_FALSE(path.empty()) << name << ": the PNG could not be written";
    EXPECT_EQ(png_size(path), std::make_pair(800u, 600u)) << path;
  }
};

// A picture that cannot be written is reported, even when an old one of the
// same name lies there.
TEST_F(screenshots, FailureToWriteIsReported) {
  const std::string old_path = h->screenshot("pages_unwritable");
  ASSERT_FALSE(old_path.empty());
  ASSERT_EQ(png_size(old_path), std::make_pair(800u, 600u));
  // The next one cannot be written: a folder takes the file's place.
  std::filesystem::remove(old_path);
  std::filesystem::create_directories(old_path + "/inside");
  EXPECT_EQ(h->screenshot("pages_unwritable"), "");
  std::filesystem::remove_all(old_path);
  // An old file is never taken for the new picture: it is removed first.
  { std::ofstream(old_path) << "left from an earlier run"; }
  const std::string again = h->screenshot("pages_unwritable");
  EXPECT_EQ(png_size(again), std::make_pair(800u, 600u));
  std::filesystem::remove(again);
}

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
