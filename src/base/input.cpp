#include "base/input.h"

#include <cctype>

uint32_t mouse_event = 0;
uint8_t mouse_button = 0;
uint32_t mouse_x = 0;
uint32_t mouse_y = 0;
bool mouse_pending = false;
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
}  // namespace

void input_mouse_press(int button, int32_t x, int32_t y) {
  mouse_button = button == 0 ? 0 : 1;
  mouse_event = mouse_pressed;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  mouse_x = uint32_t(x > 799 ? 799 : x);
  mouse_y = uint32_t(y > 599 ? 599 : y);
  mouse_pending = true;
}

void input_mouse_release(int) {
  mouse_event = mouse_released;
  mouse_pending = true;
}

void input_mouse_move(int32_t x, int32_t y) {
  mouse_event = mouse_moved;
  // Moves carry the position as two unsigned 16-bit halves.
  uint32_t ux = uint16_t(x);
  uint32_t uy = uint16_t(y);
  mouse_x = ux >= 800 ? 799 : ux;
  mouse_y = uy >= 600 ? 599 : uy;
  mouse_pending = true;
}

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
  key_count = 0;
  shift_held = false;
  for (uint8_t& b : key_queue) b = 0;
}
