#include "platform/window.h"

#include <cstdio>

#include "platform/backend.h"

namespace {
const plat_window_backend* active = nullptr;
bool auto_acknowledge = false;
}  // namespace

bool plat_window_open(plat_backend backend, const char* title, int width, int height,
                      std::string& error) {
  if (active) active->close();
#if defined(_WIN32)
  const plat_window_backend* desktop = &win32_window_backend;
#else
  const plat_window_backend* desktop = &sdl_window_backend;
#endif
  active = backend == plat_backend::desktop ? desktop : &headless_window_backend;
  if (!active->open(title, width, height, error)) {
    active = nullptr;
    return false;
  }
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

void plat_message_box(const char* caption, const char* text) {
  // Every message also goes to standard error, so unattended runs and logs
  // keep what the user was told.
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  // Unattended or windowless, the message is only recorded.
  if (active && !auto_acknowledge)
    active->message_box(caption, text);
  else
    headless_window_backend.message_box(caption, text);
}

void plat_window_close() {
  if (active) active->close();
  active = nullptr;
}
