// The program's one window: an 800 x 600 client area that shows the frame,
// a 10 ms tick, mouse and keys (as Windows virtual-key codes), message boxes.
// Two backends: the desktop (SDL2) and headless (scripted events, frame kept
// in memory), chosen when the window is opened.
#pragma once
#include <cstdint>
#include <string>

enum class plat_backend { desktop, headless };

enum class plat_event_kind {
  none,
  mouse_down,   // button, x, y
  mouse_up,     // button, x, y
  mouse_move,   // x, y
  key_down,     // vk
  key_up,       // vk
  timer,        // one 10 ms tick
  paint,        // the window needs the frame shown again
  close,        // the user closed the window
};

struct plat_event {
  plat_event_kind kind = plat_event_kind::none;
  int button = 0;  // 0 left, 1 right
  int32_t x = 0;
  int32_t y = 0;
  uint32_t vk = 0;
};

// Opens the centred window with the given client size (headless: nothing is
// shown). false with a reason in `error` when no display can be had.
bool plat_window_open(plat_backend backend, const char* title, int width, int height,
                      std::string& error);
bool plat_window_is_open();
// Starts the periodic timer: a timer event every `interval_ms`.
void plat_timer_start(uint32_t interval_ms);
void plat_timer_stop();
// Waits for the next event (blocking). Returns false when the window is gone.
bool plat_next_event(plat_event& event);
// Shows the rows `top` .. `bottom` - 1 of a top-down frame of 32-bit pixels,
// each stored as the bytes blue, green, red, 0.
void plat_present(const uint8_t* bgr0, int width, int height, int top, int bottom);
// A modal message box with an OK button; returns when it is acknowledged.
void plat_message_box(const char* caption, const char* text);
void plat_window_close();
// Unattended runs (a fixed number of ticks) acknowledge message boxes at
// once instead of waiting for the user; they are still printed and recorded.
void plat_message_box_auto(bool on);
