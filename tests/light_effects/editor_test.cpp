// Shaping a curve: every number typed on the numeric keyboard, the exact
// values the editor writes, the marked range and the one-level undo.
#include "light_fixture.h"

namespace {

using ints = std::vector<int>;

// Defaults are 20 start, 50 looping and 20 stop samples, so the end starts at the total, 90, with
// the index at 0.
TEST_F(light_test, a_first_visit_starts_a_new_one_channel_effect) {
  EXPECT_EQ(light_channels, 1);
  EXPECT_EQ(light_start, 20);
  EXPECT_EQ(light_looping, 50);
  EXPECT_EQ(light_stop, 20);
  EXPECT_EQ(light_index, 0);
  EXPECT_EQ(light_end, 90);
  EXPECT_STREQ(light_name, "");
  for (const char* t : {"Light Effect Manager", "Light Effect Files", "on this computer",
                        "Ligth Effect File Name", "20", "50", "0", "0%"})
    EXPECT_TRUE(drawn(t)) << t;
  // Picture 6 shows one channel; the copy test shows that two channels show picture 8.
  EXPECT_EQ(button_pool[lb_channels].picture, 6);

  // Leaving and coming back keeps the effect: only the first visit starts one.
  answer(lb_start, "30");
  // Going to the main page, ticking and reopening is a second visit, so the 30 typed for start
  // must survive it.
  current_page = page_main;
  h->tick(2);
  open_page();
  EXPECT_EQ(light_start, 30);
}

TEST_F(light_test, each_number_is_asked_with_its_title_range_and_first_value) {
  // An index and end that differ from the defaults, so any change made by a cancelled keyboard
  // would show.
  light_index = 7;
  light_end = 12;
  struct question {
    int button;
    const char* title;
    int min, max, first;
  };
  // Each keyboard's title, lowest and highest value and the value it opens with; index spans all
  // 400 samples, 0 to 399, and shift spans -399 to 399.
  const question questions[] = {
      {lb_start, "Start Samples", 1, 398, 20},       {lb_looping, "Looping Samples", 1, 398, 50},
      {lb_stop, "Stop Samples", 1, 398, 20},         {lb_index, "Index", 0, 399, 0},
      {lb_increase, "Natural Increase", 4, 398, 0},  {lb_decrease, "Natural Decrease", 4, 398, 0},
      {lb_sine, "Sine", 5, 398, 0},                  {lb_level, "Level Adjust", 0, 200, 0},
      {lb_brightness, "Brightness", 0, 100, 0},      {lb_shift, "Shift", -399, 399, 0},
      {lb_average, "Average", 2, 5, 0},
  };
  for (const question& q : questions) {
    SCOPED_TRACE(q.title);
    press(q.button);
    h->tick();
    // Stops at once if the keyboard never opened, since every check below reads its state.
    ASSERT_EQ(h->page(), page_numeric);
    EXPECT_STREQ(num_title, q.title);
    EXPECT_EQ(num_min, q.min);
    EXPECT_EQ(num_max, q.max);
    EXPECT_EQ(num_min_text, std::to_string(q.min));
    EXPECT_EQ(num_max_text, std::to_string(q.max));
    EXPECT_EQ(num_value, q.first);
    EXPECT_EQ(num_return_page, uint32_t(page_light_effects));
    // Cancelled, nothing changes.
    cancel_number();
    EXPECT_EQ(light_index, 7);
    EXPECT_EQ(light_end, 12);
  }
}

TEST_F(light_test, section_lengths_never_make_the_total_exceed_400) {
  struct step {
    int button;
    const char* value;
    bool refused;
    int start, looping, stop;
  };
  // Start, looping and stop must sum to 400 or less: from 20+50+20, start 331 makes 401 and is
  // refused, while 330 makes 400; then looping 51 or stop 21 make 401, stop 1 frees room for
  // looping 69, and 330+69+1 = 400.
  const step steps[] = {
      {lb_start, "331", true, 20, 50, 20},   {lb_start, "330", false, 330, 50, 20},
      {lb_looping, "51", true, 330, 50, 20}, {lb_stop, "21", true, 330, 50, 20},
      {lb_stop, "1", false, 330, 50, 1},     {lb_looping, "69", false, 330, 69, 1},
      {lb_start, "1", false, 1, 69, 1},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(std::string(s.value) + " on button " + std::to_string(s.button));
    // Kept so the check below shows that a length change takes no undo snapshot.
    const auto undo_before = light_undo.start;
    answer(s.button, s.value);
    if (s.refused) {
      EXPECT_EQ(dismiss(), "Invalid Value - You exceded the Total Number of Samples.");
    } else {
      EXPECT_EQ(h->page(), page_light_effects);
    }
    EXPECT_EQ(light_start, s.start);
    EXPECT_EQ(light_looping, s.looping);
    EXPECT_EQ(light_stop, s.stop);
    EXPECT_EQ(light_undo.start, undo_before);  // no snapshot for a length
  }
  // Texts are cleared first, so a "69" found afterwards comes from the fresh draw of the page.
  h->clear_texts();
  current_page = page_main;
  h->tick(2);
  open_page();
  EXPECT_TRUE(drawn("69"));
}

TEST_F(light_test, curves_fill_n_samples_from_the_index_and_stop_at_the_last_sample) {
  struct curve {
    int button;
    const char* index;
    const char* n;
    int first;
    ints values;
  };
  // Each curve writes n samples from the index and stops at sample 399: index 398 with n 4 writes
  // only 398 and 399, and index 397 with n 398 writes three.
  const curve curves[] = {
      {lb_increase, "0", "4", 0, {0, 71, 91, 97}},
      {lb_decrease, "0", "4", 0, {100, 28, 8, 2}},
      {lb_sine, "0", "5", 0, {0, 58, 95, 95, 58}},
      {lb_increase, "20", "10", 20, {0, 39, 63, 77, 86, 91, 95, 96, 98, 98}},
      {lb_sine, "100", "6", 100, {0, 50, 86, 100, 86, 49}},
      {lb_increase, "398", "4", 398, {0, 71}},
      {lb_decrease, "397", "398", 397, {100, 98, 97}},
  };
  for (const curve& c : curves) {
    SCOPED_TRACE(std::string("index ") + c.index + " n " + c.n);
    light_new();
    // Both channels are prefilled, 55 and 44, so any sample a curve should not touch stands out.
    for (int k = 0; k < light_sample_count; ++k) light_samples[0][k] = 55;
    for (int k = 0; k < light_sample_count; ++k) light_samples[1][k] = 44;
    answer(lb_index, c.index);
    answer(c.button, c.n);
    const int n = int(c.values.size());
    EXPECT_EQ(samples(0, c.first, n), c.values);
    for (int k = 0; k < light_sample_count; ++k) {
      if (k < c.first || k >= c.first + n) {
        ASSERT_EQ(light_samples[0][k], 55) << k;
      }
    }
    // The other channel, which follows channel 0 in memory, is never touched.
    EXPECT_EQ(samples(1, 0, 4), ints(4, 44));
  }
}

// Values where single and double precision part ways: the editor must give
// what the controller's own arithmetic gives.
TEST_F(light_test, curves_are_computed_in_single_precision) {
  struct spot {
    int button;
    const char* n;
    int position, value;
  };
  // Each case starts from a new effect at index 0, so position is the offset into the curve; these
  // spots are where the expected value depends on single-precision arithmetic.
  const spot spots[] = {
      {lb_increase, "281", 59, 65}, {lb_decrease, "343", 193, 6}, {lb_decrease, "381", 97, 28},
      {lb_sine, "6", 1, 50},        {lb_sine, "18", 15, 49},      {lb_sine, "18", 9, 100},
  };
  for (const spot& s : spots) {
    SCOPED_TRACE(std::string(s.n) + " at " + std::to_string(s.position));
    light_new();
    answer(s.button, s.n);
    EXPECT_EQ(light_samples[0][s.position], s.value);
  }
}

TEST_F(light_test, brightness_and_index_work_on_the_current_sample) {
  answer(lb_index, "12");
  EXPECT_EQ(light_index, 12);
  // The end, 90, already lies past index 12, so it stays where it is.
  EXPECT_EQ(light_end, 90);  // already holds 12
  answer(lb_brightness, "64");
  EXPECT_EQ(light_samples[0][12], 64);
  EXPECT_EQ(light_level_shown, 64);
  EXPECT_TRUE(drawn("64%"));

  answer(lb_index, "0");
  EXPECT_EQ(light_level_shown, 0);
  // An index at or past the end pushes the end to index+1: 150 gives 151.
  answer(lb_index, "150");
  EXPECT_EQ(light_end, 151);
  answer(lb_index, "12");
  EXPECT_EQ(light_level_shown, 64);
  EXPECT_EQ(light_end, 151);  // the end never moves back for the index

  // Index takes no snapshot: undo brings back the state the brightness found.
  press(lb_undo);
  EXPECT_EQ(light_samples[0][12], 0);
  EXPECT_EQ(light_index, 12);
  EXPECT_EQ(light_end, 90);
}

TEST_F(light_test, level_adjust_scales_the_marked_range_and_caps_at_100) {
  struct adjust {
    const char* percent;
    ints after;
  };
  // The range is 10 to 15, since the end at 16 is exclusive; results are truncated and capped:
  // 200% of 60 is 120, which becomes 100, 50% of 5 gives 2, and 33% of 60 gives 19.
  const adjust adjusts[] = {
      {"200", {100, 10, 100, 2, 100, 0}},
      {"0", {0, 0, 0, 0, 0, 0}},
      {"50", {30, 2, 25, 0, 40, 0}},
      {"33", {19, 1, 16, 0, 26, 0}},
      {"100", {60, 5, 50, 1, 80, 0}},
  };
  for (const adjust& a : adjusts) {
    SCOPED_TRACE(a.percent);
    fill(0, 9, {7, 60, 5, 50, 1, 80, 0, 9});
    light_index = 10;
    light_end = 16;
    answer(lb_level, a.percent);
    EXPECT_EQ(samples(0, 10, 6), a.after);
    EXPECT_EQ(light_samples[0][9], 7);
    EXPECT_EQ(light_samples[0][16], 9);
  }
  // An empty range changes nothing.
  light_index = light_end = 12;
  answer(lb_level, "0");
  EXPECT_EQ(samples(0, 10, 6), (ints{60, 5, 50, 1, 80, 0}));
}

TEST_F(light_test, shift_copies_the_range_and_never_writes_sample_0) {
  struct shift {
    const char* places;
    int index, end;
    std::vector<std::pair<int, int>> moved;  // position, old position it now holds
  };
  const shift shifts[] = {
      {"5", 10, 20, {{15, 10}, {19, 14}, {20, 15}, {24, 19}}},
      {"-10", 10, 20, {{1, 11}, {9, 19}}},
      {"3", 395, 400, {{398, 395}, {399, 396}}},
      {"-3", 0, 6, {{1, 4}, {2, 5}}},
      {"-399", 0, 400, {}},
  };
  for (const shift& s : shifts) {
    SCOPED_TRACE(s.places);
    uint8_t before[light_sample_count];
    // Values are built as k%100+1, so they are never 0 and neighbouring values differ, making any
    // moved sample visible.
    for (int k = 0; k < light_sample_count; ++k) before[k] = uint8_t(k % 100 + 1);
    std::memcpy(light_samples[0], before, sizeof before);
    // Channel 1's first sample is what a write past sample 399 would reach, for example a shift of
    // 3 over 395 to 399.
    light_samples[1][0] = 44;
    light_index = uint16_t(s.index);
    light_end = uint16_t(s.end);
    answer(lb_shift, s.places);
    uint8_t expected[light_sample_count];
    std::memcpy(expected, before, sizeof before);
    const int places = std::stoi(s.places);
    // Every source value is read from the untouched copy, so overlapping ranges shift as if from a
    // saved copy; with -399 over 0 to 399, only k = 0 would qualify, and it is excluded, so
    // nothing changes.
    for (int k = 0; k < light_sample_count; ++k) {
      const int from = k - places;
      const bool written = k >= 1 && from >= s.index && from < s.end;
      if (written) expected[k] = before[from];
    }
    for (auto [to, from] : s.moved) EXPECT_EQ(expected[to], before[from]) << to;
    for (int k = 0; k < light_sample_count; ++k) ASSERT_EQ(light_samples[0][k], expected[k]) << k;
    EXPECT_EQ(light_samples[1][0], 44);
  }
}

TEST_F(light_test, shift_five_and_minus_ten_over_index_10_to_19) {
  for (int k = 0; k < 30; ++k) light_samples[0][k] = uint8_t(k + 1);
  light_index = 10;
  light_end = 20;
  answer(lb_shift, "5");
  // Positions 15 to 24 take the old 11 to 20; 10 to 14 keep 11 to 15, and 25 keeps 26.
  EXPECT_EQ(samples(0, 10, 15), (ints{11, 12, 13, 14, 15, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(light_samples[0][25], 26);

  for (int k = 0; k < 30; ++k) light_samples[0][k] = uint8_t(k + 1);
  // Positions 1 to 9 take the values from 11 to 19, while position 0 keeps 1 because sample 0 is
  // never written.
  answer(lb_shift, "-10");
  EXPECT_EQ(samples(0, 0, 20),
            (ints{1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

TEST_F(light_test, average_takes_the_mean_of_the_samples_behind_each_position) {
  fill(0, 0, {10, 20, 40, 60, 80, 100, 7});
  light_index = 0;
  light_end = 5;
  answer(lb_average, "2");
  // k = 0..3 from samples that this pass has not changed; sample 4 stays.
  EXPECT_EQ(samples(0, 0, 7), (ints{30, 50, 70, 90, 80, 100, 7}));

  fill(0, 0, {0, 100, 100, 100, 1, 2, 3});
  light_index = 1;
  light_end = 4;
  answer(lb_average, "3");
  // With n 3, position 1 averages samples 2 to 4, (100+100+1)/3 = 67, and position 2 averages 3 to
  // 5, (100+1+2)/3 = 34; the last position of the range, 3, keeps 100.
  EXPECT_EQ(samples(0, 0, 7), (ints{0, 67, 34, 100, 1, 2, 3}));
}

TEST_F(light_test, average_counts_positions_past_the_last_sample_as_zero) {
  for (int k = 390; k < light_sample_count; ++k) light_samples[0][k] = 90;
  // Filled to show that positions past 399 count as zero rather than reading channel 1, which
  // follows in memory.
  for (int k = 0; k < 8; ++k) light_samples[1][k] = 100;  // next in memory
  answer(lb_index, "394");
  light_end = 400;
  answer(lb_average, "6");
  // 394 averages 395..399 and one position past the end; 398 averages 399
  // and five past the end; 399 stays.
  EXPECT_EQ(samples(0, 393, 7), (ints{90, 75, 60, 45, 30, 15, 90}));
  EXPECT_EQ(samples(1, 0, 8), ints(8, 100));
}

TEST_F(light_test, the_average_keyboard_refuses_everything_for_a_range_shorter_than_2) {
  for (int length : {0, 1}) {
    SCOPED_TRACE(length);
    light_index = 5;
    light_end = uint16_t(5 + length);
    fill(0, 5, {50, 60, 70});
    press(lb_average);
    h->tick();
    ASSERT_EQ(h->page(), page_numeric);
    // For range lengths 0 and 1, the highest value allowed lies below the lowest, 2.
    EXPECT_EQ(num_max, length);
    // The lowest average is 2, the highest the range's length: every value
    // lies below the one or above the other, and the keyboard names which.
    const struct {
      const char* value;
      const char* said;
      const char* not_said;
    } entries[] = {
        {"1", "Error - Value too low", "Error - Value too high"},
        {"2", "Error - Value too high", "Error - Value too low"},
        {"0", "Error - Value too low", "Error - Value too high"},
    };
    for (const auto& e : entries) {
      h->clear_texts();
      type(std::string(e.value) + "\r");
      EXPECT_EQ(h->page(), page_numeric) << e.value;
      EXPECT_TRUE(drawn(e.said)) << e.value;
      EXPECT_FALSE(drawn(e.not_said)) << e.value;
      // Three backspaces clear the typed entry before the next one is tried.
      for (int i = 0; i < 3; ++i) type("\b");
    }
    cancel_number();
    EXPECT_EQ(samples(0, 5, 3), (ints{50, 60, 70}));
  }
}

TEST_F(light_test, copy_fills_channel_1_and_the_switch_leaves_samples_alone) {
  fill(0, 0, {5, 6, 7});
  fill(1, 0, {1, 1, 1, 1});
  // Sample 399 is set so the check shows that copy takes the whole channel, not only its start.
  light_samples[0][399] = 99;
  press(lb_channels);
  EXPECT_EQ(light_channels, 2);
  EXPECT_EQ(button_pool[lb_channels].picture, 8);
  press(lb_copy);
  // Channel 0's fourth sample was 0, so channel 1's former 1 there is overwritten too.
  EXPECT_EQ(samples(1, 0, 4), (ints{5, 6, 7, 0}));
  EXPECT_EQ(light_samples[1][399], 99);
  press(lb_channels);
  EXPECT_EQ(light_channels, 1);
  EXPECT_EQ(button_pool[lb_channels].picture, 6);
  // Going back to one channel keeps channel 1's samples.
  EXPECT_EQ(samples(1, 0, 3), (ints{5, 6, 7}));
  // Undo goes back before the copy; the switches took no snapshot.
  press(lb_undo);
  EXPECT_EQ(samples(1, 0, 4), (ints{1, 1, 1, 1}));
  // The snapshot taken before the copy also holds the channel count, which was then 2.
  EXPECT_EQ(light_channels, 2);
}

TEST_F(light_test, undo_has_one_level_fed_only_by_edits) {
  answer(lb_brightness, "10");  // sample 0 = 10
  answer(lb_index, "1");
  answer(lb_brightness, "20");  // snapshot: sample 0 = 10, index 1
  answer(lb_start, "25");       // no snapshot
  answer(lb_index, "3");        // no snapshot
  press(lb_undo);
  EXPECT_EQ(samples(0, 0, 3), (ints{10, 0, 0}));
  EXPECT_EQ(light_index, 1);
  EXPECT_EQ(light_start, 20);
  light_samples[0][0] = 77;
  // Undo does not use up the snapshot: a second press restores the same state.
  press(lb_undo);  // the same snapshot again
  EXPECT_EQ(samples(0, 0, 3), (ints{10, 0, 0}));

  // New is undone like any edit.
  fill(0, 0, {1, 2, 3});
  press(lb_channels);
  press(lb_new);
  EXPECT_EQ(light_channels, 1);
  EXPECT_EQ(samples(0, 0, 3), (ints{0, 0, 0}));
  press(lb_undo);
  // Undoing new brings back both the samples and the two-channel setting.
  EXPECT_EQ(samples(0, 0, 3), (ints{1, 2, 3}));
  EXPECT_EQ(light_channels, 2);
}

}  // namespace
