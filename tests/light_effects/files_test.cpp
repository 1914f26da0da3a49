// Light effects in the store: saving under the user mark, replacing, the
// list with its paging, deleting and opening, both file versions, and files
// whose counts do not fit what they hold.
#include "light_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;
using ints = std::vector<int>;

// Builds a version 2 light-effect file: one channel-count byte, then total, start, looping and
// stop as little-endian 16-bit values (low byte first), then the samples. For example, total 90
// gives 0x5A, 0x00. The header is always 9 bytes, so the first sample sits at byte 9.
bytes version2(int channels, int total, int start, int looping, int stop, const bytes& samples) {
  bytes d = {uint8_t(channels), uint8_t(total), uint8_t(total >> 8), uint8_t(start), uint8_t(start >> 8),
             uint8_t(looping), uint8_t(looping >> 8), uint8_t(stop), uint8_t(stop >> 8)};
  d.insert(d.end(), samples.begin(), samples.end());
  return d;
}

// Values count up from `from` and wrap modulo 101, so every value stays in 0..100. For example,
// ramp(3, 99) gives 99, 100, 0.
bytes ramp(int count, int from = 1) {
  bytes out;
  for (int k = 0; k < count; ++k) out.push_back(uint8_t((from + k) % 101));
  return out;
}

class light_files : public light_test {
 protected:
  // Finds the row on the list page now shown. An ASSERT failure here returns only from this
  // helper, so the test goes on without clicking.
  void open_row(const std::string& name) {
    const int r = row_of(name);
    ASSERT_GE(r, 0) << name << " is not listed";
    click_on(light_rows[r].open);
  }
  // Remove asks for confirmation first. Answering yes is what actually deletes the file.
  void delete_row(const std::string& name) {
    const int r = row_of(name);
    ASSERT_GE(r, 0) << name << " is not listed";
    click_on(light_rows[r].remove);
    answer_question(true);
  }
  // Boots the page again so it lists what the store holds now.
  void reopen() {
    // Leaving for the main page and ticking twice lets the manager page close. open_page then
    // enters it again, so the list is read from the store anew and the button and field records
    // are copied again.
    current_page = page_main;
    h->tick(2);
    open_page();
  }
};

TEST_F(light_files, a_new_effect_saved_as_is_99_bytes_and_survives_a_restart) {
  answer_name(lb_save_as, "Fade");
  EXPECT_STREQ(light_name, "Fade~");
  EXPECT_EQ(dismiss(), "Save Complete!");
  EXPECT_EQ(listed(), std::vector<std::string>{"Fade~"});

  // The default effect has one channel, total 90 (0x5A), start 20 (0x14), looping 50 (0x32) and
  // stop 20. That makes 9 header bytes plus 90 zero samples, which is 99 bytes.
  bytes expected = {0x01, 0x5A, 0x00, 0x14, 0x00, 0x32, 0x00, 0x14, 0x00};
  expected.resize(99, 0);
  EXPECT_EQ(stored_data("Fade~"), expected);
  const int16_t index = fs_find("Fade~");
  char field[fs_name_size];
  // Field 1 of the store entry is empty, field 2 holds the category and field 3 the version
  // string.
  fs_field(index, 1, field);
  EXPECT_STREQ(field, "");
  fs_field(index, 2, field);
  EXPECT_STREQ(field, "Light Effect");
  fs_field(index, 3, field);
  EXPECT_STREQ(field, "2.00");

  // After a restart the bytes must still be there, and the page must list and draw the name again
  // once it is opened.
  h->restart();
  h->tick(2);
  EXPECT_EQ(stored_data("Fade~"), expected);
  open_page();
  EXPECT_EQ(listed(), std::vector<std::string>{"Fade~"});
  EXPECT_TRUE(drawn("Fade~"));
}

TEST_F(light_files, two_channels_save_total_samples_of_each_in_order) {
  struct shape {
    int start, looping, stop;
  };
  // The totals are 9, 400, 257 and 400. The loop saves under the same name each time, so every
  // round replaces the file written by the one before.
  for (const shape& s : {shape{3, 4, 2}, shape{300, 50, 50}, shape{1, 255, 1}, shape{1, 398, 1}}) {
    const int total = s.start + s.looping + s.stop;
    SCOPED_TRACE(total);
    light_start = uint16_t(s.start);
    light_looping = uint16_t(s.looping);
    light_stop = uint16_t(s.stop);
    light_channels = 2;
    const bytes c0 = ramp(light_sample_count, 1);
    const bytes c1 = ramp(light_sample_count, 50);
    std::memcpy(light_samples[0], c0.data(), light_sample_count);
    std::memcpy(light_samples[1], c1.data(), light_sample_count);
    answer_name(lb_save_as, "Both");
    EXPECT_EQ(dismiss(), "Save Complete!");
    // Channel 0's first `total` samples are followed by channel 1's first `total` samples. The
    // channels are stored one after the other, not interleaved, and samples beyond the total are
    // not written.
    bytes samples(c0.begin(), c0.begin() + total);
    samples.insert(samples.end(), c1.begin(), c1.begin() + total);
    EXPECT_EQ(stored_data("Both~"), version2(2, total, s.start, s.looping, s.stop, samples));
    EXPECT_EQ(stored_copies("Both~"), 1);
  }
}

TEST_F(light_files, save_as_over_an_existing_user_effect_replaces_it) {
  store("Other~", "Light Effect", "2.00", version2(1, 3, 1, 1, 1, {9, 9, 9}));
  answer_name(lb_save_as, "Dawn");
  dismiss();
  const bytes first = stored_data("Dawn~");
  answer(lb_brightness, "42");
  answer_name(lb_save_as, "Dawn");
  EXPECT_EQ(dismiss(), "Save Complete!");
  EXPECT_EQ(stored_copies("Dawn~"), 1);
  bytes second = first;
  // The brightness answer changed sample 0 of channel 0 (the index is still 0), which is byte 9 of
  // the file. Nothing else differs from the first save.
  second[9] = 42;
  EXPECT_EQ(stored_data("Dawn~"), second);
  // The file saved before it is untouched, and both are listed once.
  EXPECT_EQ(stored_data("Other~"), version2(1, 3, 1, 1, 1, {9, 9, 9}));
  // Listing follows store order: Other~ was stored first. The replaced Dawn~ appears only once.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Other~", "Dawn~"}));
}

// Names are shared by every file of the store: Save As "Tone" while a sound
// "Tone~" exists (and Save of a name that has since become a picture's)
// replaces nothing, names the other file's kind and keeps the effect's name.
TEST_F(light_files, saving_refuses_the_name_of_another_kind_of_file) {
  const bytes sound = {1, 9, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4, 5};
  store("Tone~", "Sound", "2.00", sound);
  answer_name(lb_save_as, "Dawn");
  EXPECT_EQ(dismiss(), "Save Complete!");
  // The file count is captured so the check after the refusal proves that no file was added.
  const uint16_t files = fs_header.file_count;
  answer_name(lb_save_as, "Tone");
  EXPECT_EQ(dismiss(), "Select a different file name - a Sound file has that name");
  EXPECT_EQ(stored_data("Tone~"), sound);
  EXPECT_EQ(stored_copies("Tone~"), 1);
  EXPECT_STREQ(light_name, "Dawn~");
  EXPECT_EQ(fs_header.file_count, files);

  store("Yard~", "Picture", "1.00", {240, 0, 90, 0});
  // Setting the name directly stands in for an effect whose name now belongs to a picture. Save,
  // not Save As, is then pressed.
  std::strcpy(light_name, "Yard~");
  press(lb_save);
  EXPECT_EQ(dismiss(), "Select a different file name - a Picture file has that name");
  EXPECT_EQ(stored_data("Yard~"), (bytes{240, 0, 90, 0}));
  // Another light effect of that name is still replaced.
  answer_name(lb_save_as, "Dawn");
  EXPECT_EQ(dismiss(), "Save Complete!");
  EXPECT_EQ(stored_copies("Dawn~"), 1);
}

TEST_F(light_files, save_keeps_to_names_with_the_user_mark) {
  // "Sunrise" has no user mark, so the editor may open it but Save must not overwrite it.
  store("Sunrise", "Light Effect", "2.00", version2(1, 3, 1, 1, 1, {10, 20, 30}));
  reopen();
  struct attempt {
    const char* name;
    const char* message;
  };
  // There are three cases: an empty name goes to the keyboard, an unmarked name is refused with a
  // hint, and a marked name saves.
  for (const attempt& a : {attempt{"", nullptr}, attempt{"Sunrise", "Please use Save As!"},
                           attempt{"Mine~", "Save Complete!"}}) {
    SCOPED_TRACE(a.name);
    // Only the named attempts open Sunrise. The empty-name case keeps whatever the editor already
    // holds.
    if (*a.name) {
      open_row("Sunrise");  // the maker's effect in the editor
      EXPECT_STREQ(light_name, "Sunrise");
    }
    std::strcpy(light_name, a.name);
    // Sample 0 is set to 77 so that the file saved as Mine~ can be told apart from Sunrise: {77,
    // 20, 30} rather than {10, 20, 30}.
    light_samples[0][0] = 77;
    press(lb_save);
    if (!a.message) {
      // No name at all: Save asks for one on the keyboard, as Save As does.
      h->tick();
      EXPECT_EQ(h->page(), page_keyboard);
      EXPECT_STREQ(kb_title, "Save As");
      // Key 27 is Escape in ASCII. It leaves the keyboard without a name, and the page comes back
      // after three ticks.
      h->key(27);
      h->tick(3);
      EXPECT_EQ(h->page(), page_light_effects);
    } else {
      EXPECT_EQ(dismiss(), a.message);
    }
    // In every case, Sunrise's stored bytes stay as they were.
    EXPECT_EQ(stored_data("Sunrise"), version2(1, 3, 1, 1, 1, {10, 20, 30}));
  }
  EXPECT_EQ(stored_data("Mine~"), version2(1, 3, 1, 1, 1, {77, 20, 30}));
  // The empty-name attempt must not have created a file with an empty name.
  EXPECT_EQ(fs_find(""), -1);
}

TEST_F(light_files, a_typed_name_gets_the_mark_and_must_be_new) {
  // The Name button only renames the effect in the editor: the mark is added, but nothing is
  // written until Save.
  answer_name(lb_name, "Dawn");
  EXPECT_EQ(h->page(), page_light_effects);
  EXPECT_STREQ(light_name, "Dawn~");
  EXPECT_TRUE(drawn("Dawn~"));
  EXPECT_EQ(fs_find("Dawn~"), -1);  // nothing saved yet
  press(lb_save);
  EXPECT_EQ(dismiss(), "Save Complete!");
  EXPECT_EQ(listed(), std::vector<std::string>{"Dawn~"});

  answer_name(lb_name, "Dusk");
  // Dawn~ is already stored, so the rename is refused and the name stays Dusk~, the last one
  // accepted.
  answer_name(lb_name, "Dawn");
  EXPECT_EQ(dismiss(), "Select a different file name - Name already in use");
  EXPECT_STREQ(light_name, "Dusk~");
  // A cancelled keyboard changes nothing.
  press(lb_name);
  h->tick();
  click_on(button_pool[1]);
  h->tick(2);
  EXPECT_EQ(h->page(), page_light_effects);
  EXPECT_STREQ(light_name, "Dusk~");
}

// A store without room for the new file must not cost the user the copy
// that is already stored.
TEST_F(light_files, a_save_without_room_keeps_the_stored_effect) {
  answer(lb_brightness, "33");
  answer_name(lb_save_as, "Keep");
  dismiss();
  const bytes kept = stored_data("Keep~");
  // 99 bytes is the one-channel default: 9 header bytes plus 90 samples.
  ASSERT_EQ(kept.size(), 99u);
  answer(lb_brightness, "66");

  const uint16_t free_blocks = fs_header.free_blocks;
  // With no free blocks the store counts as full. The saved value is put back further down.
  fs_header.free_blocks = 0;  // the store is full
  press(lb_save);
  EXPECT_EQ(dismiss(), "ERROR - The store has no room for this light effect. It was not saved.");
  EXPECT_TRUE(h->messages().empty());  // the message fits the Information page
  EXPECT_EQ(stored_data("Keep~"), kept);
  EXPECT_EQ(stored_copies("Keep~"), 1);
  EXPECT_EQ(listed(), std::vector<std::string>{"Keep~"});

  answer_name(lb_save_as, "Keep");
  EXPECT_EQ(dismiss(), "ERROR - The store has no room for this light effect. It was not saved.");
  EXPECT_EQ(stored_data("Keep~"), kept);

  // Save As a new name, refused: the effect keeps the name it had, and the
  // name field goes on showing that one, not a name nothing is stored under.
  answer_name(lb_save_as, "Other");
  // Old drawing is cleared so find_text sees only what is drawn after the refusal.
  h->clear_texts();
  EXPECT_EQ(dismiss(), "ERROR - The store has no room for this light effect. It was not saved.");
  h->tick();
  EXPECT_STREQ(light_name, "Keep~");
  EXPECT_EQ(h->find_text("Other~"), nullptr);
  EXPECT_NE(h->find_text("Keep~"), nullptr);
  EXPECT_EQ(fs_find("Other~"), -1);

  // With room again the same save goes through and leaves one copy.
  fs_header.free_blocks = free_blocks;
  press(lb_save);
  EXPECT_EQ(dismiss(), "Save Complete!");
  EXPECT_EQ(stored_copies("Keep~"), 1);
  // Byte 9 is sample 0, which now holds the second brightness answer, 66.
  EXPECT_EQ(stored_data("Keep~")[9], 66);
  // Replacing the file with one of the same size must leave the free count where it started.
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
}

TEST_F(light_files, the_list_shows_light_effects_only_seventeen_to_a_page) {
  // A picture and a sound sit around the 18 effects. The list and its count must skip both.
  store("Picture", "Picture", "1.00", {1, 2, 3});
  for (int k = 0; k < 18; ++k) {
    const std::string name = "Effect " + std::to_string(k);
    store(name.c_str(), "Light Effect", "2.00", version2(1, 3, 1, 1, 1, {1, 2, 3}));
  }
  store("Hum", "Sound", "2.00", {1});
  h->clear_texts();
  reopen();
  EXPECT_EQ(light_effect_count, 18);
  std::vector<std::string> first;
  for (int k = 0; k < 17; ++k) first.push_back("Effect " + std::to_string(k));
  EXPECT_EQ(listed(), first);
  // Row r is drawn at x 19 and y 112 + 21·r, so row 0 is at 112 and row 16 at 448.
  for (int r = 0; r < light_list_rows; ++r) {
    const gfx_text_record* t = h->find_text(first[r]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 19);
    EXPECT_EQ(t->y, 112 + 21 * r);
    EXPECT_EQ(t->font, 0);
    EXPECT_EQ(t->colour, 0);
  }
  // The button's pixels are captured so that shown and hidden states can be compared by how they
  // look rather than by a flag.
  auto region = [&](const button_rec& r) {
    std::vector<uint32_t> px;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) px.push_back(h->pixel(x, y));
    return px;
  };
  // On the first of two pages, Next is drawn and Previous is not. These captures are the reference
  // for the comparisons below.
  const auto next_shown = region(b[lb_next]);
  const auto previous_hidden = region(b[lb_previous]);

  press(lb_previous);  // nothing before the first page
  EXPECT_EQ(light_list_page, 0);
  press(lb_next);
  EXPECT_EQ(light_list_page, 1);
  EXPECT_EQ(listed(), std::vector<std::string>{"Effect 17"});
  // On the last page both buttons swap their looks, so both captures differ.
  EXPECT_NE(region(b[lb_next]), next_shown);
  EXPECT_NE(region(b[lb_previous]), previous_hidden);
  press(lb_next);  // nothing after the last page
  EXPECT_EQ(light_list_page, 1);
  press(lb_previous);
  EXPECT_EQ(light_list_page, 0);
  EXPECT_EQ(listed(), first);
  EXPECT_EQ(region(b[lb_next]), next_shown);
  EXPECT_EQ(region(b[lb_previous]), previous_hidden);

  // A deletion brings the eighteenth effect onto the first page and takes
  // the next-page button away.
  delete_row("Effect 3");
  EXPECT_EQ(fs_find("Effect 3"), -1);
  EXPECT_EQ(light_effect_count, 17);
  EXPECT_EQ(listed().back(), "Effect 17");
  EXPECT_NE(region(b[lb_next]), next_shown);
  // After the deletion 17 effects fill exactly one page, so Next moves nowhere.
  press(lb_next);
  EXPECT_EQ(light_list_page, 0);
  // Deleting an effect leaves the other kinds of file in the store.
  EXPECT_GE(fs_find("Picture"), 0);
  EXPECT_GE(fs_find("Hum"), 0);
}

TEST_F(light_files, undo_after_opening_brings_back_the_effect_that_was_open) {
  // Blink~ has two channels, total 4 with start 1, looping 2 and stop 1. Channel 0 holds 100, 0,
  // 100, 0 and channel 1 holds 5, 6, 7, 8.
  store("Blink~", "Light Effect", "2.00", version2(2, 4, 1, 2, 1, {100, 0, 100, 0, 5, 6, 7, 8}));
  reopen();
  // These edits (brightness 25 at index 0, index 6, and 1, 2 on channel 1) are the state that Undo
  // must bring back after the open.
  answer(lb_brightness, "25");
  answer(lb_index, "6");
  fill(1, 0, {1, 2});
  open_row("Blink~");
  EXPECT_STREQ(light_name, "Blink~");
  EXPECT_EQ(light_channels, 2);
  EXPECT_EQ(light_start, 1);
  EXPECT_EQ(light_looping, 2);
  EXPECT_EQ(light_stop, 1);
  EXPECT_EQ(light_end, 4);
  // Opening resets the index to 0, and the end equals the file's total, 4.
  EXPECT_EQ(light_index, 0);
  EXPECT_EQ(samples(0, 0, 4), (ints{100, 0, 100, 0}));
  EXPECT_EQ(samples(1, 0, 4), (ints{5, 6, 7, 8}));
  EXPECT_TRUE(drawn("Blink~"));

  // Undo restores the whole editor as it was before the open: one channel, the default 20/50/20
  // sections with end 90, index 6 and both channels' samples.
  press(lb_undo);
  EXPECT_EQ(light_channels, 1);
  EXPECT_EQ(light_start, 20);
  EXPECT_EQ(light_looping, 50);
  EXPECT_EQ(light_stop, 20);
  EXPECT_EQ(light_end, 90);
  EXPECT_EQ(light_index, 6);
  EXPECT_EQ(samples(0, 0, 4), (ints{25, 0, 0, 0}));
  EXPECT_EQ(samples(1, 0, 4), (ints{1, 2, 0, 0}));
}

TEST_F(light_files, a_version_1_file_opens_with_a_dark_sample_at_each_end) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    // A version 1 file has a channel byte, a 16-bit sample count (here 30) and then each channel's
    // samples.
    bytes data = {uint8_t(channels), 30, 0};
    const bytes c0 = ramp(30, 11);
    const bytes c1 = ramp(30, 61);
    data.insert(data.end(), c0.begin(), c0.end());
    if (channels == 2) data.insert(data.end(), c1.begin(), c1.end());
    const std::string name = "Old " + std::to_string(channels);
    store(name.c_str(), "Light Effect", "1.00", data);
    reopen();
    // Every sample is preset to 77 so that any slot the load writes, or fails to write, shows up.
    for (auto& channel : light_samples)
      for (auto& s : channel) s = 77;
    // Starting from the other channel count proves that the load sets it.
    light_channels = 3 - channels;
    open_row(name);
    EXPECT_EQ(light_channels, channels);
    EXPECT_EQ(light_start, 1);
    EXPECT_EQ(light_looping, 30);
    EXPECT_EQ(light_stop, 1);
    // The end is 1 + 30 + 1 = 32: one dark start sample, the 30 stored ones, then one dark stop
    // sample.
    EXPECT_EQ(light_end, 32);
    ints expected0 = {0};
    ints expected1 = {0};
    for (int k = 0; k < 30; ++k) {
      expected0.push_back(c0[k]);
      expected1.push_back(c1[k]);
    }
    expected0.push_back(0);
    expected1.push_back(0);
    EXPECT_EQ(samples(0, 0, 32), expected0);
    // Slot 32 is still 77, so nothing is written past the end.
    EXPECT_EQ(light_samples[0][32], 77);
    if (channels == 2) {
      EXPECT_EQ(samples(1, 0, 32), expected1);
    } else {
      // A one-channel file leaves channel 1 untouched.
      EXPECT_EQ(light_samples[1][0], 77);
    }
  }
}

// Counts that promise more than a file holds: only the file's own bytes are
// read, and the samples it lacks are dark.
TEST_F(light_files, a_file_is_read_only_within_its_own_length) {
  struct damaged {
    const char* what;
    const char* version;
    bytes data;
    int channels, start, looping, stop, end;
    ints channel0;  // from sample 0
    ints channel1;
  };
  // For example, "total above 400" clips to the 300/50/50 sections, so the end is 400. "Negative
  // total" (0xFFFF) gives end 0 and loads no samples. "Sections beyond 400" keep the total 5 as
  // start only. In "version 1 count above 398", 0xFFFF becomes 398, end 400, and the single sample
  // byte is the only bright one.
  const damaged files[] = {
      {"total beyond the data", "2.00", version2(1, 90, 20, 50, 20, {5, 6, 7}), 1, 20, 50, 20, 90,
       {5, 6, 7, 0, 0, 0}, {77, 77}},
      {"total above 400", "2.00", version2(1, 1000, 300, 50, 50, ramp(450)), 1, 300, 50, 50, 400,
       {1, 2, 3}, {77}},
      {"negative total", "2.00", version2(1, 0xFFFF, 1, 1, 1, {9, 9, 9}), 1, 1, 1, 1, 0, {77, 77}, {77}},
      {"second channel missing", "2.00", version2(2, 3, 1, 1, 1, {4, 5, 6}), 2, 1, 1, 1, 3, {4, 5, 6, 77},
       {0, 0, 0, 77}},
      {"sections beyond 400", "2.00", version2(1, 5, 300, 300, 300, {1, 2, 3, 4, 5}), 1, 5, 0, 0, 5,
       {1, 2, 3, 4, 5, 77}, {77}},
      {"no data at all", "2.00", {}, 1, 0, 0, 0, 0, {77}, {77}},
      {"version 1 count beyond the data", "1.00", {1, 200, 0, 8, 9}, 1, 1, 200, 1, 202, {0, 8, 9, 0, 0},
       {77}},
      {"version 1 count above 398", "1.00", {2, 0xFF, 0xFF, 8}, 2, 1, 398, 1, 400, {0, 8, 0}, {0, 0, 0}},
  };
  for (const damaged& d : files) {
    SCOPED_TRACE(d.what);
    // Each deletion is followed by fs_run before the next write to the store.
    fs_run();
    int16_t old = fs_find("Damaged");
    if (old >= 0) {
      fs_delete(old);
      fs_run();
    }
    store("Damaged", "Light Effect", d.version, d.data);
    // The file behind it holds bright samples a careless reader would take.
    old = fs_find("Behind");
    if (old >= 0) {
      fs_delete(old);
      fs_run();
    }
    // A 4096-byte file of 100s is stored next, so a read past Damaged's own bytes would pick up
    // 100s instead of dark samples.
    store("Behind", "Light Effect", "2.00", bytes(4096, 100));
    for (auto& channel : light_samples)
      for (auto& s : channel) s = 77;
    light_channels = 1;
    // The test calls light_load directly with the store index, bypassing the list rows.
    ASSERT_EQ(light_load(fs_find("Damaged")), light_loaded);
    EXPECT_EQ(light_channels, d.channels);
    EXPECT_EQ(light_start, d.start);
    EXPECT_EQ(light_looping, d.looping);
    EXPECT_EQ(light_stop, d.stop);
    EXPECT_EQ(light_end, d.end);
    EXPECT_EQ(samples(0, 0, int(d.channel0.size())), d.channel0);
    EXPECT_EQ(samples(1, 0, int(d.channel1.size())), d.channel1);
    const int total = light_start + light_looping + light_stop;
    EXPECT_LE(total, light_sample_count);
    for (int k = 0; k < total; ++k) ASSERT_LE(light_samples[0][k], 100) << k;

    // What was opened saves as a consistent file.
    std::strcpy(light_name, "Resaved~");
    // Whatever was loaded must save as 9 header bytes plus channels × total samples, with the
    // header total equal to start + looping + stop.
    ASSERT_EQ(light_save(), fs_ok);
    const bytes saved = stored_data("Resaved~");
    ASSERT_EQ(saved.size(), size_t(9 + d.channels * total));
    EXPECT_EQ(saved[1] | (saved[2] << 8), total);
  }
}

TEST_F(light_files, other_categories_and_unknown_versions_load_nothing) {
  store("Hum", "Sound", "2.00", version2(2, 3, 1, 1, 1, {1, 2, 3, 4, 5, 6}));
  // Future~ is a light effect of version 3.00. It is listed, but it cannot be read.
  store("Future~", "Light Effect", "3.00", version2(2, 3, 1, 1, 1, {1, 2, 3, 4, 5, 6}));
  reopen();
  light_samples[0][0] = 40;
  answer(lb_index, "7");
  light_channel = 1;
  light_level_shown = 9;

  // Both a file of another category and index -1 return light_not_an_effect and leave the editor's
  // index, channel and shown level as they were.
  EXPECT_EQ(light_load(fs_find("Hum")), light_not_an_effect);
  EXPECT_EQ(light_index, 7);
  EXPECT_EQ(light_channel, 1);
  EXPECT_EQ(light_level_shown, 9);
  EXPECT_EQ(light_load(-1), light_not_an_effect);
  EXPECT_EQ(light_index, 7);

  EXPECT_EQ(listed(), std::vector<std::string>{"Future~"});
  // Opening a row of an unknown version takes its name, resets the index, channel and level, and
  // keeps the one-channel, end 90 shape. Sample 0 still being 40 shows that no samples were
  // loaded.
  open_row("Future~");
  EXPECT_STREQ(light_name, "Future~");
  EXPECT_EQ(light_index, 0);
  EXPECT_EQ(light_channel, 0);
  EXPECT_EQ(light_level_shown, 0);
  EXPECT_EQ(light_channels, 1);
  EXPECT_EQ(light_end, 90);
  EXPECT_EQ(light_samples[0][0], 40);
}

}  // namespace

namespace {

TEST_F(light_files, new_forgets_the_opened_name_so_save_asks_for_one_instead_of_replacing_it) {
  answer_name(lb_save_as, "Dawn");
  EXPECT_EQ(dismiss(), "Save Complete!");
  const std::vector<uint8_t> stored = stored_data("Dawn~");
  ASSERT_FALSE(stored.empty());
  // New clears the name, so the following Save has nothing to replace and asks for a name instead.
  press(lb_new);
  EXPECT_STREQ(light_name, "");
  press(lb_save);
  h->tick();
  // Save asks for a name on the keyboard, as Save As does; the stored
  // effect is left as it was.
  EXPECT_EQ(h->page(), page_keyboard);
  EXPECT_STREQ(kb_title, "Save As");
  EXPECT_EQ(stored_data("Dawn~"), stored);
}

}  // namespace
