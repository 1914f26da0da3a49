// The program's own message window, drawn with its bitmap fonts: the
// platform shows it when the system's message box cannot be shown.
#pragma once

#include "platform/window.h"

// Draws the window: a caption bar, the text broken into lines at spaces
// (letters the fonts lack as stand-ins, at most message_window_lines lines,
// the last cut with "..." when there is more), and an OK button below it.
bool message_window_paint(const char* caption, const char* text, bool ok_down, plat_message_picture& picture);
// Hands message_window_paint to the platform (once, before the window opens).
void message_window_register();

constexpr int message_window_lines = 20;
