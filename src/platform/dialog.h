// Small dialog windows for the installation finisher and the uninstaller:
// a window of static texts, push buttons and the program's icon, laid out
// in dialog units, a timer, the wait cursor, modal boxes and message boxes.
//
// Without a display (or when asked to run headless) there are no windows:
// each window's texts and each message are written to standard error, the
// timer keeps its pace, and a dialog with buttons takes its answer from a
// queue the program fills from its command line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class plat_control_kind : uint8_t {
  text,            // static text, left aligned, wrapped
  centred_text,    // static text, centred, wrapped
  button,          // push button sending its id
  default_button,  // push button sending its id, also on Enter
  icon,            // the program's icon
};

struct plat_dialog_control {
  plat_control_kind kind = plat_control_kind::text;
  int id = 0;
  const char* text = "";
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
};

// Commands as dialogs know them.
enum : int {
  plat_id_ok = 1,
  plat_id_cancel = 2,
};
// The window menu's "About" item sends this system command.
constexpr int plat_sys_about = 16;

struct plat_dialog_template {
  const char* caption = nullptr;   // title bar text; nullptr: a pop-up without a caption
  int width = 0, height = 0;       // client area in dialog units
  const plat_dialog_control* controls = nullptr;
  int control_count = 0;
  // Enter sends the default button (plat_id_ok when there is none), Escape
  // and closing the window send plat_id_cancel. A dialog that must not be
  // cut short (the finisher's) leaves this off and ignores both.
  bool keys = true;
  // The window menu's item ("&About ..."), sending plat_sys_about; nullptr
  // for none. The menu opens with a right click or Alt+Space.
  const char* about_item = nullptr;
  // The dialog's font by its Windows name, at 8 points; nullptr for the
  // system's dialog font ("MS Shell Dlg"). Other systems keep their own.
  const char* font = nullptr;
};

enum class plat_dialog_event_kind : uint8_t {
  none,
  timer,           // one timer period passed
  command,         // id: the button pressed (or plat_id_ok / plat_id_cancel from the keys)
  system_command,  // id: plat_sys_about
};

struct plat_dialog_event {
  plat_dialog_event_kind kind = plat_dialog_event_kind::none;
  int id = 0;
};

// Starts the dialogs of the program called `title` (the caption of its
// message boxes). With `headless` or when no display or no font can be had
// (false, the reason in `error`) the program runs without windows.
bool plat_dialog_start(const char* title, bool headless, std::string& error);
bool plat_dialog_headless();
// The program's icon as PNG bytes (the window icon and the icon control).
void plat_dialog_set_icon(const uint8_t* png, size_t size);

// Shows the program's main dialog (headless: prints its texts).
bool plat_dialog_show(const plat_dialog_template& dialog);
void plat_dialog_timer_start(uint32_t interval_ms);
void plat_dialog_timer_stop();
// Waits for the next event of the main dialog. false when none can come
// (headless: the timer is stopped and no answer is waiting).
bool plat_dialog_next_event(plat_dialog_event& event);
void plat_dialog_wait_cursor(bool on);
void plat_dialog_close();
// Shows `dialog` modally over the main dialog until one of its buttons (its
// id is returned) or a key or the window's close (plat_id_ok or
// plat_id_cancel) ends it.
int plat_dialog_modal(const plat_dialog_template& dialog);
// A message box with an OK button, the program's title as caption. It is
// also written to standard error.
void plat_dialog_message(const char* text);
// Ends the dialogs (closes windows, releases the display).
void plat_dialog_end();

// Headless: the answers dialogs with buttons take, in order. A dialog with
// buttons and no answer left is cancelled.
void plat_dialog_headless_push(plat_dialog_event event);
// Headless timer pacing: true (default) waits out each period, false lets
// every period pass at once (in-process tests).
void plat_dialog_headless_real_time(bool on);

// Everything the dialogs said, as written to standard error ("[caption]
// text" lines), for tests; reset forgets it and every answer.
const std::vector<std::string>& plat_dialog_log();
void plat_dialog_reset();
