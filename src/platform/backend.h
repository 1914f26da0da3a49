// Internal: the operations each window backend provides.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window.h"

struct plat_window_backend {
  // `scale` 0 = choose by the desktop (plat_scale_for_area), else 1 .. 4.
  bool (*open)(const char* title, int width, int height, int scale, std::string& error);
  int (*scale)();  // the factor in effect (1 when none)
  void (*timer_start)(uint32_t interval_ms);
  void (*timer_stop)();
  bool (*next_event)(plat_event& event);
  void (*present)(const uint8_t* bgr0, int width, int height, int top, int bottom);
  void (*message_box)(const char* caption, const char* text);
  void (*close)();
};

// The session's end, seen by a signal handler: true once, after the signal
// came (always false where the session's end comes as a window message).
bool plat_session_end_take();
// What plat_window_on_session_end registered (nullptr for nothing).
extern void (*plat_session_end_hook)();

#if defined(_WIN32)
extern const plat_window_backend win32_window_backend;
#else
extern const plat_window_backend sdl_window_backend;
#endif
extern const plat_window_backend headless_window_backend;

// Sound output: the desktop's device, or the headless record. Chosen with
// the window backend when the window opens.
struct plat_audio_backend {
  bool (*play)(const int16_t* samples, size_t count, uint32_t rate);
  void (*stop)();
  bool (*playing)();
  void (*close)();  // releases the device (the window is closing)
};

#if defined(_WIN32)
extern const plat_audio_backend win32_audio_backend;
#else
extern const plat_audio_backend sdl_audio_backend;
#endif
extern const plat_audio_backend headless_audio_backend;
