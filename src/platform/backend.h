// Internal: the operations each window backend provides.
#pragma once
#include <string>

#include "platform/window.h"

struct plat_window_backend {
  bool (*open)(const char* title, int width, int height, std::string& error);
  void (*timer_start)(uint32_t interval_ms);
  void (*timer_stop)();
  bool (*next_event)(plat_event& event);
  void (*present)(const uint8_t* bgr0, int width, int height, int top, int bottom);
  void (*message_box)(const char* caption, const char* text);
  void (*close)();
};

#if defined(_WIN32)
extern const plat_window_backend win32_window_backend;
#else
extern const plat_window_backend sdl_window_backend;
#endif
extern const plat_window_backend headless_window_backend;
