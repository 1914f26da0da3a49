// The Sound Manager worked with the mouse and keys: naming, the two modes,
// WAV files chosen on the Select File page, Create with every refusal, the
// stored-sound list with its pages and delete buttons.
#include "manager_fixture.h"
#include "media/sound.h"
#include "media/sound_source.h"
#include "pages/drop.h"
#include "platform/headless.h"

using namespace media_inputs;

namespace {

enum { b_back = 1, b_next = 3, b_previous = 4, b_single = 5, b_three = 6, b_name = 7, b_create = 8 };

class sound_manager_test : public manager_test {
 protected:
  // The Main page's Manage button: no mode, page 14.
  void open_manager() {
    sound_mode = 0;
    enter(page_sounds);
  }
  void name_sound(const std::string& typed) {
    click_on(sound_buttons[b_name]);
    h->tick();
    ASSERT_EQ(h->page(), page_keyboard);
    type(typed + "\n");
    h->tick(2);
  }
  // A source row, the file picked on the Select File page, back on page 14.
  void choose(int row, const std::string& win_folder, const std::string& file) {
    click_on(sound_sources[row].button);
    h->tick();
    ASSERT_EQ(h->page(), page_select_file);
    EXPECT_STREQ(select_file_filter, sound_source_kinds);
    pick(win_folder, file);
    h->tick(2);
  }
  void create() {
    click_on(sound_buttons[b_create]);
    h->tick();
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> v;
    for (const auto& r : sound_rows)
      if (r.used) v.push_back(r.name);
    return v;
  }
};

TEST_F(sound_manager_test, a_single_sound_named_chosen_and_created_with_the_mouse) {
  sox_tone(host("C:\\Sounds\\Horn.wav"), 0.75);
  sox_wav(host("C:\\Sounds\\Bell.wav"), {1, 2, 3, 4});
  open_manager();
  EXPECT_TRUE(drawn("Sound Manager"));
  EXPECT_EQ(sound_buttons[b_single].picture, 5);
  EXPECT_EQ(sound_buttons[b_three].picture, 3);

  name_sound("Horn");
  ASSERT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_name, "Horn~");
  EXPECT_TRUE(drawn("Horn~"));

  click_on(sound_buttons[b_single]);
  EXPECT_EQ(sound_mode, 1);
  EXPECT_EQ(sound_buttons[b_single].picture, 6);
  EXPECT_EQ(sound_buttons[b_three].picture, 3);
  EXPECT_TRUE(sound_sources[0].visible);
  EXPECT_FALSE(sound_sources[1].visible);
  EXPECT_TRUE(drawn("Single"));

  h->clear_texts();
  choose(0, "C:\\Sounds", "Horn.wav");
  ASSERT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_sources[0].base_name, "Horn");
  EXPECT_STREQ(sound_folder, "C:\\Sounds");
  const gfx_text_record* shown_base = h->find_text("Horn");
  ASSERT_NE(shown_base, nullptr);
  EXPECT_EQ(shown_base->x, 491);
  EXPECT_EQ(shown_base->y, 132);

  h->clear_texts();
  create();
  EXPECT_EQ(h->page(), page_sounds);
  const std::vector<uint8_t> data = stored_data("Horn~");
  const auto samples = wav_samples(host("C:\\Sounds\\Horn.wav"));
  ASSERT_EQ(samples.size(), 33075u);
  EXPECT_EQ(data, expected_sound({samples}));
  EXPECT_EQ(listed(), std::vector<std::string>{"Horn~"});
  const gfx_text_record* row = h->find_text("Horn~");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->x, 65);
  EXPECT_EQ(row->y, 112);
  h->screenshot("managers_sound_manager");

  // Nothing is reset: the same Create again meets the stored name.
  create();
  EXPECT_EQ(message(), "Error - File Name Already Used!");
  dismiss();
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_name, "Horn~");
  EXPECT_EQ(sound_mode, 1);
  EXPECT_STREQ(sound_sources[0].base_name, "Horn");
  // A typed name whose marked form is stored is refused at once.
  name_sound("Horn");
  EXPECT_EQ(message(), "Select a different file name - Name already in use");
  dismiss();
  name_sound("Bell");
  EXPECT_STREQ(sound_name, "Bell~");
  // Back to the Main page.
  click_on(sound_buttons[b_back]);
  EXPECT_EQ(h->page(), page_main);
}

TEST_F(sound_manager_test, three_parts_from_one_folder_and_the_mode_switch_that_empties_it) {
  const auto start = std::vector<int16_t>{-3000, 2000, 100, 200, 300, 400, 500, 600, 700};  // 8k + 1
  const auto loop = std::vector<int16_t>{};
  std::vector<int16_t> stop;
  for (int i = 0; i < 10; ++i) stop.push_back(int16_t(1000 * i - 4000));
  sox_wav(host("C:\\Sounds\\Bell start.wav"), start);
  sox_wav(host("C:\\Sounds\\Bell loop.wav"), loop);
  sox_wav(host("C:\\Sounds\\Bell stop.wav"), stop);
  sox_wav(host("C:\\Other\\Bell loop.wav"), stop);
  open_manager();
  name_sound("Bell");
  click_on(sound_buttons[b_three]);
  EXPECT_EQ(sound_mode, 2);
  EXPECT_EQ(sound_buttons[b_single].picture, 5);
  EXPECT_EQ(sound_buttons[b_three].picture, 4);
  for (const char* label : {"Start", "Looping", "Stop"}) EXPECT_TRUE(drawn(label)) << label;

  choose(0, "C:\\Sounds", "Bell start.wav");
  choose(1, "C:\\Other", "Bell loop.wav");
  EXPECT_EQ(message(), "Error - All soure files must be in same directory!");
  dismiss();
  EXPECT_STREQ(sound_sources[1].base_name, "");
  choose(1, "C:\\Sounds", "Bell loop.wav");
  EXPECT_STREQ(sound_sources[1].base_name, "Bell loop");

  create();
  EXPECT_EQ(message(), "Error - Source Files not Selected!");
  dismiss();
  choose(2, "C:\\Sounds", "Bell stop.wav");
  create();
  ASSERT_EQ(h->page(), page_sounds) << message();
  EXPECT_EQ(stored_data("Bell~"), expected_sound({start, loop, stop}));

  // A new mode empties the rows and the folder: any folder is taken again.
  click_on(sound_buttons[b_single]);
  EXPECT_STREQ(sound_folder, "");
  EXPECT_STREQ(sound_sources[0].base_name, "");
  EXPECT_FALSE(sound_sources[1].visible);
  EXPECT_STREQ(sound_sources[1].label, "");
  choose(0, "C:\\Other", "Bell loop.wav");
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_folder, "C:\\Other");
  EXPECT_STREQ(sound_sources[0].base_name, "Bell loop");
  // Cancel on the Select File page keeps the row's file.
  click_on(sound_sources[0].button);
  h->tick();
  click_on(select_file_buttons[3]);
  h->tick(2);
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_sources[0].base_name, "Bell loop");
}

// Every refusal of Create: the message, and nothing stored.
TEST_F(sound_manager_test, create_refuses_with_a_message_and_stores_nothing) {
  const std::vector<int16_t> s = {10, 20, 30, 40, 50, 60, 70, 80};
  sox_wav(host("C:\\Sounds\\Good.wav"), s);
  sox_wav(host("C:\\Sounds\\ULaw.wav"), s, "-e u-law");
  sox_wav(host("C:\\Sounds\\Rate4k.wav"), s, "-r 4000");
  sox_wav(host("C:\\Sounds\\Channels0.wav"), s);
  patch_u16(host("C:\\Sounds\\Channels0.wav"), 22, 0);
  sox_wav(host("C:\\Sounds\\Bits40.wav"), s);
  patch_u16(host("C:\\Sounds\\Bits40.wav"), 34, 40);
  // An OGG file cut in its middle.
  run("sox -n -r 44100 -c 2 " + quoted(host("C:\\Sounds\\Cut.ogg")) + " synth 1 sine 440");
  std::filesystem::resize_file(host("C:\\Sounds\\Cut.ogg"), std::filesystem::file_size(host("C:\\Sounds\\Cut.ogg")) / 2);
  // A chunk named by no text in front of the data: the chunks cannot be
  // walked, and the "data" tag lies beyond the first 1024 bytes.
  sox_wav(host("C:\\Sounds\\Late.wav"), s);
  insert_list_chunk(host("C:\\Sounds\\Late.wav"), 1000);
  patch_u16(host("C:\\Sounds\\Late.wav"), 36, 0);
  sox_wav(host("C:\\Sounds\\Empty.wav"), {});
  {
    const std::vector<uint8_t> good = read_bytes(host("C:\\Sounds\\Good.wav"));
    write_bytes(host("C:\\Sounds\\Cut.wav"), std::vector<uint8_t>(good.begin(), good.begin() + 42));
  }
  sox_wav(host("C:\\Sounds\\horn.wav"), s);
  sox_wav(host("C:\\Sounds\\bell.wav"), s);
  sox_wav(host("C:\\Sounds\\horn+bell.wav"), s);
  sox_wav(host("C:\\Sounds\\whistle+steam.wav"), s);
  run("sox -r 44100 -n -r 44100 -b 16 -c 1 " + quoted(host("C:\\Sounds\\Long.wav")) + " synth 77 sine 300");

  struct row {
    const char* name;  // "" for none
    uint8_t mode;
    std::vector<const char*> bases;
    const char* message;
    bool boxed;  // the "Error" box as well
  } rows[] = {
      {"", 1, {"Good"}, "Error - Must enter a Quorvan Sound Name!", false},
      {"Test~", 0, {}, "Error - Source Files not Selected!", false},
      {"Test~", 1, {""}, "Error - Source Files not Selected!", false},
      {"Test~", 2, {"Good", "Good", ""}, "Error - Source Files not Selected!", false},
      {"Test~", 1, {"Channels0"}, "Error - Number of Channels not between 1 and 32!", false},
      {"Test~", 1, {"Rate4k"}, "Error - Sample rate not between 8 and 192 kHz!", false},
      {"Test~", 1, {"Bits40"}, "Error - Resolution not 8 to 32 Bits, nor 32 or 64-bit float!", false},
      {"Test~", 1, {"ULaw"}, "Error - Format not PCM!", false},
      {"Test~", 1, {"Cut.ogg"}, "Error - OGG file damaged - it ends before its sound does!", false},
      {"Test~", 2, {"Good", "Missing", "Good"}, "Error Opening File!", true},
      {"Test~", 1, {"Late"}, "Error - WAV sound data must begin within the first 1024 bytes!", false},
      {"Test~", 1, {"Cut"}, "Error - WAV file damaged - it ends before its sound data!", false},
      {"Test~", 1, {"Empty"}, "Error - The sound file holds no sound samples!", false},
      {"Test~", 1, {"Long"}, "Error - Sound too long! All parts together may last about 76 seconds.", false},
      // A "+" splits a name: a missing first piece cannot be opened, two
      // pieces that both exist would make a sound of the wrong shape.
      {"Test~", 1, {"whistle+steam"}, "Error Opening File!", true},
      {"Test~", 1, {"horn+bell"}, "Error - Source file names must not contain a + sign!", false},
  };
  open_manager();
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    // The state the name, mode and Select File clicks leave behind.
    std::strcpy(sound_name, r.name);
    sound_mode = r.mode;
    std::strcpy(sound_folder, "C:\\Sounds");
    for (int i = 0; i < 3; ++i) {
      sound_sources[i].visible = i < int(r.bases.size());
      std::strcpy(sound_sources[i].base_name, i < int(r.bases.size()) ? r.bases[size_t(i)] : "");
    }
    headless_clear_messages();
    create();
    EXPECT_EQ(message(), r.message);
    EXPECT_EQ(info_return_page, uint32_t(page_sounds));
    ASSERT_EQ(h->messages().size(), r.boxed ? 1u : 0u);
    if (r.boxed) {
      EXPECT_EQ(h->messages()[0].text, "Error");
      EXPECT_EQ(h->messages()[0].caption, "Message");
    }
    // Every message fits the Information page's three lines.
    EXPECT_TRUE(message_fits());
    EXPECT_EQ(h->messages().size(), r.boxed ? 1u : 0u);
    dismiss();
    EXPECT_EQ(h->page(), page_sounds);
    EXPECT_EQ(fs_header.file_count, files);
  }
}

// A recording named in capitals, as many recorders write them, is listed
// for ".wav" and opened although the page asks for "RECORDER.wav".
TEST_F(sound_manager_test, a_recording_named_in_capitals_is_listed_and_made_into_a_sound) {
  const std::vector<int16_t> s = {100, -200, 300, -400, 500, -600, 700, -800, 900, -1000};
  sox_wav(host("C:\\Sounds\\RECORDER.WAV"), s);
  open_manager();
  name_sound("Recorder");
  click_on(sound_buttons[b_single]);
  choose(0, "C:\\Sounds", "RECORDER.WAV");
  EXPECT_STREQ(sound_sources[0].base_name, "RECORDER");
  create();
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(stored_data("Recorder~"), expected_sound({s}));
}

// A recording with a name of 60 characters (and so a source longer than
// the 31 characters a stored name has) is picked whole and made into a
// sound; the button shows as much of the name as fits, ending in "...".
TEST_F(sound_manager_test, a_source_name_of_sixty_characters_is_picked_whole_and_made_into_a_sound) {
  const std::string base = "Platform two announcement at noon for the eleven-fifteen exp";
  ASSERT_EQ(base.size(), 60u);
  sox_wav(host("C:\\Sounds\\" + base + ".wav"), {1, 2, 3, 4, 5, 6, 7, 8});
  open_manager();
  name_sound("Platform");
  click_on(sound_buttons[b_single]);
  choose(0, "C:\\Sounds", base + ".wav");
  EXPECT_EQ(std::string(sound_sources[0].base_name), base);
  EXPECT_TRUE(drawn_prefix(base.substr(0, 10), "..."));
  create();
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(stored_data("Platform~"),
            expected_sound({wav_samples(host("C:\\Sounds\\" + base + ".wav"))}));
}

TEST_F(sound_manager_test, a_full_store_is_reported_and_keeps_nothing) {
  sox_tone(host("C:\\Sounds\\Steam.wav"), 1.0);
  open_manager();
  name_sound("Steam");
  click_on(sound_buttons[b_single]);
  choose(0, "C:\\Sounds", "Steam.wav");
  fill_store(1);
  const uint16_t files = fs_header.file_count, free_blocks = fs_header.free_blocks;
  create();
  EXPECT_EQ(message(), "Error - Storage full! Delete some files and try again.");
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_find("Steam~"), -1);
  dismiss();
  // Room made by deleting the filler: the same Create now stores the sound.
  fs_delete(fs_find("Filler"));
  fs_run();
  create();
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(stored_data("Steam~"), expected_sound({wav_samples(host("C:\\Sounds\\Steam.wav"))}));
}

TEST_F(sound_manager_test, the_list_pages_by_17_and_deletes_after_asking) {
  // 35 sounds among other files: pages of 17, 17 and 1.
  std::vector<std::string> sounds;
  for (int i = 0; i < 35; ++i) {
    const std::string name = "Sound " + std::to_string(10 + i) + "~";
    store_file(name, "Sound");
    sounds.push_back(name);
    if (i % 5 == 0) store_file("Picture " + std::to_string(i) + "~", "Picture");
  }
  open_manager();
  EXPECT_EQ(sound_count, 35);
  EXPECT_EQ(listed(), std::vector<std::string>(sounds.begin(), sounds.begin() + 17));
  const auto previous_hidden = region(sound_buttons[b_previous]);
  click_on(sound_buttons[b_previous]);
  EXPECT_EQ(sound_list_page, 0);
  click_on(sound_buttons[b_next]);
  EXPECT_EQ(listed(), std::vector<std::string>(sounds.begin() + 17, sounds.begin() + 34));
  EXPECT_NE(region(sound_buttons[b_previous]), previous_hidden);
  click_on(sound_buttons[b_next]);
  EXPECT_EQ(sound_list_page, 2);
  EXPECT_EQ(listed(), std::vector<std::string>{"Sound 44~"});
  const auto next_hidden = region(sound_buttons[b_next]);
  click_on(sound_buttons[b_next]);
  EXPECT_EQ(sound_list_page, 2);

  // The delete button asks first; No leaves the sound and the list page.
  click_on(sound_rows[0].delete_button);
  h->tick();
  EXPECT_STREQ(info_message, "Delete Sound 44~? It cannot be undone.");
  h->screenshot("managers_delete_question");
  answer_question(false);
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_GE(fs_find("Sound 44~"), 0);
  EXPECT_EQ(sound_list_page, 2);
  EXPECT_EQ(listed(), std::vector<std::string>{"Sound 44~"});
  // Escape answers No as well.
  click_on(sound_rows[0].delete_button);
  h->tick(2);
  h->key(27);
  h->tick(3);
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_GE(fs_find("Sound 44~"), 0);

  // The last sound of the last page: deleted, the page stays and is empty.
  click_on(sound_rows[0].delete_button);
  answer_question(true);
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(fs_find("Sound 44~"), -1);
  EXPECT_EQ(sound_count, 34);
  EXPECT_EQ(sound_list_page, 2);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(region(sound_buttons[b_next]), next_hidden);
  click_on(sound_buttons[b_previous]);
  EXPECT_EQ(sound_list_page, 1);
  // A row in the middle: the rows close up behind it.
  click_on(sound_rows[3].delete_button);
  answer_question(true);
  EXPECT_EQ(fs_find("Sound 30~"), -1);
  EXPECT_EQ(sound_rows[3].name, std::string("Sound 31~"));
  EXPECT_EQ(fs_find("Picture 5~") >= 0, true);
  // Coming back to the page shows the first list page.
  enter(page_main);
  enter(page_sounds);
  EXPECT_EQ(sound_list_page, 0);
}

TEST_F(sound_manager_test, a_stored_sound_plays_through_the_sound_output_and_a_second_press_stops_it) {
  // A three-part sound made on the page from sox recordings.
  sox_tone(host("C:\\Sounds\\Start.wav"), 0.1);
  sox_wav(host("C:\\Sounds\\Loop.wav"), {-32768, 32767, 1000, -1000, 5, 6, 7, 8, 9, 10});
  sox_tone(host("C:\\Sounds\\Stop.wav"), 0.05);
  open_manager();
  name_sound("Steam");
  click_on(sound_buttons[b_three]);
  choose(0, "C:\\Sounds", "Start.wav");
  choose(1, "C:\\Sounds", "Loop.wav");
  choose(2, "C:\\Sounds", "Stop.wav");
  create();
  ASSERT_EQ(listed(), std::vector<std::string>{"Steam~"});
  EXPECT_EQ(sound_rows[0].play_button.picture, sound_play_picture);
  ASSERT_TRUE(headless_audio_played().empty());

  click_on(sound_rows[0].play_button);
  ASSERT_EQ(headless_audio_played().size(), 1u);
  const plat_audio_record& played = headless_audio_played()[0];
  EXPECT_EQ(played.rate, 22050u);
  // What plays is the stored sound decoded: start, the loop twice, stop,
  // each sample within a 10-bit step of its two source samples' mean.
  std::vector<int16_t> source;
  const auto start = wav_samples(host("C:\\Sounds\\Start.wav"));
  const auto loop = wav_samples(host("C:\\Sounds\\Loop.wav"));
  const auto stop = wav_samples(host("C:\\Sounds\\Stop.wav"));
  for (const auto* part : {&start, &loop, &loop, &stop})
    for (size_t k = 0; k + 1 < part->size(); k += 2) {
      source.push_back(int16_t(((*part)[k] + (*part)[k + 1]) / 2));
    }
  ASSERT_EQ(played.samples.size(), source.size());
  for (size_t k = 0; k < source.size(); ++k) {
    ASSERT_LE(played.samples[k], source[k] + 1) << k;
    ASSERT_GT(played.samples[k], source[k] - 65) << k;
  }
  EXPECT_EQ(sound_rows[0].play_button.picture, sound_stop_picture);
  EXPECT_NE(h->pixel(sound_rows[0].play_button.x + 11, sound_rows[0].play_button.y + 10), 0xFFFFFFu);

  // The second press stops it; the third plays it again.
  click_on(sound_rows[0].play_button);
  EXPECT_EQ(headless_audio_stops(), 1);
  EXPECT_EQ(headless_audio_played().size(), 1u);
  EXPECT_EQ(sound_rows[0].play_button.picture, sound_play_picture);
  click_on(sound_rows[0].play_button);
  EXPECT_EQ(headless_audio_played().size(), 2u);
  // Played to its end, the button shows play again at the next tick.
  headless_audio_finish();
  h->tick();
  EXPECT_EQ(sound_rows[0].play_button.picture, sound_play_picture);
  EXPECT_EQ(sound_playing_kind, sound_playing_none);
}

// The play button of a source row plays what Create will store: the file
// converted, reduced to 10 bits at 22,050 samples per second, with the
// Normalise setting shown. Whatever Create would refuse it refuses too.
TEST_F(sound_manager_test, the_chosen_source_plays_as_it_will_be_stored_with_or_without_normalise) {
  // A quiet 48 kHz stereo recording, 24 bits: a tone at a tenth of full scale.
  std::filesystem::create_directories(host("C:\\Sounds"));
  run("sox -n -r 48000 -c 2 -b 24 " + quoted(host("C:\\Sounds\\Quiet.wav")) + " synth 0.3 sine 500 gain -20");
  sox_wav(host("C:\\Sounds\\ULaw.wav"), {1, 2, 3, 4}, "-e u-law");
  open_manager();
  click_on(sound_buttons[b_single]);
  // No file chosen yet: the row has no play button to press.
  click_on(sound_sources[0].play_button);
  EXPECT_TRUE(headless_audio_played().empty());
  choose(0, "C:\\Sounds", "Quiet.wav");
  EXPECT_STREQ(sound_sources[0].extension, ".wav");
  auto peak = [](const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t x : v) p = std::max(p, std::abs(int(x)));
    return p;
  };
  // Heard, then made, for each setting of Normalise: the same samples.
  for (const bool normalise : {false, true}) {
    SCOPED_TRACE(normalise ? "normalised" : "as recorded");
    if ((sound_normalise != 0) != normalise) click_on(sound_buttons[9]);
    ASSERT_EQ(sound_normalise != 0, normalise);
    EXPECT_EQ(sound_buttons[9].picture, normalise ? sound_normalise_on_picture : sound_normalise_off_picture);
    const size_t before = headless_audio_played().size();
    click_on(sound_sources[0].play_button);
    ASSERT_EQ(headless_audio_played().size(), before + 1);
    const plat_audio_record heard = headless_audio_played().back();
    EXPECT_EQ(heard.rate, 22050u);
    EXPECT_EQ(heard.samples.size(), 0.3 * 22050);
    EXPECT_EQ(sound_sources[0].play_button.picture, sound_stop_picture);
    click_on(sound_sources[0].play_button);
    EXPECT_EQ(sound_sources[0].play_button.picture, sound_play_picture);

    const std::string name = normalise ? "Loud" : "Quiet";
    name_sound(name);
    create();
    ASSERT_EQ(h->page(), page_sounds) << message();
    const std::vector<uint8_t> data = stored_data((name + "~").c_str());
    std::vector<int16_t> stored;
    ASSERT_EQ(sound_decode(data.data(), uint32_t(data.size()), 0, stored), sound_decode_ok);
    EXPECT_EQ(heard.samples, stored);
    // A tenth of full scale as recorded; the loudest stored step once normalised.
    if (normalise)
      EXPECT_GE(peak(heard.samples), 32704 - 64);
    else
      EXPECT_NEAR(peak(heard.samples), 3277, 3277 * 0.02);
  }
  // A recording the page cannot convert says why, as Create would.
  choose(0, "C:\\Sounds", "ULaw.wav");
  const size_t played = headless_audio_played().size();
  click_on(sound_sources[0].play_button);
  EXPECT_EQ(message(), "Error - Format not PCM!");
  EXPECT_EQ(headless_audio_played().size(), played);
}

TEST_F(sound_manager_test, a_dropped_wav_is_chosen_as_the_source_and_other_files_are_named_what_is_taken) {
  sox_wav(host("C:\\Sounds\\Horn.wav"), {1, 2, 3, 4});
  sox_wav(host("C:\\Other\\Bell.wav"), {1, 2, 3, 4});
  auto drop = [&](const std::string& path, uint32_t count) {
    h->drop(path, count);
    h->tick(3);
  };
  // On the Main page: the Sound Manager opens in Single mode with the file.
  drop("C:\\Sounds\\Horn.wav", 1);
  ASSERT_EQ(h->page(), page_sounds);
  EXPECT_EQ(sound_mode, 1);
  EXPECT_STREQ(sound_sources[0].base_name, "Horn");
  EXPECT_STREQ(sound_folder, "C:\\Sounds");
  EXPECT_TRUE(drawn("Horn"));
  // Another folder is refused as on the Select File page.
  drop("C:\\Other\\Bell.wav", 1);
  EXPECT_EQ(message(), "Error - All soure files must be in same directory!");
  dismiss();
  EXPECT_STREQ(sound_sources[0].base_name, "Horn");
  // Neither a WAV nor a BMP file.
  drop("C:\\Sounds\\notes.txt", 1);
  EXPECT_EQ(message(), drop_kinds_message);
  dismiss();
  EXPECT_EQ(h->page(), page_sounds);
  // Several at once: the first is taken and the message says so.
  click_on(sound_buttons[b_three]);
  drop("C:\\Sounds\\Horn.wav", 3);
  EXPECT_EQ(message(), "3 files were dropped: only the first, Horn.wav, was taken.");
  dismiss();
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_sources[0].base_name, "Horn");
  EXPECT_STREQ(sound_sources[1].base_name, "");
  // A file with no name on drive C: (outside the sandbox) cannot be taken.
  drop("", 1);
  EXPECT_EQ(message(), drop_unreachable_message);
  dismiss();
  // The Select File page is never left for a drop: its caller waits.
  click_on(sound_sources[1].button);
  h->tick();
  ASSERT_EQ(h->page(), page_select_file);
  drop("C:\\Sounds\\Horn.wav", 1);
  EXPECT_EQ(h->page(), page_select_file);
  // Escape is its Cancel.
  h->key(27);
  h->tick(3);
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_sources[1].base_name, "");
}

}  // namespace

namespace {

// An OGG recording dropped on the window: chosen with its ending, heard as
// it will be stored, made into the sound Create makes of it.
TEST_F(sound_manager_test, a_dropped_ogg_is_heard_and_made_into_a_sound) {
  std::filesystem::create_directories(host("C:\\Sounds"));
  run("sox -n -r 48000 -c 2 " + quoted(host("C:\\Sounds\\Coupling Clank.ogg")) + " synth 0.4 sine 700 sine 900");
  h->drop("C:\\Sounds\\Coupling Clank.ogg", 1);
  h->tick(3);
  ASSERT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(sound_sources[0].base_name, "Coupling Clank");
  EXPECT_STREQ(sound_sources[0].extension, ".ogg");
  click_on(sound_sources[0].play_button);
  ASSERT_EQ(headless_audio_played().size(), 1u);
  const plat_audio_record heard = headless_audio_played()[0];
  EXPECT_EQ(heard.rate, 22050u);
  EXPECT_NEAR(double(heard.samples.size()), 0.4 * 22050, 1.0);
  click_on(sound_buttons[b_name]);
  h->tick();
  type("Clank\n");
  h->tick(2);
  click_on(sound_buttons[b_create]);
  h->tick();
  ASSERT_EQ(h->page(), page_sounds) << message();
  const std::vector<uint8_t> data = stored_data("Clank~");
  std::vector<int16_t> stored;
  ASSERT_EQ(sound_decode(data.data(), uint32_t(data.size()), 0, stored), sound_decode_ok);
  EXPECT_EQ(stored, heard.samples);
}

}  // namespace
