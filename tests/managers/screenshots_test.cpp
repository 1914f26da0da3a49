// The Select File page on a folder of WAV recordings, written as a PNG for a
// person to look at (build folder, screenshots/). The managers' own
// screenshots are written by their tests after a Create and a view.
#include "manager_fixture.h"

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
  pick("C:\\Railway\\Sounds", "");
  EXPECT_EQ(select_file.file_count, 9);
  EXPECT_EQ(select_file.folder_count, 3);
  const std::string path = h->screenshot("managers_select_file");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}  // namespace
