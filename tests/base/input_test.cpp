/*
 * Tests the input module's key translation, key queue and mouse event queue, which share global
 * state that input_reset clears before each case. Key-down calls translate a virtual key using the
 * shift state held between the shift key's down and up, and append the character to a queue that
 * keeps 16. Mouse press, release and move calls queue events; each input_mouse_take hands one out
 * through mouse_event, mouse_button, mouse_x and mouse_y, with positions clamped to 0..799 and
 * 0..599.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/input.h"

namespace {
struct key_case {
  uint32_t vk;
  bool shift;
  int expected;
};
}  // namespace

// Each case pairs a key code and shift state with the character expected; -1 marks a key that
// gives no character, such as 16, the shift key itself.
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
  // The key count, queue and shift state are globals, so a reset keeps an earlier test's leftovers
  // out of this one.
  input_reset();
  input_key_down(16);
  input_key_down('1');
  input_key_up(16);
  input_key_down('1');
  input_key_down('A');
  // Five downs give three entries: shift is not queued, it only changes how the first '1'
  // translates to '!'.
  ASSERT_EQ(key_count, 3);
  EXPECT_EQ(key_queue[0], '!');
  EXPECT_EQ(key_queue[1], '1');
  EXPECT_EQ(key_queue[2], 'a');
}

TEST(KeyQueue, SeventeenthKeyIsDropped) {
  input_reset();
  // 'A' + i for i from 0 to 16 runs from 'A' to 'Q', queued as lower case because shift is up.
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
    EXPECT_TRUE(mouse_pending);
    ASSERT_TRUE(input_mouse_take());
    EXPECT_EQ(mouse_x, r.ex);
    EXPECT_EQ(mouse_y, r.ey);
    EXPECT_EQ(mouse_button, 1);
    EXPECT_EQ(mouse_event, mouse_pressed);
    EXPECT_FALSE(mouse_pending);
  }
  // The release passes button 0, yet the taken event keeps button 1 and position 799, 599 from the
  // loop's last press.
  input_mouse_release(0);
  ASSERT_TRUE(input_mouse_take());
  EXPECT_EQ(mouse_event, mouse_released);
  EXPECT_EQ(mouse_x, 799u);
  EXPECT_EQ(mouse_button, 1);  // only a press sets the button
}

TEST(Mouse, MoveTakesUnsigned16BitPositions) {
  input_reset();
  // -1 taken as 16 bits is 65535, which then clamps to 799 like any large x.
  input_mouse_move(-1, 300);  // 0xFFFF as an unsigned 16-bit value
  ASSERT_TRUE(input_mouse_take());
  EXPECT_EQ(mouse_x, 799u);
  EXPECT_EQ(mouse_y, 300u);
  EXPECT_EQ(mouse_event, mouse_moved);
}

namespace {
// What a page is handed, one event per take.
struct handed {
  uint32_t event;
  uint8_t button;
  uint32_t x, y;
  bool operator==(const handed&) const = default;
};

// Copies the globals after each successful take, so the result lists the events in the order a
// page would see them, one per take.
std::vector<handed> take_all() {
  std::vector<handed> out;
  while (input_mouse_take()) out.push_back({mouse_event, mouse_button, mouse_x, mouse_y});
  return out;
}

// Events as the window sends them: 'p' press (button, x, y), 'r' release,
// 'm' move (x, y).
struct sent {
  char kind;
  int button;
  int32_t x, y;
};

void send(const std::vector<sent>& events) {
  for (const sent& e : events) {
    if (e.kind == 'p') input_mouse_press(e.button, e.x, e.y);
    if (e.kind == 'r') input_mouse_release(e.button);
    if (e.kind == 'm') input_mouse_move(e.x, e.y);
  }
}
}  // namespace

// In the third row the two leading moves merge into (2, 2), the press keeps later moves apart, and
// those merge into (900, 700), which is clamped to (799, 599).
TEST(MouseQueue, EventsWithinOneTickAreHandedInOrderWithMovesMerged) {
  struct row {
    const char* what;
    std::vector<sent> events;
    std::vector<handed> expected;
  } rows[] = {
      {"a tap: press and release",
       {{'p', 0, 10, 20}, {'r', 0, 0, 0}},
       {{mouse_pressed, 0, 10, 20}, {mouse_released, 0, 10, 20}}},
      {"a jittery click: press, moves, release",
       {{'p', 1, 10, 20}, {'m', 0, 11, 21}, {'m', 0, 12, 22}, {'r', 1, 0, 0}},
       {{mouse_pressed, 1, 10, 20}, {mouse_moved, 1, 12, 22}, {mouse_released, 1, 12, 22}}},
      {"moves merge into the latest, not across a press",
       {{'m', 0, 1, 1}, {'m', 0, 2, 2}, {'p', 0, 3, 3}, {'m', 0, 4, 4}, {'m', 0, 900, 700}},
       {{mouse_moved, 0, 2, 2}, {mouse_pressed, 0, 3, 3}, {mouse_moved, 0, 799, 599}}},
      {"a double click",
       {{'p', 0, 5, 5}, {'r', 0, 0, 0}, {'p', 0, 5, 5}, {'r', 0, 0, 0}},
       {{mouse_pressed, 0, 5, 5}, {mouse_released, 0, 5, 5}, {mouse_pressed, 0, 5, 5}, {mouse_released, 0, 5, 5}}},
      {"a release keeps the button of the last press",
       {{'p', 1, 7, 8}, {'r', 0, 0, 0}, {'m', 0, 9, 9}},
       {{mouse_pressed, 1, 7, 8}, {mouse_released, 1, 7, 8}, {mouse_moved, 1, 9, 9}}},
  };
  for (const row& r : rows) {
    input_reset();
    send(r.events);
    EXPECT_TRUE(mouse_pending) << r.what;
    EXPECT_EQ(take_all(), r.expected) << r.what;
    EXPECT_FALSE(mouse_pending) << r.what;
  }
}

TEST(MouseQueue, AFullQueueGivesUpMovesNeverPressesOrReleases) {
  input_reset();
  // Press, move, release, ... half as many again as the queue holds: every
  // press and release is kept, in order, and moves make the room.
  const int clicks = mouse_queue_size / 2;
  for (int i = 0; i < clicks; ++i) {
    input_mouse_press(0, i, i);
    input_mouse_move(i + 1, i + 1);
    input_mouse_release(0);
  }
  int presses = 0, releases = 0;
  uint32_t last_press_x = 0;
  bool in_order = true;
  while (input_mouse_take()) {
    if (mouse_event == mouse_pressed) {
      // Each press must come one x after the previous press and right after a release, so a lost
      // or reordered press or release breaks in_order.
      in_order = in_order && (presses == 0 || mouse_x == last_press_x + 1);
      last_press_x = mouse_x;
      ++presses;
      in_order = in_order && presses == releases + 1;
    } else if (mouse_event == mouse_released) {
      ++releases;
      in_order = in_order && presses == releases;
    }
  }
  EXPECT_EQ(presses, clicks);
  EXPECT_EQ(releases, clicks);
  EXPECT_TRUE(in_order);
  // A last press at x = clicks - 1 shows that the final click survived the full queue.
  EXPECT_EQ(last_press_x, uint32_t(clicks - 1));
}
