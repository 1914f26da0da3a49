// A pipe picked on the Select File page in place of a WAV or BMP file (a
// FIFO named x.wav) is refused with the usual message at once: the window
// never waits on it, and nothing is stored.
#include "manager_fixture.h"
#include "support/hang_guard.h"

namespace {

enum { sound_single_button = 5, sound_name_button = 7, sound_create_button = 8 };
enum { picture_convert_button = 5 };

class pipe_test : public manager_test {
 protected:
  void make_fifo(const std::string& win) {
    const std::string path = host(win);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(std::system(("mkfifo '" + path + "'").c_str()), 0);
  }
  // The message shown, then back to the page that showed it.
  std::string take_message() {
    const std::string text = message();
    if (h->page() == page_information) dismiss();
    return text;
  }
};

}  // namespace

TEST_F(pipe_test, a_pipe_named_like_a_wav_is_refused_by_play_and_create) {
  make_fifo("C:\\Sounds\\x.wav");
  hang_guard guard("the Sound Manager with a pipe named x.wav");
  sound_mode = 0;
  enter(page_sounds);
  click_on(sound_buttons[sound_name_button]);
  h->tick();
  ASSERT_EQ(h->page(), page_keyboard);
  type("Pipe\n");
  h->tick(2);
  click_on(sound_buttons[sound_single_button]);
  click_on(sound_sources[0].button);
  h->tick();
  ASSERT_EQ(h->page(), page_select_file);
  pick("C:\\Sounds", "x.wav");
  h->tick(2);
  // Whatever the page says on the choice itself, the pipe is never read.
  take_message();
  ASSERT_EQ(h->page(), page_sounds);

  click_on(sound_sources[0].play_button);
  h->tick();
  const std::string played = take_message();
  EXPECT_TRUE(headless_audio_played().empty());
  click_on(sound_buttons[sound_create_button]);
  h->tick();
  EXPECT_EQ(take_message(), "Error Opening File!");
  EXPECT_LT(fs_find("Pipe~"), 0);
  EXPECT_TRUE(played.empty() || played == "Error Opening File!") << played;
  EXPECT_TRUE(std::filesystem::is_fifo(host("C:\\Sounds\\x.wav")));
}

TEST_F(pipe_test, a_pipe_named_like_a_bmp_is_refused_by_convert) {
  make_fifo("C:\\Pictures\\x.bmp");
  hang_guard guard("the Picture Manager with a pipe named x.bmp");
  enter(page_pictures);
  const int before = stored_files();
  click_on(picture_buttons[picture_convert_button]);
  h->tick();
  ASSERT_EQ(h->page(), page_select_file);
  pick("C:\\Pictures", "x.bmp");
  h->tick(2);
  const std::string text = take_message();
  EXPECT_NE(text.find("Error Opening"), std::string::npos) << text;
  EXPECT_EQ(stored_files(), before);
}
