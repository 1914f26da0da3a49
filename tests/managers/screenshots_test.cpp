// The Select File page on a folder of WAV recordings, written as a PNG for a
// person to look at (build folder, screenshots/): read back by a decoder of
// its own, the PNG must be the frame the page drew, pixel for pixel, with
// the folder's files and folders listed in it. The managers' own
// screenshots are written by their tests after a Create and a view.
#include "manager_fixture.h"
#include "support/screenshot_check.h"

using namespace media_inputs;

namespace {

using screenshots = manager_test;

TEST_F(screenshots, select_file_on_a_folder_of_wav_files) {
  const char* sounds[] = {"Horn long.wav", "Horn short.wav", "Bell start.wav", "Bell loop.wav", "Bell stop.wav",
                          "Whistle.wav",   "Station announcement.wav", "Doors closing.wav", "Steam.wav"};
  for (const char* s : sounds) sox_wav(host(std::string("C:\\Railway\\Sounds\\") + s), {0, 100, -100, 0});
  for (const char* d : {"Diesel", "Electric", "Steam"})
    std::filesystem::create_directories(host(std::string("C:\\Railway\\Sounds\\") + d));
  std::strcpy(select_file_filter, ".wav");
  select_file_return_page = page_sounds;
  enter(page_select_file);
  h->clear_texts();
  pick("C:\\Railway\\Sounds", "");
  EXPECT_EQ(select_file.file_count, 9);
  EXPECT_EQ(select_file.folder_count, 3);
  const std::string path = h->screenshot("managers_select_file");
  ASSERT_FALSE(path.empty());
  const screenshot_pixels shot = read_screenshot(path);
  ASSERT_EQ(shot.width, frame_width) << path;
  ASSERT_EQ(shot.height, frame_height) << path;
  EXPECT_EQ(pixels_unlike_frame(shot), 0) << path << " is not the frame";
  std::vector<std::string> listed(std::begin(sounds), std::end(sounds));
  for (const char* d : {"Diesel", "Electric", "Steam"}) listed.push_back(d);
  for (const std::string& name : listed) {
    const gfx_text_record* drawn_last = nullptr;
    for (const gfx_text_record& t : h->texts())
      if (t.text == name) drawn_last = &t;
    ASSERT_NE(drawn_last, nullptr) << name << " is not listed";
    EXPECT_EQ(text_ink_missing(shot, *drawn_last), 0) << name << " does not show in " << path;
  }
}

}  // namespace
