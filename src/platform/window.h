// The program's one window: an 800 x 600 client area that shows the frame,
// a 10 ms tick, mouse and keys (as Windows virtual-key codes), files dropped
// on the window, message boxes. On large screens the window shows the frame
// enlarged by a whole factor (every pixel an N x N block); events still speak
// in frame pixels. Backends: the desktop (SDL2 on Linux, Win32 on Windows)
// and headless (scripted events, frame kept in memory), chosen when the
// window is opened.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
  drop,         // files dropped on the window: paths, count = how many
};

struct plat_event {
  plat_event_kind kind = plat_event_kind::none;
  int button = 0;  // 0 left, 1 right
  // Mouse position in frame pixels: the backend divides the window's
  // position by the scale before it hands the event on.
  int32_t x = 0;
  int32_t y = 0;
  uint32_t vk = 0;
  // drop: every file dropped at once as a Windows-style path
  // (plat_win_path), in the order the system gave them, `path` the first
  // of them, and their number. A file that has no Windows-style name
  // (outside the QUORVAN_ROOT sandbox) gives an empty path.
  uint32_t count = 0;
  std::string path;
  std::vector<std::string> paths;
};

// Window scale: 0 (the default) lets the backend choose the largest whole
// factor at which the window fits within 90 % of the desktop's usable area;
// 1 to plat_scale_max asks for that factor. Takes effect at the next
// plat_window_open.
constexpr int plat_scale_max = 4;
void plat_window_set_scale(int scale);
int plat_window_requested_scale();
// The factor the open window shows the frame at (1 when none is open and
// for the headless backend, which keeps the frame as it is).
int plat_window_scale();
// The largest factor 1 .. plat_scale_max at which a width x height frame
// fits within 90 % of a usable area of usable_w x usable_h; 1 when even
// that does not fit (small screens) or the area is unknown (0).
int plat_scale_for_area(int width, int height, int usable_w, int usable_h);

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
