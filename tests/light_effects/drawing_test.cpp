// What the editor draws, pixel by pixel, and what a press on its drawing
// areas and section strips does.
#include "light_fixture.h"

namespace {

using ints = std::vector<int>;

uint32_t rgb(uint16_t colour) {
  uint8_t c[3];
  gfx_expand(colour, c);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

constexpr uint32_t white = 0xFFFFFF;

class light_drawing : public light_test {
 protected:
  // Leaves the page and comes back: a full draw of the page.
  void redraw() {
    current_page = page_main;
    h->tick(2);
    open_page();
  }
  void right_click(int x, int y) {
    h->press(x, y, 1);
    h->tick();
    h->release(1);
    h->tick();
  }
  uint32_t section_colour(int i) const {
    return i >= light_start && i < light_start + light_looping ? rgb(0xF800) : rgb(0xFFE0);
  }
  // One column of a drawing area: the bar of the sample in its section's
  // colour, and none of that colour above it.
  void expect_bar(int i, int base, int v) {
    const int x = 392 + i;
    for (int y = base - v; y < base; ++y) ASSERT_EQ(h->pixel(x, y), section_colour(i)) << "x " << x << " y " << y;
    if (v < 100) {
      const uint32_t above = h->pixel(x, base - v - 1);
      ASSERT_NE(above, rgb(0xF800)) << "x " << x;
      ASSERT_NE(above, rgb(0xFFE0)) << "x " << x;
    }
  }
  void expect_no_bar(int i, int base) {
    for (int y = base - 100; y < base; ++y) {
      const uint32_t p = h->pixel(392 + i, y);
      ASSERT_TRUE(p != rgb(0xF800) && p != rgb(0xFFE0)) << "x " << 392 + i << " y " << y;
    }
  }
  // A strip of height 3: `colour_of(i)` for each column.
  template <class F>
  void expect_strip(int top, F colour_of) {
    for (int i = 0; i < light_sample_count; ++i)
      for (int y = top; y < top + 3; ++y) ASSERT_EQ(h->pixel(392 + i, y), colour_of(i)) << "x " << 392 + i << " y " << y;
  }
};

TEST_F(light_drawing, a_two_channel_effect_is_drawn_as_bars_and_strips) {
  light_channels = 2;
  light_start = 20;
  light_looping = 30;
  light_stop = 10;
  for (int k = 0; k < light_sample_count; ++k) {
    light_samples[0][k] = uint8_t(k * 7 % 101);
    light_samples[1][k] = uint8_t(k * 13 % 101);
  }
  light_index = 5;
  light_end = 25;
  light_channel = 1;
  redraw();
  const int total = 60;
  for (int i = 0; i < light_sample_count; ++i) {
    SCOPED_TRACE(i);
    if (i < total) {
      expect_bar(i, 249, light_samples[0][i]);
      expect_bar(i, 393, light_samples[1][i]);
    } else {
      expect_no_bar(i, 249);
      expect_no_bar(i, 393);
    }
  }
  auto sections = [&](int i) { return i < total ? section_colour(i) : white; };
  expect_strip(142, sections);
  expect_strip(286, sections);
  // The range strip over the current channel only.
  expect_strip(283, [](int i) { return i >= 5 && i < 25 ? rgb(0x07E0) : white; });
  expect_strip(139, [](int) { return white; });
  EXPECT_EQ(button_pool[lb_channels].picture, 8);
  for (const char* t : {"20", "30", "10", "5"}) EXPECT_TRUE(drawn(t)) << t;
}

TEST_F(light_drawing, one_channel_leaves_the_second_area_white) {
  for (int k = 0; k < light_sample_count; ++k) light_samples[1][k] = 100;
  light_samples[0][0] = 100;
  light_channels = 2;
  redraw();
  expect_bar(0, 393, 100);
  press(lb_channels);
  EXPECT_EQ(light_channels, 1);
  for (int y = b[lb_area1].y; y < b[lb_area1].y + b[lb_area1].height; ++y)
    for (int x = b[lb_area1].x; x < b[lb_area1].x + b[lb_area1].width; ++x)
      ASSERT_EQ(h->pixel(x, y), white) << x << "," << y;
  expect_bar(0, 249, 100);
  // Only the first channel's strips; the range strip sits over channel 0.
  expect_strip(139, [](int i) { return i < 90 ? rgb(0x07E0) : white; });
  expect_strip(142, [&](int i) { return i < 90 ? section_colour(i) : white; });
}

TEST_F(light_drawing, a_press_in_a_drawing_area_sets_one_sample) {
  struct stroke {
    int channels, x, y;
    bool drawn;
    int channel, i, value, end;
  };
  const stroke strokes[] = {
      {1, 392, 248, true, 0, 0, 1, 90},      {1, 392 + 50, 200, true, 0, 50, 49, 90},
      {1, 791, 149, true, 0, 399, 100, 400}, {1, 392 + 89, 150, true, 0, 89, 99, 90},
      {1, 392 + 90, 160, true, 0, 90, 89, 90},  // the end only moves when it lies below i
      {1, 392 + 91, 160, true, 0, 91, 89, 92},  {1, 392 + 10, 300, false, 0, 0, 0, 90},
      {2, 392 + 10, 300, true, 1, 10, 93, 90},  {2, 392 + 399, 293, true, 1, 399, 100, 400},
      {2, 392 + 7, 392, true, 1, 7, 1, 90},
  };
  for (const stroke& s : strokes) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
    light_new();
    light_channels = uint8_t(s.channels);
    light_channel = uint8_t(1 - s.channel);
    light_index = 3;
    h->click(s.x, s.y);
    if (!s.drawn) {
      EXPECT_EQ(light_index, 3);
      for (int k = 0; k < light_sample_count; ++k) ASSERT_EQ(light_samples[1][k], 0);
      continue;
    }
    EXPECT_EQ(light_channel, s.channel);
    EXPECT_EQ(light_index, s.i);
    EXPECT_EQ(light_samples[s.channel][s.i], s.value);
    EXPECT_EQ(light_level_shown, s.value);
    EXPECT_EQ(light_end, s.end);
    EXPECT_TRUE(drawn(std::to_string(s.value) + "%"));
    if (s.i < light_total()) expect_bar(s.i, s.channel ? 393 : 249, s.value);
    // Each stroke can be undone.
    press(lb_undo);
    EXPECT_EQ(light_samples[s.channel][s.i], 0);
    EXPECT_EQ(light_index, 3);
  }
}

TEST_F(light_drawing, a_press_on_a_section_strip_marks_the_range) {
  struct mark {
    int channels, x, y, button, index_before, end_before;
    bool taken;
    int channel, index, end;
  };
  const mark marks[] = {
      {1, 392 + 0, 140, 1, 5, 90, true, 0, 0, 0},      // right at 0 with index 5
      {1, 392 + 10, 144, 1, 15, 90, true, 0, 9, 10},   // right below the index
      {1, 392 + 30, 139, 1, 5, 90, true, 0, 5, 30},    // right after the index
      {1, 392 + 5, 142, 1, 5, 90, true, 0, 5, 5},      // right on the index
      {1, 392 + 50, 143, 0, 5, 90, true, 0, 50, 90},   // left inside the range
      {1, 392 + 89, 141, 0, 5, 70, true, 0, 89, 90},   // left past the end
      {1, 392 + 70, 141, 0, 5, 70, true, 0, 70, 70},   // left on the end
      {1, 392 + 90, 141, 0, 5, 70, false, 0, 5, 70},   // beyond the total
      {1, 392 + 10, 145, 0, 5, 70, false, 0, 5, 70},   // below the strip
      {1, 392 + 10, 138, 0, 5, 70, false, 0, 5, 70},   // above the strip
      {1, 392 + 10, 285, 0, 5, 70, false, 0, 5, 70},   // channel 1 with one channel
      {2, 392 + 10, 285, 0, 5, 70, true, 1, 10, 70},   // channel 1 with two
      {2, 392 + 60, 288, 1, 5, 70, true, 1, 5, 60},
      {2, 392 + 10, 289, 0, 5, 70, false, 0, 5, 70},
  };
  for (const mark& m : marks) {
    SCOPED_TRACE(std::to_string(m.x - 392) + "," + std::to_string(m.y) + " button " + std::to_string(m.button));
    light_new();
    light_channels = uint8_t(m.channels);
    light_channel = 0;
    light_index = uint16_t(m.index_before);
    light_end = uint16_t(m.end_before);
    light_snapshot();
    if (m.button == 1) right_click(m.x, m.y);
    else h->click(m.x, m.y);
    EXPECT_EQ(light_channel, m.channel);
    EXPECT_EQ(light_index, m.index);
    EXPECT_EQ(light_end, m.end);
    if (m.taken) {
      const int top = m.channel ? 283 : 139;
      for (int i = m.index; i < m.end; ++i) ASSERT_EQ(h->pixel(392 + i, top), rgb(0x07E0)) << i;
    }
    // A strip press takes no snapshot.
    EXPECT_EQ(light_undo.index, m.index_before);
    EXPECT_EQ(light_undo.end, m.end_before);
  }
}

// The picture a person looks at: an effect in two channels shaped by a
// sine, copied, then shifted and smoothed in the second channel.
TEST_F(light_drawing, screenshot_of_a_shaped_two_channel_effect) {
  answer(lb_start, "60");
  answer(lb_looping, "240");
  answer(lb_stop, "60");
  answer(lb_increase, "60");
  answer(lb_index, "60");
  answer(lb_sine, "240");
  answer(lb_index, "300");
  answer(lb_decrease, "60");
  press(lb_channels);
  press(lb_copy);
  h->click(392 + 40, 285);    // channel 1, range from 40
  right_click(392 + 200, 285);  // to 200
  answer(lb_shift, "30");
  answer(lb_index, "20");
  answer(lb_average, "25");
  answer_name(lb_name, "Sunset");
  const std::string path = h->screenshot("light_effect_editor");
  EXPECT_FALSE(path.empty());

  EXPECT_EQ(light_channels, 2);
  EXPECT_EQ(light_channel, 1);
  EXPECT_NE(samples(0, 0, 360), samples(1, 0, 360));
  for (int i = 0; i < 360; i += 7) {
    SCOPED_TRACE(i);
    expect_bar(i, 249, light_samples[0][i]);
    expect_bar(i, 393, light_samples[1][i]);
  }
  EXPECT_TRUE(drawn("Sunset~"));
}

}  // namespace
