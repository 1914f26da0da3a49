#include "base/input.h"

#include <cctype>

uint32_t mouse_event = 0;
uint8_t mouse_button = 0;
uint32_t mouse_x = 0;
uint32_t mouse_y = 0;
bool mouse_pending = false;
int32_t mouse_wheel = 0;
int16_t key_count = 0;
uint8_t key_queue[key_queue_size] = {};
bool shift_held = false;

namespace {
constexpr uint32_t vk_shift = 16;

struct punct_key {
  uint32_t vk;
  char plain;
  char shifted;
};

// US keyboard punctuation keys, as the key codes arrive from the window.
constexpr punct_key punct_keys[] = {
    {186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'},  {189, '-', '_'},
    {190, '.', '>'}, {191, '/', '?'}, {192, '`', '~'},  {219, '[', '{'},
    {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'},
};
constexpr char shifted_digits[] = ")!@#$%^&*(";

struct mouse_record {
  uint32_t event;
  uint8_t button;
  uint32_t x, y;
  int32_t steps = 0;  // mouse_scrolled only
};

// Where the pointer was last seen (the latest press or move queued): Page
// Up and Page Down act on the list under it.
uint32_t pointer_x = 0;
uint32_t pointer_y = 0;

// A ring of waiting events: `head` is the oldest, `count` how many wait.
mouse_record mouse_queue[mouse_queue_size];
int queue_head = 0;
int queue_count = 0;

mouse_record& queued(int i) { return mouse_queue[(queue_head + i) % mouse_queue_size]; }

// Drops the waiting event at position i, keeping the order of the others.
void queue_remove(int i) {
  for (; i + 1 < queue_count; ++i) queued(i) = queued(i + 1);
  --queue_count;
}

void queue_push(const mouse_record& r) {
  if (r.event == mouse_moved && queue_count > 0 && queued(queue_count - 1).event == mouse_moved) {
    pointer_x = r.x;
    pointer_y = r.y;
    queued(queue_count - 1) = r;
    mouse_pending = true;
    return;
  }
  if (r.event != mouse_released) {
    pointer_x = r.x;
    pointer_y = r.y;
  }
  if (queue_count == mouse_queue_size) {
    // Full: the oldest move goes (the events after it carry their own
    // positions); with no move waiting, a new move is the one to go.
    int oldest_move = -1;
    for (int i = 0; i < queue_count && oldest_move < 0; ++i)
      if (queued(i).event == mouse_moved) oldest_move = i;
    if (oldest_move >= 0) {
      queue_remove(oldest_move);
    } else {
      // Only presses and releases wait, 64 of them, more than the pages take
      // in half a second: the newest button event cannot be kept.
      return;
    }
  }
  queued(queue_count++) = r;
  mouse_pending = true;
}
}  // namespace

void input_mouse_press(int button, int32_t x, int32_t y) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  queue_push({mouse_pressed, uint8_t(button == 0 ? 0 : 1), uint32_t(x > 799 ? 799 : x),
              uint32_t(y > 599 ? 599 : y)});
}

void input_mouse_release(int) { queue_push({mouse_released, 0, 0, 0}); }

void input_mouse_move(int32_t x, int32_t y) {
  // Moves carry the position as two unsigned 16-bit halves.
  const uint32_t ux = uint16_t(x);
  const uint32_t uy = uint16_t(y);
  queue_push({mouse_moved, 0, ux >= 800 ? 799 : ux, uy >= 600 ? 599 : uy});
}

void input_mouse_wheel(int32_t x, int32_t y, int32_t steps) {
  if (steps == 0) return;
  mouse_record r{mouse_scrolled, 0, pointer_x, pointer_y, steps};
  if (x >= 0 && y >= 0) {
    r.x = uint32_t(x > 799 ? 799 : x);
    r.y = uint32_t(y > 599 ? 599 : y);
  }
  queue_push(r);
}

bool input_mouse_take() {
  if (queue_count == 0) {
    mouse_pending = false;
    return false;
  }
  const mouse_record r = queued(0);
  queue_head = (queue_head + 1) % mouse_queue_size;
  --queue_count;
  mouse_pending = queue_count > 0;
  mouse_event = r.event;
  if (r.event == mouse_pressed) mouse_button = r.button;
  if (r.event != mouse_released) {
    mouse_x = r.x;
    mouse_y = r.y;
  }
  mouse_wheel = r.event == mouse_scrolled ? r.steps : 0;
  return true;
}

int input_mouse_waiting() { return queue_count; }

int input_translate_key(uint32_t vk, bool shift) {
  if (vk == vk_shift) return -1;
  for (const punct_key& k : punct_keys)
    if (k.vk == vk) return uint8_t(shift ? k.shifted : k.plain);
  if (shift) {
    if (vk >= '0' && vk <= '9') return uint8_t(shifted_digits[vk - '0']);
    if (vk == 96) return '~';
    return uint8_t(vk);
  }
  if (vk >= 'A' && vk <= 'Z') return int(vk - 'A' + 'a');
  return uint8_t(vk);
}

void input_key_down(uint32_t vk) {
  if (vk == vk_shift) {
    shift_held = true;
    return;
  }
  // Page Up and Page Down scroll the list under the pointer, in turn with
  // the mouse's own events; as typed characters they would be "!" and a
  // double quote.
  if (vk == vk_page_up || vk == vk_page_down) {
    input_mouse_wheel(-1, -1, vk == vk_page_up ? 1 : -1);
    return;
  }
  const int c = input_translate_key(vk, shift_held);
  if (c < 0) return;
  if (key_count < key_queue_size) key_queue[key_count++] = uint8_t(c);
}

void input_key_up(uint32_t vk) {
  if (vk == vk_shift) shift_held = false;
}

void input_reset() {
  mouse_event = 0;
  mouse_button = 0;
  mouse_x = 0;
  mouse_y = 0;
  mouse_pending = false;
  mouse_wheel = 0;
  pointer_x = 0;
  pointer_y = 0;
  queue_head = 0;
  queue_count = 0;
  key_count = 0;
  shift_held = false;
  for (uint8_t& b : key_queue) b = 0;
}
