// Internal: the windowed form of the dialogs, one per system: SDL2 windows
// with SDL2_ttf text on the Linux desktop (sdl/sdl_dialog.cpp), native
// dialog boxes on Windows (win32/dialog_win32.cpp). dialog.cpp keeps the
// headless form and the log on standard error, and calls these only while
// windows are up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dialog.h"

bool dialog_form_start(std::string& error);
void dialog_form_set_icon(const uint8_t* png, size_t size);
bool dialog_form_show(const plat_dialog_template& dialog);
void dialog_form_timer_start(uint32_t interval_ms);
void dialog_form_timer_stop();
bool dialog_form_next_event(plat_dialog_event& event);
void dialog_form_wait_cursor(bool on);
void dialog_form_close();
int dialog_form_modal(const plat_dialog_template& dialog);
void dialog_form_message(const char* caption, const char* text);
void dialog_form_end();
// Makes sure standard error leads somewhere the user can read it, once, at
// the start (a Windows program without a console borrows its caller's).
void dialog_form_console();
