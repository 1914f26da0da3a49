// Playing sounds on the Sound Manager with files that do not behave: a
// stored sound whose part table breaks the stored layout or that would play
// for hours, and WAV recordings whose chunks Create has always walked (a
// JUNK chunk first, the extensible form), which the row's play button must
// read the same way.
#include "manager_fixture.h"
#include "media/sound.h"
#include "platform/headless.h"

using namespace media_inputs;

namespace {

enum { b_single = 5, b_name = 7, b_create = 8 };

class sound_faults_test : public manager_test {
 protected:
  void open_manager() {
    sound_mode = 0;
    enter(page_sounds);
  }
  // A stored sound whose data is the part table and `group_bytes` bytes.
  static void store_sound(const std::string& name, const std::vector<std::pair<uint32_t, uint32_t>>& parts,
                          size_t group_bytes) {
    std::vector<uint8_t> data = {uint8_t(parts.size())};
    for (const auto& [offset, count] : parts)
      for (uint32_t v : {offset, count})
        for (int k = 0; k < 4; ++k) data.push_back(uint8_t(v >> (8 * k)));
    // A sawtooth of full-scale steps: noise to the ear.
    for (size_t i = 0; i < group_bytes; ++i) data.push_back(uint8_t(i * 77));
    ASSERT_EQ(fs_write_file(name.c_str(), "", "Sound", "2.00", data.data(), uint32_t(data.size())), fs_ok);
  }
  // Presses the play button of the listed sound `name`.
  void press_play(const std::string& name) {
    for (const auto& row : sound_rows)
      if (row.used && name == row.name) {
        click_on(row.play_button);
        return;
      }
    FAIL() << name << " is not listed";
  }
};

TEST_F(sound_faults_test, stored_sounds_that_break_the_layout_or_play_for_hours_are_refused) {
  // 301 seconds of loop: played twice, as the preview plays a loop, it lasts
  // more than ten minutes.
  const uint32_t loop = 301 * 22050;
  const uint32_t loop_bytes = (loop + 3) / 4 * 5;
  struct stored {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    size_t group_bytes;
    const char* message;
  } sounds[] = {
      {"Overlap~", {{25, 8}, {25, 8}, {25, 8}}, 10, "Error - This sound file cannot be read!"},
      {"Gap~", {{25, 4}, {35, 4}, {40, 4}}, 20, "Error - This sound file cannot be read!"},
      {"Offset~", {{17, 8}}, 18, "Error - This sound file cannot be read!"},
      {"Hour~", {{25, 4}, {30, loop}, {30 + loop_bytes, 4}}, 5 + loop_bytes + 5,
       "Error - This sound would play for more than 10 minutes!"},
      {"Fine~", {{25, 4}, {30, 8}, {40, 4}}, 20, ""},
  };
  for (const stored& s : sounds) store_sound(s.name, s.parts, s.group_bytes);
  open_manager();
  for (const stored& s : sounds) {
    SCOPED_TRACE(s.name);
    const size_t before = headless_audio_played().size();
    press_play(s.name);
    h->tick();
    if (s.message[0] == 0) {
      // A sound laid out as stored plays: start, the loop twice, stop.
      ASSERT_EQ(headless_audio_played().size(), before + 1);
      EXPECT_EQ(headless_audio_played().back().samples.size(), 4u + 2 * 8 + 4);
      click_on(sound_rows[0].play_button);  // stops it
      continue;
    }
    EXPECT_EQ(message(), s.message);
    EXPECT_EQ(headless_audio_played().size(), before);
    dismiss();
    ASSERT_EQ(h->page(), page_sounds);
  }
}

TEST_F(sound_faults_test, the_play_button_reads_the_wav_files_create_takes_and_plays_what_is_stored) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 400; ++i) samples.push_back(int16_t(9000 * std::sin(i * 0.07) + (i % 7) * 300));
  sox_wav(host("C:\\Sounds\\Junk first.wav"), samples);
  insert_chunk_before_format(host("C:\\Sounds\\Junk first.wav"), "JUNK", 28);
  sox_wav(host("C:\\Sounds\\Extensible.wav"), samples);
  make_extensible(host("C:\\Sounds\\Extensible.wav"));
  open_manager();
  for (const char* file : {"Junk first", "Extensible"}) {
    SCOPED_TRACE(file);
    click_on(sound_buttons[b_single]);
    click_on(sound_sources[0].button);
    h->tick();
    pick("C:\\Sounds", std::string(file) + ".wav");
    h->tick(2);
    ASSERT_EQ(h->page(), page_sounds);
    size_t before = headless_audio_played().size();
    click_on(sound_sources[0].play_button);
    h->tick();
    ASSERT_EQ(message(), "");
    ASSERT_EQ(headless_audio_played().size(), before + 1);
    const plat_audio_record heard = headless_audio_played().back();
    click_on(sound_sources[0].play_button);  // stops it
    // Made into a sound, it plays exactly as heard before.
    click_on(sound_buttons[b_name]);
    h->tick();
    type(std::string(file).substr(0, 5) + "\n");
    h->tick(2);
    click_on(sound_buttons[b_create]);
    h->tick();
    ASSERT_EQ(h->page(), page_sounds) << message();
    before = headless_audio_played().size();
    press_play(std::string(file).substr(0, 5) + "~");
    ASSERT_EQ(headless_audio_played().size(), before + 1);
    EXPECT_EQ(headless_audio_played().back().rate, heard.rate);
    EXPECT_EQ(headless_audio_played().back().samples, heard.samples);
    click_on(sound_rows[0].play_button);
  }
}

}  // namespace
