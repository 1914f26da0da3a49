// The mouse wheel and Page Up / Page Down over a list act as the list's own
// arrow buttons: a page's click operation hands each list's rectangle and
// its two arrow actions to list_wheel before it looks at presses.
#pragma once
#include <cstdint>

#include "display/widget.h"

// When the event being handled is a scroll (mouse_scrolled) with the
// pointer inside x, y, width, height: runs `previous` once per step towards
// the list's start (the wheel turned up, Page Up) or `next` once per step
// towards its end, exactly as the arrow buttons would, and returns true. A
// press, a release, a move, or a scroll elsewhere returns false and runs
// nothing. The actions check the list's bounds themselves, as the arrow
// buttons' own clicks do.
bool list_wheel(uint16_t x, uint16_t y, uint16_t width, uint16_t height, void (*previous)(), void (*next)());
// The same over a widget's rectangle (a list's panel).
bool list_wheel(const button_rec* area, void (*previous)(), void (*next)());
