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
  wheel,        // the mouse wheel turned: wheel notches (positive away from the user), x, y
  // The desktop session ends (log-off, shut-down; SIGTERM or SIGHUP here):
  // the program ends at once as Exit ends it, waiting for no one.
  end_session,
};

struct plat_event {
  plat_event_kind kind = plat_event_kind::none;
  int button = 0;  // 0 left, 1 right
  // Mouse position in frame pixels: the backend divides the window's
  // position by the scale before it hands the event on.
  int32_t x = 0;
  int32_t y = 0;
  uint32_t vk = 0;
  // wheel: whole notches turned, positive away from the user (up).
  int32_t wheel = 0;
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
// A factor asked for, lowered where the window would not fit: the largest
// from `asked` down to 1 at which a width x height frame enlarged, with
// frame_w x frame_h more for the window's border and title bar, fits within
// a usable area of usable_w x usable_h; `asked` as it is when the area is
// unknown (0).
int plat_scale_that_fits(int asked, int width, int height, int frame_w, int frame_h, int usable_w, int usable_h);
// Standard error's line for a factor lowered from `asked` to `used` on a
// usable area of usable_w x usable_h.
void plat_scale_lowered_note(int asked, int used, int width, int height, int usable_w, int usable_h);
// Where the top-left corner of a window of outer size window_w x window_h
// goes: centred on the usable area at area_x, area_y (area_w x area_h), but
// never left of it or above it, so the title bar (and with it the means to
// move the window) stays on the desktop when the window is larger.
void plat_window_place(int area_x, int area_y, int area_w, int area_h, int window_w, int window_h, int& x, int& y);

// Opens the centred window with the given client size (headless: nothing is
// shown). false with a reason in `error` when no display can be had.
bool plat_window_open(plat_backend backend, const char* title, int width, int height,
                      std::string& error);
bool plat_window_is_open();
// Chooses the backend before the window opens (plat_window_open chooses it
// as well), so a message box shown before there is a window (a second
// instance's refusal) is the desktop's own.
void plat_window_choose(plat_backend backend);

// The desktop session's end. Once watched, the signals a session sends its
// programs when it ends (SIGTERM, SIGHUP) no longer end the process on the
// spot: they come as an end_session event. The program's entry calls it
// first, before any work it could lose.
void plat_session_end_watch();
// The program's end for a session that ends: the Windows backend calls it
// from WM_ENDSESSION, before it returns and the system may end the process;
// where the end comes as an end_session event, the program calls it.
void plat_window_on_session_end(void (*end)());
// Starts the periodic timer: a timer event every `interval_ms`.
void plat_timer_start(uint32_t interval_ms);
void plat_timer_stop();
// Waits for the next event (blocking). Returns false when the window is gone.
bool plat_next_event(plat_event& event);
// Shows the rows `top` .. `bottom` - 1 of a top-down frame of 32-bit pixels,
// each stored as the bytes blue, green, red, 0.
void plat_present(const uint8_t* bgr0, int width, int height, int top, int bottom);
// A modal message box with an OK button; returns when it is acknowledged.
// Where the system's message box cannot be shown, the program's own message
// window stands in for it (below); the text also goes to standard error.
void plat_message_box(const char* caption, const char* text);

// The program's own message window: a small window with the caption, the
// text and an OK button, drawn by the program itself, shown when the
// system's message box fails. The layer that has the fonts registers the
// painter that draws it; without one the message goes to standard error
// only.
struct plat_message_picture {
  std::vector<uint8_t> bgr0;  // width * height pixels, each blue, green, red, 0
  int width = 0;
  int height = 0;
  int ok_x = 0, ok_y = 0, ok_width = 0, ok_height = 0;  // the OK button
};
// Draws the window for `caption` and `text`, its OK button pressed when
// `ok_down`; false when it cannot.
using plat_message_painter = bool (*)(const char* caption, const char* text, bool ok_down,
                                      plat_message_picture& picture);
void plat_message_box_set_painter(plat_message_painter painter);
plat_message_painter plat_message_box_painter();
// Tests: the system's message box fails, as it does where it cannot be
// shown, so the program's own window is used.
void plat_message_box_system_fails(bool on);
bool plat_message_box_system_failing();
void plat_window_close();
// Unattended runs (a fixed number of ticks) acknowledge message boxes at
// once instead of waiting for the user; they are still printed and recorded.
void plat_message_box_auto(bool on);
