/*
 * Keeps the process's single window state in file-scope pointers and forwards each platform call
 * to the backend in use. plat_window_open picks the window backend and, once it has opened, the
 * matching audio backend. While no window is open, the forwarding calls do nothing or report
 * false, and the scale reads 1. plat_window_close releases audio, then the window, and forgets
 * both choices. The scale and placement helpers are pure arithmetic.
 */
#include "platform/window.h"

#include "platform/audio.h"

#include <cstdio>

#include "platform/backend.h"

// Set through plat_window_on_session_end; left external so a backend can call it. It stays nullptr
// until then.
void (*plat_session_end_hook)() = nullptr;

namespace {
const plat_window_backend* active = nullptr;
// The backend chosen for the window to come (message boxes before it).
const plat_window_backend* chosen = nullptr;
// Set only by a successful plat_window_open, so audio calls fail quietly until a window is up.
const plat_audio_backend* active_audio = nullptr;
bool auto_acknowledge = false;
// 0 leaves the factor to the backend. The value is kept across opens and read only by the next
// plat_window_open.
int requested_scale = 0;
plat_message_painter message_painter = nullptr;
bool system_box_fails = false;
}  // namespace

void plat_window_set_scale(int scale) {
  // Clamps into 0 .. plat_scale_max, so -3 becomes 0 and 7 becomes 4.
  requested_scale = scale < 0 ? 0 : scale > plat_scale_max ? plat_scale_max : scale;
}

int plat_window_requested_scale() { return requested_scale; }

int plat_window_scale() { return active ? active->scale() : 1; }

int plat_scale_for_area(int width, int height, int usable_w, int usable_h) {
  if (width <= 0 || height <= 0 || usable_w <= 0 || usable_h <= 0) return 1;
  // For 800 x 600 on 2560 x 1440: n = 2 needs 16000 <= 23040 and 12000 <= 12960, so it passes. At
  // n = 3 the height needs 18000 <= 12960 and fails, leaving 2.
  int best = 1;
  // 90 % of the area, in whole pixels: N * width <= 0.9 * usable_w.
  for (int n = 2; n <= plat_scale_max; ++n)
    if (int64_t(n) * width * 10 <= int64_t(usable_w) * 9 && int64_t(n) * height * 10 <= int64_t(usable_h) * 9)
      best = n;
  return best;
}

int plat_scale_that_fits(int asked, int width, int height, int frame_w, int frame_h, int usable_w, int usable_h) {
  if (asked < 1) asked = 1;
  if (asked > plat_scale_max) asked = plat_scale_max;
  if (usable_w <= 0 || usable_h <= 0) return asked;
  int n = asked;
  while (n > 1 && (int64_t(n) * width + frame_w > usable_w || int64_t(n) * height + frame_h > usable_h)) --n;
  return n;
}

void plat_scale_lowered_note(int asked, int used, int width, int height, int usable_w, int usable_h) {
  std::fprintf(stderr,
               "quorvan-assistant: the window at scale %d (%d x %d) does not fit the desktop's %d x %d; "
               "scale %d is used instead\n",
               asked, asked * width, asked * height, usable_w, usable_h, used);
}

void plat_window_place(int area_x, int area_y, int area_w, int area_h, int window_w, int window_h, int& x, int& y) {
  // A window larger than the area centres at a negative offset: 2000 wide on 1920 at 0 gives -40,
  // which the clamp below moves to 0.
  x = area_x + (area_w - window_w) / 2;
  y = area_y + (area_h - window_h) / 2;
  if (x < area_x) x = area_x;
  if (y < area_y) y = area_y;
}

bool plat_audio_play(const int16_t* samples, size_t count, uint32_t rate) {
  // With no window open, nothing is played and false comes back.
  return active_audio && active_audio->play(samples, count, rate);
}

void plat_audio_stop() {
  if (active_audio) active_audio->stop();
}

bool plat_audio_playing() { return active_audio && active_audio->playing(); }

namespace {
const plat_window_backend* backend_for(plat_backend backend) {
  const bool desktop = backend == plat_backend::desktop;
#if defined(_WIN32)
  return desktop ? &win32_window_backend : &headless_window_backend;
#else
  return desktop ? &sdl_window_backend : &headless_window_backend;
#endif
}
}  // namespace

void plat_window_choose(plat_backend backend) { chosen = backend_for(backend); }

void plat_window_on_session_end(void (*end)()) { plat_session_end_hook = end; }

bool plat_window_open(plat_backend backend, const char* title, int width, int height,
                      std::string& error) {
  plat_window_close();
  const bool desktop = backend == plat_backend::desktop;
  // chosen follows as well, so message boxes go to this backend even when opening fails.
  active = chosen = backend_for(backend);
  if (!active->open(title, width, height, requested_scale, error)) {
    // Audio was already closed above, so after a failed open nothing counts as open.
    active = nullptr;
    return false;
  }
#if defined(_WIN32)
  active_audio = desktop ? &win32_audio_backend : &headless_audio_backend;
#else
  active_audio = desktop ? &sdl_audio_backend : &headless_audio_backend;
#endif
  return true;
}

bool plat_window_is_open() { return active != nullptr; }

void plat_timer_start(uint32_t interval_ms) {
  if (active) active->timer_start(interval_ms);
}

void plat_timer_stop() {
  if (active) active->timer_stop();
}

bool plat_next_event(plat_event& event) { return active && active->next_event(event); }

void plat_present(const uint8_t* bgr0, int width, int height, int top, int bottom) {
  if (active) active->present(bgr0, width, height, top, bottom);
}

void plat_message_box_auto(bool on) { auto_acknowledge = on; }

void plat_message_box_set_painter(plat_message_painter painter) { message_painter = painter; }
plat_message_painter plat_message_box_painter() { return message_painter; }
void plat_message_box_system_fails(bool on) { system_box_fails = on; }
bool plat_message_box_system_failing() { return system_box_fails; }

void plat_message_box(const char* caption, const char* text) {
  // Every message also goes to standard error, so unattended runs and logs
  // keep what the user was told.
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  // Unattended or windowless, the message is only recorded. Before the
  // window opens, the backend chosen for it shows the box on its own.
  const plat_window_backend* shown = active ? active : chosen;
  if (shown && !auto_acknowledge)
    shown->message_box(caption, text);
  else
    headless_window_backend.message_box(caption, text);
}

void plat_window_close() {
  // Audio is closed before the window it was paired with. Clearing chosen sends later message
  // boxes to the headless backend until one is chosen again.
  if (active_audio) active_audio->close();
  active_audio = nullptr;
  if (active) active->close();
  active = nullptr;
  chosen = nullptr;
}
