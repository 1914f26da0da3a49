// The frame, colour words, dirty rectangle, fills and text placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/font_metrics.h"
#include "display/gfx.h"

namespace {

// Each test starts from a reset frame with the text log off. Teardown does the same, so a test
// that turns logging on or leaves the frame dirty does not carry that into the next test.
class gfx_test : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx_reset();
    gfx_text_log_on = false;
  }
  void TearDown() override {
    gfx_text_log_on = false;
    gfx_reset();
  }
};

// Copies every byte of frame_pixels (sizeof covers all three dimensions), so the whole frame can
// be compared before and after a call with ==.
std::vector<uint8_t> frame_copy() {
  const uint8_t* p = &frame_pixels[0][0][0];
  return std::vector<uint8_t>(p, p + sizeof frame_pixels);
}

// Ink of glyph `ch` read straight from the font bytes.
bool font_bit(int font, char ch, int r, int c) {
  // A glyph's index entry is three bytes from byte 2: its width, then the little-endian 16-bit
  // offset of its bitmap.
  const uint8_t* f = font_table[font];
  const int i = ch - font_first_char;
  const int w = f[2 + 3 * i];
  // Bits run row by row, width bits per row, lowest bit of each byte first. For width 9, row 1,
  // column 2 this gives bit 11, which is byte offset+1, bit 3.
  const uint32_t bit = uint32_t(r * w + c);
  return (f[le16(f + 3 + 3 * i) + (bit >> 3)] >> (bit & 7)) & 1;
}

// Leftmost and rightmost non-white column of the frame (-1 when blank).
std::pair<int, int> ink_columns() {
  // Columns are scanned left to right and each column stops at its first non-white pixel. lo is
  // set once; hi moves to every later inked column.
  int lo = -1, hi = -1;
  for (int x = 0; x < frame_width; ++x)
    for (int y = 0; y < frame_height; ++y)
      if (gfx_rgb_at(x, y) != 0xFFFFFF) {
        if (lo < 0) lo = x;
        hi = x;
        break;
      }
  return {lo, hi};
}

// Both paths must agree for each word: gfx_pixel read back through gfx_rgb_at, and gfx_expand. The
// table shows red 15 giving 0x78 and red 16 giving 0x87: each channel is shifted up and a low fill
// is added only when its top bit is set.
TEST_F(gfx_test, colour_words_expand_to_eight_bits_per_channel) {
  struct row {
    uint16_t word;
    uint32_t rgb;
  };
  const row rows[] = {
      {0xF800, 0x0000FF},  // blue sits in the high bits
      {0x001F, 0xFF0000},  // red in the low bits
      {0x07E0, 0x00FF00},
      {0xFFFF, 0xFFFFFF},
      {0x0000, 0x000000},
      {0x000F, 0x780000},  // red 15: top bit clear, no +7
      {0x0010, 0x870000},  // red 16: 128 + 7
      {0x7800, 0x000078},  // blue 15
      {0x8000, 0x000087},  // blue 16
      {0x0200, 0x004300},  // green 16: 64 + 3
      {0x0400, 0x008000},  // green 32: 128, the +3 follows bit value 16
      {0x01E0, 0x003C00},  // green 15
  };
  for (const row& r : rows) {
    draw_colour = r.word;
    gfx_pixel(5, 7);
    EXPECT_EQ(gfx_rgb_at(5, 7), r.rgb) << std::hex << r.word;
    uint8_t rgb[3];
    gfx_expand(r.word, rgb);
    // rgb[0] goes in the high byte so the result reads like the table's 0xRRGGBB values.
    EXPECT_EQ((uint32_t(rgb[0]) << 16) | (rgb[1] << 8) | rgb[2], r.rgb) << std::hex << r.word;
  }
}

TEST_F(gfx_test, frame_starts_white_and_clear_resets_it) {
  EXPECT_EQ(gfx_rgb_at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(799, 599), 0xFFFFFFu);
  draw_colour = 0;
  gfx_fill(0, 0, 800, 600);
  // A fill marks the frame dirty; gfx_clear both whitens it and clears the flag.
  EXPECT_TRUE(frame_dirty);
  EXPECT_EQ(gfx_rgb_at(400, 300), 0u);
  gfx_clear();
  EXPECT_FALSE(frame_dirty);
  EXPECT_EQ(gfx_rgb_at(400, 300), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(799, 599), 0xFFFFFFu);
}

TEST_F(gfx_test, dirty_rectangle_starts_limited_and_widens) {
  // The first pixel opens a two-by-two box at (x-1, y-1), moved inside the frame. (0,0) gives
  // 0,0..2,2, and (800,10) below gives 798,9..800,11.
  gfx_pixel(0, 0);
  EXPECT_TRUE(frame_dirty);
  EXPECT_EQ(dirty_rect.left, 0);
  EXPECT_EQ(dirty_rect.top, 0);
  EXPECT_EQ(dirty_rect.right, 2);
  EXPECT_EQ(dirty_rect.bottom, 2);
  // Later pixels only widen the box, to x+1 and y+1: (100,50) gives right 101 and bottom 51.
  gfx_pixel(100, 50);
  EXPECT_EQ(dirty_rect.right, 101);
  EXPECT_EQ(dirty_rect.bottom, 51);
  gfx_pixel(50, 20);  // inside: no change
  EXPECT_EQ(dirty_rect.left, 0);
  EXPECT_EQ(dirty_rect.right, 101);

  // A pixel off the right edge changes nothing in the frame but still widens
  // the rectangle.
  const std::vector<uint8_t> before = frame_copy();
  // Red would show up in frame_copy if the off-frame pixel landed anywhere in the frame.
  draw_colour = 0x001F;
  gfx_pixel(800, 10);
  EXPECT_EQ(frame_copy(), before);
  EXPECT_EQ(dirty_rect.right, 801);
  EXPECT_EQ(dirty_rect.bottom, 51);
}

TEST_F(gfx_test, first_pixel_off_the_frame_starts_a_limited_rectangle) {
  const std::vector<uint8_t> before = frame_copy();
  gfx_pixel(800, 10);
  EXPECT_EQ(frame_copy(), before);
  EXPECT_TRUE(frame_dirty);
  EXPECT_EQ(dirty_rect.left, 798);
  EXPECT_EQ(dirty_rect.top, 9);
  EXPECT_EQ(dirty_rect.right, 800);
  EXPECT_EQ(dirty_rect.bottom, 11);
  // Clearing only the flag makes the next pixel open a fresh box instead of widening the old one.
  // (900,700) is pushed into the frame's last two-by-two corner.
  frame_dirty = false;
  gfx_pixel(900, 700);
  EXPECT_EQ(dirty_rect.left, 798);
  EXPECT_EQ(dirty_rect.top, 598);
  EXPECT_EQ(dirty_rect.right, 800);
  EXPECT_EQ(dirty_rect.bottom, 600);
}

TEST_F(gfx_test, fill_wraps_at_sixteen_bits_and_skips_what_is_outside) {
  draw_colour = 0;
  gfx_fill(65535, 65535, 3, 2);  // columns 65535, 0, 1; rows 65535, 0
  // Coordinates are 16-bit, so 65535 + 1 wraps to 0. Only (0,0) and (1,0) of the six cells lie
  // inside the frame.
  EXPECT_EQ(gfx_rgb_at(0, 0), 0u);
  EXPECT_EQ(gfx_rgb_at(1, 0), 0u);
  EXPECT_EQ(gfx_rgb_at(2, 0), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(0, 1), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(799, 599), 0xFFFFFFu);

  gfx_reset();
  gfx_fill(797, 598, 10, 10);  // 3 x 2 pixels inside
  int inked = 0;
  for (int y = 590; y < 600; ++y)
    for (int x = 790; x < 800; ++x) inked += gfx_rgb_at(x, y) == 0;
  // Columns 797..799 times rows 598..599 gives 6 pixels.
  EXPECT_EQ(inked, 6);
  EXPECT_EQ(gfx_rgb_at(0, 0), 0xFFFFFFu);  // nothing wrapped round

  gfx_reset();
  // A zero width or height draws nothing and leaves the frame clean.
  gfx_fill(10, 10, 0, 5);
  gfx_fill(10, 10, 5, 0);
  EXPECT_FALSE(frame_dirty);
}

TEST_F(gfx_test, text_is_drawn_glyph_by_glyph_from_the_font_bits) {
  draw_colour = 0x001F;
  // The word 0x001F expands to 0xFF0000. B's columns start straight after A's width, with no gap
  // between glyphs.
  gfx_text(0, 50, 40, "AB", 0, 0);
  const int wa = font_widths[0]['A' - 32];
  const int h = font_heights[0];
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < wa + font_widths[0]['B' - 32]; ++c) {
      const bool ink = c < wa ? font_bit(0, 'A', r, c) : font_bit(0, 'B', r, c - wa);
      EXPECT_EQ(gfx_rgb_at(50 + c, 40 + r), ink ? 0xFF0000u : 0xFFFFFFu) << r << "," << c;
    }
  // 23 is A's width plus B's width in font 0.
  EXPECT_EQ(gfx_text_width(0, "AB"), 23);
}

TEST_F(gfx_test, text_sets_the_same_pixels_and_dirty_state_as_pixel_calls) {
  struct at {
    uint16_t x, y;
    bool clean;
  };
  // The places cover the corner, the bottom edge where descenders run off the frame, and the right
  // edge, each both on a clean frame and on an already dirty one. That checks both the first-box
  // rule and widening.
  const at places[] = {{0, 0, true},   {1, 1, true},    {300, 200, true}, {300, 200, false},
                       {780, 590, true}, {780, 590, false}, {0, 585, true},  {795, 0, false}};
  for (int font = 0; font < font_count; ++font)
    for (const at& a : places) {
      const char* text = "gW|_Ij";
      gfx_reset();
      if (!a.clean) gfx_pixel(400, 300);
      draw_colour = 0x1234;
      gfx_text(font, a.x, a.y, text, 0, 0);
      const std::vector<uint8_t> frame = frame_copy();
      const gfx_rect rect = dirty_rect;

      gfx_reset();
      if (!a.clean) gfx_pixel(400, 300);
      draw_colour = 0x1234;
      int x = a.x;
      for (const char* t = text; *t; ++t) {
        const int w = font_widths[font][*t - 32];
        for (int r = 0; r < font_heights[font]; ++r)
          for (int c = 0; c < w; ++c)
            if (font_bit(font, *t, r, c)) gfx_pixel(uint16_t(x + c), uint16_t(a.y + r));
        x += w;
      }
      SCOPED_TRACE(std::to_string(font) + " at " + std::to_string(a.x) + "," + std::to_string(a.y));
      EXPECT_TRUE(frame == frame_copy());
      EXPECT_EQ(rect.left, dirty_rect.left);
      EXPECT_EQ(rect.top, dirty_rect.top);
      EXPECT_EQ(rect.right, dirty_rect.right);
      EXPECT_EQ(rect.bottom, dirty_rect.bottom);
    }
}

TEST_F(gfx_test, centred_text_start) {
  gfx_text_log_on = true;
  struct row {
    const char* text;
    int font;
    uint16_t x, width, flags;
    int start;
  };
  // Flag 2 centres the text and flags 0 and 64 do not. The start is x + (width - text width) / 2
  // with C truncation, clamped at 0. For example, x 5 and width 0 give 5 - 11 = -6, which becomes
  // 0.
  const row rows[] = {
      {"AB", 0, 0, 100, 2, 38},     // (100 - 23) / 2
      {"AB", 0, 200, 100, 2, 238},
      {"AB", 0, 200, 100, 0, 200},  // not centred
      {"AB", 0, 200, 100, 64, 200},
      {"AB", 0, 200, 0, 2, 189},    // wider than its field: half the excess left of x
      {"AB", 0, 100, 20, 2, 99},    // -3 / 2 truncates towards zero
      {"AB", 0, 5, 0, 2, 0},        // but never left of 0
      {"WWWWWWWWWW", 2, 0, 10, 2, 0},
  };
  for (const row& r : rows) {
    gfx_text_log.clear();
    gfx_reset();
    gfx_text(r.font, r.x, 30, r.text, r.width, r.flags);
    ASSERT_EQ(gfx_text_log.size(), 1u);
    EXPECT_EQ(gfx_text_log[0].x, r.start) << r.text << " at " << r.x << " in " << r.width;
    EXPECT_EQ(ink_columns().first >= r.start, true);
    // Finds the first column of the first glyph that has ink. The lambda has no exit other than
    // finding ink, so it relies on that character having some.
    const int expect_lo = r.start + [&] {
      for (int c = 0;; ++c)
        for (int y = 0; y < gfx_font_height(r.font); ++y)
          if (font_bit(r.font, r.text[0], y, c)) return c;
    }();
    EXPECT_EQ(ink_columns().first, expect_lo);
  }
}

TEST_F(gfx_test, text_is_cut_after_its_hundredth_character) {
  std::string text(100, 'I');
  text += "WWWW";
  const int w = font_widths[0]['I' - 32];
  // Only the first 100 characters count towards the width; the four W's are ignored.
  EXPECT_EQ(gfx_text_width(0, text.c_str()), 100 * w);
  gfx_text_log_on = true;
  gfx_text(0, 0, 0, text.c_str(), 0, 0);
  EXPECT_EQ(ink_columns().second < 100 * w, true);
  ASSERT_EQ(gfx_text_log.size(), 1u);
  // The log holds the text as cut, not as passed.
  EXPECT_EQ(gfx_text_log[0].text, std::string(100, 'I'));
}

TEST_F(gfx_test, skipped_bytes_take_no_room_and_127_is_drawn_as_126) {
  gfx_text(0, 10, 10, "AB", 0, 0);
  const std::vector<uint8_t> plain = frame_copy();
  // The empty literals split the strings so that a hex escape does not swallow the following
  // letter. The bytes shown (tab, control bytes, bytes from 0x80 up) take no room.
  const char* same[] = {"A\tB", "A\xC3\xA9" "B", "\x01\x1F" "AB\x80", "A\xFF" "B"};
  for (const char* t : same) {
    gfx_reset();
    gfx_text(0, 10, 10, t, 0, 0);
    EXPECT_EQ(frame_copy(), plain) << t;
    EXPECT_EQ(gfx_text_width(0, t), gfx_text_width(0, "AB"));
  }
  // Skipped bytes count towards the 100-character cut.
  std::string hundred(99, '\t');
  hundred += "AB";
  // 99 tabs plus A make 100 characters, so B is cut and only A's width remains.
  EXPECT_EQ(gfx_text_width(0, hundred.c_str()), font_widths[0]['A' - 32]);

  gfx_reset();
  gfx_text(1, 10, 10, "~", 0, 0);
  const std::vector<uint8_t> tilde = frame_copy();
  gfx_reset();
  gfx_text(1, 10, 10, "\x7F", 0, 0);
  EXPECT_EQ(frame_copy(), tilde);
}

TEST_F(gfx_test, unknown_fonts_and_empty_texts_draw_nothing) {
  gfx_text_log_on = true;
  const std::vector<uint8_t> blank = frame_copy();
  // Fonts outside 0..2, empty text and null text all draw nothing, yet every call still adds a log
  // entry.
  gfx_text(3, 10, 10, "Hello", 100, 2);
  gfx_text(-1, 10, 10, "Hello", 100, 0);
  gfx_text(255, 10, 10, "Hello", 100, 0);
  gfx_text(0, 10, 10, "", 100, 2);
  gfx_text(0, 10, 10, nullptr, 100, 2);
  EXPECT_EQ(frame_copy(), blank);
  EXPECT_FALSE(frame_dirty);
  EXPECT_EQ(gfx_text_width(3, "Hello"), 0);
  EXPECT_EQ(gfx_font_height(3), 0);
  EXPECT_EQ(gfx_text_log.size(), 5u);  // every call is logged
}

TEST_F(gfx_test, text_without_a_terminator_is_read_no_further_than_256_bytes) {
  // A heap block of exactly 256 bytes: a read past it is caught by the
  // address sanitizer.
  std::vector<char> bytes(256, '.');
  // Reading stops at the 100-character cut, well inside the 256 bytes.
  EXPECT_EQ(gfx_text_width(0, bytes.data()), 100 * font_widths[0]['.' - 32]);
  std::vector<char> tabs(256, '\t');
  // All tabs: nothing counts, nothing is drawn, and the read still ends within the block.
  EXPECT_EQ(gfx_text_width(0, tabs.data()), 0);
  gfx_text(0, 0, 0, tabs.data(), 0, 2);
  EXPECT_FALSE(frame_dirty);
}

TEST_F(gfx_test, text_is_not_clipped_to_its_field_or_the_frame) {
  draw_colour = 0;
  // A field width of 5 does not clip the text, so the dirty box runs past 800 by 600.
  gfx_text(2, 790, 590, "WW", 5, 0);
  EXPECT_TRUE(frame_dirty);
  EXPECT_GT(dirty_rect.right, 800);
  EXPECT_GT(dirty_rect.bottom, 600);
  // Near the end of the coordinate range nothing wraps round to the left.
  gfx_reset();
  // Unlike gfx_fill, glyph pixels past 65535 do not wrap round to column 0.
  gfx_text(2, 65530, 10, "WWWW", 0, 0);
  EXPECT_EQ(ink_columns().first, -1);
}

TEST_F(gfx_test, text_log_records_font_position_and_colour) {
  gfx_text_log_on = true;
  draw_colour = 0x1234;
  gfx_text(1, 12, 34, "Store", 0, 0);
  ASSERT_EQ(gfx_text_log.size(), 1u);
  EXPECT_EQ(gfx_text_log[0].text, "Store");
  EXPECT_EQ(gfx_text_log[0].font, 1);
  EXPECT_EQ(gfx_text_log[0].x, 12);
  EXPECT_EQ(gfx_text_log[0].y, 34);
  EXPECT_EQ(gfx_text_log[0].colour, 0x1234);
  gfx_text_log_on = false;
  // Turning logging off stops new entries but keeps the ones already recorded.
  gfx_text(1, 12, 34, "Store", 0, 0);
  EXPECT_EQ(gfx_text_log.size(), 1u);
}

}  // namespace
