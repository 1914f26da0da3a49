#include <gtest/gtest.h>

#include "base/input.h"

namespace {
struct key_case {
  uint32_t vk;
  bool shift;
  int expected;
};
}  // namespace

TEST(KeyTranslation, ShiftAndPlainCases) {
  const key_case cases[] = {
      {'1', true, '!'}, {'1', false, '1'}, {'A', false, 'a'}, {'A', true, 'A'},  {'0', true, ')'},
      {'9', true, '('}, {186, true, ':'},  {186, false, ';'}, {187, true, '+'},  {188, false, ','},
      {189, true, '_'}, {190, false, '.'}, {191, true, '?'},  {192, true, '~'},  {192, false, '`'},
      {219, true, '{'}, {220, false, '\\'}, {221, true, '}'}, {222, true, '"'},  {222, false, '\''},
      {96, true, '~'},  {8, false, 8},     {13, false, 13},   {27, false, 27},   {32, true, 32},
      {16, false, -1},
  };
  for (const key_case& c : cases)
    EXPECT_EQ(input_translate_key(c.vk, c.shift), c.expected) << "vk " << c.vk << " shift " << c.shift;
}

TEST(KeyQueue, ShiftIsHeldBetweenDownAndUp) {
  input_reset();
  input_key_down(16);
  input_key_down('1');
  input_key_up(16);
  input_key_down('1');
  input_key_down('A');
  ASSERT_EQ(key_count, 3);
  EXPECT_EQ(key_queue[0], '!');
  EXPECT_EQ(key_queue[1], '1');
  EXPECT_EQ(key_queue[2], 'a');
}

TEST(KeyQueue, SeventeenthKeyIsDropped) {
  input_reset();
  for (int i = 0; i < 17; ++i) input_key_down(uint32_t('A' + i));
  EXPECT_EQ(key_count, 16);
  EXPECT_EQ(key_queue[15], 'p');  // the 16th letter; the 17th ('q') is lost
}

TEST(Mouse, PressClampsAndReleaseKeepsPosition) {
  struct row {
    int32_t x, y;
    uint32_t ex, ey;
  } rows[] = {{900, 10, 799, 10}, {-5, -1, 0, 0}, {400, 700, 400, 599}, {799, 599, 799, 599}};
  for (const row& r : rows) {
    input_reset();
    input_mouse_press(1, r.x, r.y);
    EXPECT_EQ(mouse_x, r.ex);
    EXPECT_EQ(mouse_y, r.ey);
    EXPECT_EQ(mouse_button, 1);
    EXPECT_EQ(mouse_event, mouse_pressed);
    EXPECT_TRUE(mouse_pending);
  }
  input_mouse_release(0);
  EXPECT_EQ(mouse_event, mouse_released);
  EXPECT_EQ(mouse_x, 799u);
  EXPECT_EQ(mouse_button, 1);  // only a press sets the button
}

TEST(Mouse, MoveTakesUnsigned16BitPositions) {
  input_reset();
  input_mouse_move(-1, 300);  // 0xFFFF as an unsigned 16-bit value
  EXPECT_EQ(mouse_x, 799u);
  EXPECT_EQ(mouse_y, 300u);
  EXPECT_EQ(mouse_event, mouse_moved);
}
