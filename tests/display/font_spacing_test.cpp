// Neighbouring letters stand apart: "Click" must not read as "Olick". Each
// pair of characters is drawn with gfx_text and the two columns where the
// glyphs meet are looked at: ink on both sides, in the same row or a
// diagonal one, joins the letters.
#include <gtest/gtest.h>

#include <string>

#include "app/pages.h"
#include "display/font_metrics.h"
#include "display/gfx.h"
#include "pages/select_file.h"
#include "support/harness.h"

namespace {

int glyph_width(int font, char c) { return font_widths[font][c - font_first_char]; }

// Whether the frame column x (rows y .. y + height - 1) and column x + 1
// hold touching pixels of `ink`.
bool joined_at(int x, int y, int height, uint32_t ink) {
  for (int r = y; r < y + height; ++r) {
    if (gfx_rgb_at(x, r) != ink) continue;
    for (int d = -1; d <= 1; ++d)
      if (r + d >= y && r + d < y + height && gfx_rgb_at(x + 1, r + d) == ink) return true;
  }
  return false;
}

uint32_t rgb_of(uint16_t colour) {
  uint8_t c[3];
  gfx_expand(colour, c);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

TEST(font_spacing, no_two_neighbouring_glyphs_join_in_any_font) {
  gfx_reset();
  for (int font = 0; font < font_count; ++font) {
    const int h = font_heights[font];
    std::string joined;
    int count = 0;
    for (char a = 33; a <= 126; ++a)
      for (char b = 33; b <= 126; ++b) {
        const char pair[3] = {a, b, 0};
        draw_colour = 0xFFFF;
        gfx_fill(0, 0, 60, uint16_t(h));
        draw_colour = 0;
        gfx_text(font, 0, 0, pair, 0, 0);
        if (joined_at(glyph_width(font, a) - 1, 0, h, 0)) {
          if (++count <= 40) joined += std::string(" ") + pair;
        }
      }
    EXPECT_EQ(count, 0) << "font " << font << ":" << joined;
  }
}

// The hint of the Select File page as the user sees it, small font on the
// page's dark heading.
TEST(font_spacing, the_select_file_hint_reads_click_on_file_name) {
  harness h;
  h.tick(2);
  select_file_return_page = page_main;
  current_page = page_select_file;
  h.tick(2);
  ASSERT_EQ(h.page(), page_select_file);
  const std::string text = "Click on File Name";
  const gfx_text_record* hint = h.find_text(text);
  ASSERT_NE(hint, nullptr);
  ASSERT_EQ(hint->font, 1);
  h.screenshot("font_click_on_file_name");
  // The text is centred in its field, 430 .. 679; from where it begins,
  // each boundary between two letters.
  const int start = hint->x;
  ASSERT_EQ(start, 430 + (250 - gfx_text_width(1, text.c_str())) / 2);
  const uint32_t ink = rgb_of(hint->colour);
  int x = start;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    x += glyph_width(1, text[i]);
    EXPECT_FALSE(joined_at(x - 1, hint->y, font_heights[1], ink))
        << "'" << text[i] << "' and '" << text[i + 1] << "' touch";
  }
  // And the letters have their ink where they stand: the C is there.
  int c_ink = 0;
  for (int r = hint->y; r < hint->y + font_heights[1]; ++r)
    for (int c = start; c < start + glyph_width(1, 'C'); ++c) c_ink += gfx_rgb_at(c, r) == ink;
  EXPECT_GT(c_ink, 8);
}

}  // namespace
