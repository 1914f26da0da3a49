// The three built-in fonts: their layout, metrics and the shape of the ink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

TEST(font, layout_widths_and_height_match_the_metric_table) {
  for (int font = 0; font < font_count; ++font) {
    const uint8_t* f = font_table[font];
    SCOPED_TRACE(font);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], font_heights[font]);
    EXPECT_EQ(gfx_font_height(font), font_heights[font]);
    // Bitmaps follow the index back to back, each ceil(w * h / 8) bytes.
    uint32_t expect_offset = font_index_size;
    for (int i = 0; i < font_char_count; ++i) {
      EXPECT_EQ(f[2 + 3 * i], font_widths[font][i]) << "char " << i + 32;
      EXPECT_EQ(le16(f + 3 + 3 * i), expect_offset) << "char " << i + 32;
      expect_offset += (uint32_t(f[2 + 3 * i]) * f[1] + 7) / 8;
    }
  }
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
