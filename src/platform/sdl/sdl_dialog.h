// Internal: the desktop form of the dialogs (SDL2 windows, SDL2_ttf text).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dialog.h"

// The error string is filled by reference, as sdl_no_display does it.
bool sdl_dialog_start(std::string& error);
// The icon arrives as PNG bytes with their length, so no terminator is needed.
void sdl_dialog_set_icon(const uint8_t* png, size_t size);
bool sdl_dialog_show(const plat_dialog_template& dialog);
// The interval is in milliseconds; sdl_dialog_timer_stop ends it.
void sdl_dialog_timer_start(uint32_t interval_ms);
void sdl_dialog_timer_stop();
bool sdl_dialog_next_event(plat_dialog_event& event);
void sdl_dialog_wait_cursor(bool on);
void sdl_dialog_close();
int sdl_dialog_modal(const plat_dialog_template& dialog);
void sdl_dialog_message(const char* caption, const char* text);
void sdl_dialog_end();
