// The program's own message window as its painter draws it: sized to its
// text, the text broken at spaces within the widest line, no more lines
// than it holds (the last cut with "..."), letters the fonts lack as
// stand-ins, and the OK button where the window's clicks are looked for,
// drawn pressed when it is held down.
#include <gtest/gtest.h>

#include <string>

#include "display/message_window.h"

namespace {

uint32_t pixel(const plat_message_picture& p, int x, int y) {
  const uint8_t* px = p.bgr0.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 4;
  return uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
}

// Dark pixels in a row band of the picture: text drawn there.
int ink(const plat_message_picture& p, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = 1; x < p.width - 1; ++x) n += pixel(p, x, y) == 0;
  return n;
}

TEST(MessageWindow, SizedToItsTextWithTheButtonBelowIt) {
  struct row {
    const char* text;
    int lines;  // lines of text the window holds
  } rows[] = {
      {"Disk Memory is very low!", 1},
      {"Only one instance of this program is allowed to run at a time - Program already running!", 2},
      {"", 1},
      // One word far wider than a line is broken where it must be.
      {"ERROR - File c:\\ProgramData\\Tessaly_Workshop\\Quorvan_Assistant\\a_very_long_resource_file_name_that_"
       "goes_on_and_on_and_on.rsc not found", 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    plat_message_picture p;
    ASSERT_TRUE(message_window_paint("Message", r.text, false, p));
    EXPECT_GE(p.width, 300);
    EXPECT_LE(p.width, 512);
    ASSERT_EQ(p.bgr0.size(), size_t(p.width) * size_t(p.height) * 4);
    // Caption bar, the lines, the button: the height follows the lines.
    EXPECT_EQ(p.height, 30 + 16 + 22 * r.lines + 16 + 32 + 16);
    EXPECT_EQ(p.ok_width, 100);
    EXPECT_EQ(p.ok_x, (p.width - 100) / 2);
    EXPECT_EQ(p.ok_y + p.ok_height + 16, p.height);
    // The caption bar is dark blue; the text is black on white below it.
    EXPECT_EQ(pixel(p, p.width / 2, 2), 0x223E64u);
    if (*r.text) {
      EXPECT_GT(ink(p, 46, 46 + 22 * r.lines), 20);
    }
  }
}

TEST(MessageWindow, ALongTextKeepsToItsLinesAndTheButtonShowsAPress) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "word" + std::to_string(i) + " ";
  plat_message_picture up, down;
  ASSERT_TRUE(message_window_paint("Message", text.c_str(), false, up));
  ASSERT_TRUE(message_window_paint("Message", text.c_str(), true, down));
  EXPECT_EQ(up.height, 30 + 16 + 22 * message_window_lines + 16 + 32 + 16);
  ASSERT_EQ(up.width, down.width);
  ASSERT_EQ(up.height, down.height);
  // Only the button differs between the two.
  int outside = 0, inside = 0;
  for (int y = 0; y < up.height; ++y)
    for (int x = 0; x < up.width; ++x) {
      const bool on_button = x >= up.ok_x && x < up.ok_x + up.ok_width && y >= up.ok_y && y < up.ok_y + up.ok_height;
      (on_button ? inside : outside) += pixel(up, x, y) != pixel(down, x, y);
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 100);
}

TEST(MessageWindow, LettersTheFontsLackShowAsStandIns) {
  plat_message_picture plain, other;
  ASSERT_TRUE(message_window_paint("Message", "Error Opening File! x.wav", false, plain));
  // The same length of text, three letters of it Greek: boxes in their place.
  ASSERT_TRUE(message_window_paint("Message", "Error Opening File! \xCE\xA9\xCE\xA9\xCE\xA9", false, other));
  EXPECT_GT(ink(other, 46, 68), ink(plain, 46, 68) / 2);
  EXPECT_GT(ink(other, 46, 68), 0);
}

}  // namespace
