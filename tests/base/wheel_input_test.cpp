// The wheel and Page Up / Page Down in the mouse queue: a scroll waits in
// turn with presses, releases and moves, carries its steps and the
// pointer's position (the wheel's own, or where the pointer was last seen
// for the keys), and the two keys queue no character.
#include <gtest/gtest.h>

#include "base/input.h"

namespace {

struct taken {
  uint32_t event;
  uint32_t x, y;
  int32_t wheel;
};

taken take() {
  EXPECT_TRUE(input_mouse_take());
  return {mouse_event, mouse_x, mouse_y, mouse_wheel};
}

TEST(WheelInput, ScrollsWaitInTurnWithTheirStepsAndThePointersPlace) {
  input_reset();
  input_mouse_move(100, 200);
  input_mouse_wheel(120, 210, -3);    // the wheel's own position
  input_mouse_press(0, 300, 310);
  input_key_down(vk_page_up);         // where the pointer was last seen
  input_mouse_release(0);
  input_mouse_move(5000, -1);         // moves are cut to the frame
  input_key_down(vk_page_down);
  input_mouse_wheel(-1, -1, 2);       // no position: the pointer's
  input_mouse_wheel(10, 10, 0);       // no turn: nothing
  input_mouse_wheel(900, 700, 1);     // beyond the frame: its edge
  EXPECT_EQ(key_count, 0);            // the keys typed nothing

  const taken expected[] = {
      {mouse_moved, 100, 200, 0},  {mouse_scrolled, 120, 210, -3}, {mouse_pressed, 300, 310, 0},
      {mouse_scrolled, 300, 310, 1}, {mouse_released, 300, 310, 0}, {mouse_moved, 799, 599, 0},
      {mouse_scrolled, 799, 599, -1}, {mouse_scrolled, 799, 599, 2}, {mouse_scrolled, 799, 599, 1},
  };
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    SCOPED_TRACE(i);
    const taken t = take();
    EXPECT_EQ(t.event, expected[i].event);
    EXPECT_EQ(t.x, expected[i].x);
    EXPECT_EQ(t.y, expected[i].y);
    EXPECT_EQ(t.wheel, expected[i].wheel);
  }
  EXPECT_FALSE(input_mouse_take());
}

// Other keys still type as before; only the two page keys are taken out.
TEST(WheelInput, OnlyThePageKeysLeaveTheKeyQueue) {
  input_reset();
  for (uint32_t vk : {uint32_t('A'), vk_page_up, uint32_t('1'), vk_page_down, uint32_t(13)}) input_key_down(vk);
  ASSERT_EQ(key_count, 3);
  EXPECT_EQ(key_queue[0], 'a');
  EXPECT_EQ(key_queue[1], '1');
  EXPECT_EQ(key_queue[2], 13);
  EXPECT_EQ(input_mouse_waiting(), 2);
}

}  // namespace
