// The three built-in fonts: their layout, metrics and the shape of the ink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/font_metrics.h"
#include "display/gfx.h"

namespace {

int glyph_width(int font, int ch) { return font_table[font][2 + 3 * (ch - font_first_char)]; }

bool ink(int font, int ch, int r, int c) {
  const uint8_t* f = font_table[font];
  const int i = ch - font_first_char;
  const uint32_t bit = uint32_t(r * f[2 + 3 * i] + c);
  return (f[le16(f + 3 + 3 * i) + (bit >> 3)] >> (bit & 7)) & 1;
}

// First and last row holding ink (-1, -1 when none).
std::pair<int, int> ink_rows(int font, int ch) {
  int lo = -1, hi = -1;
  for (int r = 0; r < font_heights[font]; ++r)
    for (int c = 0; c < glyph_width(font, ch); ++c)
      if (ink(font, ch, r, c)) {
        if (lo < 0) lo = r;
        hi = r;
        break;
      }
  return {lo, hi};
}

// The controller's three fonts have fixed metrics that the pages' layouts
// are made for: the heights and the widths of characters 32..126, as the
// controller draws them.
const int fixed_height[font_count] = {19, 14, 26};
const char* const fixed_widths[font_count] = {
    "4 4 8 9 9 16 12 4 5 5 6 9 4 5 4 4 9 9 9 9 9 9 9 9 9 9 6 6 9 9 9 10 16 11 12 12 12 11 10 12 12 4 9 12 10 13 "
    "12 12 11 12 12 11 10 12 11 15 11 10 9 5 4 5 9 9 5 9 10 9 10 9 5 10 10 4 4 9 4 14 10 10 10 10 6 9 5 10 9 13 "
    "9 9 9 6 4 6 12",
    "3 3 5 6 6 9 8 3 4 4 4 6 3 4 3 3 6 6 6 6 6 6 6 6 6 6 3 3 6 6 6 7 11 8 7 8 7 6 6 8 7 3 6 7 7 10 7 8 7 8 7 7 7 "
    "7 8 10 7 7 7 4 3 4 6 6 4 6 7 6 7 7 4 7 7 3 3 7 3 11 7 7 7 7 5 7 4 7 6 10 6 6 6 4 3 4 8",
    "6 7 10 12 12 18 16 5 7 7 9 13 6 7 6 6 12 12 12 12 12 12 12 12 12 12 7 7 13 13 13 13 21 15 16 16 16 15 13 17 "
    "16 5 12 16 13 17 16 17 15 17 16 15 15 16 15 21 15 15 12 7 6 7 13 12 7 12 13 12 13 12 7 13 13 5 6 12 5 19 13 "
    "13 13 13 8 12 7 13 13 19 12 11 11 9 6 9 16",
};

std::vector<int> widths_of(int font) {
  std::vector<int> v;
  std::istringstream in(fixed_widths[font]);
  for (int w; in >> w;) v.push_back(w);
  return v;
}

// The rightmost column of the frame holding ink in rows 0..height-1; -1
// when none.
int last_ink_column(int height) {
  for (int x = frame_width - 1; x >= 0; --x)
    for (int y = 0; y < height; ++y)
      if (gfx_rgb_at(x, y) != 0xFFFFFF) return x;
  return -1;
}

TEST(font, every_glyph_has_the_controllers_height_and_width) {
  for (int font = 0; font < font_count; ++font) {
    SCOPED_TRACE(font);
    const std::vector<int> widths = widths_of(font);
    ASSERT_EQ(widths.size(), size_t(font_char_count));
    const uint8_t* f = font_table[font];
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], fixed_height[font]);
    EXPECT_EQ(gfx_font_height(font), fixed_height[font]);
    // Bitmaps follow the index back to back, each ceil(w * h / 8) bytes.
    uint32_t expect_offset = font_index_size;
    for (int i = 0; i < font_char_count; ++i) {
      const char text[2] = {char(font_first_char + i), 0};
      SCOPED_TRACE(text);
      EXPECT_EQ(f[2 + 3 * i], widths[i]);
      EXPECT_EQ(le16(f + 3 + 3 * i), expect_offset);
      expect_offset += (uint32_t(widths[i]) * uint32_t(fixed_height[font]) + 7) / 8;
      // What the pages measure with, and how far drawing moves on: a bar
      // drawn after the character ends where the bar alone would end moved
      // on by the width.
      EXPECT_EQ(gfx_text_width(font, text), widths[i]);
      EXPECT_EQ(font_widths[font][i], widths[i]);
      gfx_reset();
      gfx_text(font, 0, 0, "|", 100, 0);
      const int bar_end = last_ink_column(fixed_height[font]);
      gfx_reset();
      gfx_text(font, 0, 0, (std::string(text) + "|").c_str(), 100, 0);
      EXPECT_EQ(last_ink_column(fixed_height[font]), widths[i] + bar_end);
    }
  }
  gfx_reset();
}

TEST(font, every_printable_glyph_has_ink_and_space_has_none) {
  for (int font = 0; font < font_count; ++font) {
    EXPECT_EQ(ink_rows(font, ' ').first, -1) << font;
    for (int ch = 33; ch <= 126; ++ch) EXPECT_GE(ink_rows(font, ch).first, 0) << font << " '" << char(ch) << "'";
  }
}

TEST(font, glyphs_share_a_baseline_with_descenders_below_it) {
  // Capitals span the same rows in each font; font 2 has them in rows 5..20
  // and its descenders reach row 24.
  const int cap_top[font_count] = {4, 3, 5};
  const int base[font_count] = {15, 10, 20};
  for (int font = 0; font < font_count; ++font) {
    SCOPED_TRACE(font);
    for (char ch : std::string("HEIKLMNTZ")) {
      EXPECT_EQ(ink_rows(font, ch).first, cap_top[font]) << ch;
      EXPECT_EQ(ink_rows(font, ch).second, base[font]) << ch;
    }
    for (char ch : std::string("acemnrsuvwxz")) EXPECT_EQ(ink_rows(font, ch).second, base[font]) << ch;
    for (char ch : std::string("gjpqy")) EXPECT_GT(ink_rows(font, ch).second, base[font] + 1) << ch;
  }
  for (char ch : std::string("gpqy")) EXPECT_EQ(ink_rows(2, ch).second, 24) << ch;
}

TEST(font, dots_stand_apart_from_their_stems) {
  // The dot of i and j is separated by at least one empty row, so they read
  // as i and j and not as l.
  for (int font = 0; font < font_count; ++font)
    for (int ch : {'i', 'j'}) {
      const auto rows = ink_rows(font, ch);
      bool gap = false;
      for (int r = rows.first + 1; r < rows.second && !gap; ++r) {
        bool any = false;
        for (int c = 0; c < glyph_width(font, ch); ++c) any = any || ink(font, ch, r, c);
        gap = !any;
      }
      EXPECT_TRUE(gap) << font << " " << char(ch);
    }
}

}  // namespace
