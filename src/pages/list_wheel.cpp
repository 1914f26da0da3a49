#include "pages/list_wheel.h"

#include "base/input.h"

namespace {
// A turn of the wheel is a handful of notches at most; a figure beyond
// this is a device out of its mind and would only redraw the list in vain.
constexpr int32_t most_steps = 64;
}  // namespace

bool list_wheel(uint16_t x, uint16_t y, uint16_t width, uint16_t height, void (*previous)(), void (*next)()) {
  if (mouse_event != mouse_scrolled || mouse_wheel == 0) return false;
  if (mouse_x < x || mouse_x >= uint32_t(x) + width || mouse_y < y || mouse_y >= uint32_t(y) + height) return false;
  int32_t steps = mouse_wheel > 0 ? mouse_wheel : -mouse_wheel;
  if (steps > most_steps) steps = most_steps;
  void (*action)() = mouse_wheel > 0 ? previous : next;
  if (action)
    for (int32_t i = 0; i < steps; ++i) action();
  return true;
}

bool list_wheel(const button_rec* area, void (*previous)(), void (*next)()) {
  if (!area) return false;
  return list_wheel(area->x, area->y, area->width, area->height, previous, next);
}
