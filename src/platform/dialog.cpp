// The dialogs' front: what every form shares (the log on standard error)
// and the headless form, which shows nothing and answers from a queue.
#include "platform/dialog.h"

#include <cstdio>
#include <deque>

#include "platform/dialog_form.h"
#include "platform/system.h"

namespace {

// All dialog state lives in the one instance d. headless starts true, so the window form is
// reached only after plat_dialog_start succeeds, and reset assigns a fresh instance.
struct dialog_state {
  std::string title = "Dialog";
  bool headless = true;
  bool shown = false;
  // A member-wise copy: caption, controls and about_item stay pointers into the caller's data,
  // which must outlive the shown dialog.
  plat_dialog_template main;
  // Set only by a headless show. It decides whether queued answers are taken and whether an empty
  // queue turns into a cancel.
  bool main_has_buttons = false;
  std::deque<plat_dialog_event> answers;
  bool real_time = true;
  bool timer_running = false;
  uint32_t interval = 100;
  // Deadline of the next headless timer event, on the plat_now_ms clock.
  uint64_t next_ms = 0;
  std::vector<std::string> log;
};
dialog_state d;

// Each line goes to standard error, flushed at once, and into the log that tests read back.
void say(const char* caption, const std::string& text) {
  const std::string line = std::string("[") + caption + "] " + text;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  d.log.push_back(line);
}

// A pop-up without a caption is logged under the program's title.
const char* caption_of(const plat_dialog_template& t) { return t.caption ? t.caption : d.title.c_str(); }

bool is_button(const plat_dialog_control& c) {
  return c.kind == plat_control_kind::button || c.kind == plat_control_kind::default_button;
}

// A menu or button text without its keyboard marker ("&About" -> "About").
std::string plain(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    // A lone '&' is dropped. In "&&" the first '&' is kept because the next one follows, and the
    // second is dropped, so "A&&B" gives "A&B".
    if (*p == '&' && p[1] != '&') continue;
    out += *p;
  }
  return out;
}

// Headless: the window's texts, then its buttons.
bool print_dialog(const plat_dialog_template& t) {
  bool buttons = false;
  std::string names;
  for (int i = 0; i < t.control_count; ++i) {
    const plat_dialog_control& c = t.controls[i];
    if (c.kind == plat_control_kind::text || c.kind == plat_control_kind::centred_text) say(caption_of(t), c.text);
    if (is_button(c)) {
      // With buttons "&Yes" and "&No" the names become "Yes, No".
      names += (buttons ? ", " : "") + plain(c.text);
      buttons = true;
    }
  }
  if (buttons) say(caption_of(t), "buttons: " + names);
  return buttons;
}

std::string button_name(const plat_dialog_template& t, int id) {
  for (int i = 0; i < t.control_count; ++i)
    if (is_button(t.controls[i]) && t.controls[i].id == id) return plain(t.controls[i].text);
  // An id with no matching button can only come from a key, so it is named by that key. Any other
  // id reads as "command 7".
  if (id == plat_id_ok) return "OK (Enter)";
  if (id == plat_id_cancel) return "Cancel (Escape)";
  return "command " + std::to_string(id);
}

}  // namespace

bool plat_dialog_start(const char* title, bool headless, std::string& error) {
  d.title = title ? title : "";
  // Headless is set first, so a failed window start leaves the program headless. The console step
  // runs in both modes.
  d.headless = true;
  error.clear();
  dialog_form_console();
  if (headless) return true;
  if (!dialog_form_start(error)) return false;
  d.headless = false;
  return true;
}

bool plat_dialog_headless() { return d.headless; }

void plat_dialog_set_icon(const uint8_t* png, size_t size) {
  if (!d.headless) dialog_form_set_icon(png, size);
}

bool plat_dialog_show(const plat_dialog_template& dialog) {
  d.main = dialog;
  d.shown = true;
  if (d.headless) {
    d.main_has_buttons = print_dialog(dialog);
    return true;
  }
  return dialog_form_show(dialog);
}

void plat_dialog_timer_start(uint32_t interval_ms) {
  d.timer_running = true;
  // An interval of 0 becomes 1 ms so the deadline still moves; the window form gets the value as
  // given.
  d.interval = interval_ms ? interval_ms : 1;
  d.next_ms = plat_now_ms() + d.interval;
  if (!d.headless) dialog_form_timer_start(interval_ms);
}

void plat_dialog_timer_stop() {
  d.timer_running = false;
  if (!d.headless) dialog_form_timer_stop();
}

bool plat_dialog_next_event(plat_dialog_event& event) {
  // Cleared first, so a false return leaves a none event.
  event = plat_dialog_event{};
  if (!d.shown) return false;
  if (!d.headless) {
    if (!dialog_form_next_event(event)) return false;
  } else if (d.main_has_buttons && !d.answers.empty()) {
    event = d.answers.front();
    d.answers.pop_front();
  } else if (d.timer_running) {
    // With real_time off the period passes at once, without sleeping.
    if (d.real_time) {
      const uint64_t now = plat_now_ms();
      if (now < d.next_ms) plat_sleep_ms(uint32_t(d.next_ms - now));
      // A late period does not queue up: like a window timer it fires once.
      const uint64_t after = plat_now_ms();
      d.next_ms += d.interval;
      // With interval 100 and next_ms 1000, waking at 1250 gives next_ms 1100, which is not after
      // 1250, so it becomes 1350.
      if (d.next_ms <= after) d.next_ms = after + d.interval;
    }
    event.kind = plat_dialog_event_kind::timer;
    return true;
  } else if (d.main_has_buttons) {
    event.kind = plat_dialog_event_kind::command;
    // An empty queue ends a dialog with buttons as if Escape were pressed.
    event.id = plat_id_cancel;
  } else {
    return false;
  }
  // What the user did, in the log like what the program said.
  if (event.kind == plat_dialog_event_kind::command)
    say(caption_of(d.main), "pressed: " + button_name(d.main, event.id));
  else if (event.kind == plat_dialog_event_kind::system_command)
    say(caption_of(d.main), "menu: " + plain(d.main.about_item ? d.main.about_item : "system command"));
  return true;
}

void plat_dialog_wait_cursor(bool on) {
  if (!d.headless) dialog_form_wait_cursor(on);
}

void plat_dialog_close() {
  d.shown = false;
  // Stopping the timer here means a later headless next_event has no timer to fall back on.
  d.timer_running = false;
  if (!d.headless) dialog_form_close();
}

int plat_dialog_modal(const plat_dialog_template& dialog) {
  int id = plat_id_ok;
  // Headless modal dialogs ignore the answer queue: they end with the last default button's id, or
  // plat_id_ok without one.
  if (d.headless) {
    print_dialog(dialog);
    for (int i = 0; i < dialog.control_count; ++i)
      if (dialog.controls[i].kind == plat_control_kind::default_button) id = dialog.controls[i].id;
  } else {
    id = dialog_form_modal(dialog);
  }
  // Logged in both forms, so the log records every modal's outcome.
  say(caption_of(dialog), "pressed: " + button_name(dialog, id));
  return id;
}

void plat_dialog_message(const char* text) {
  say(d.title.c_str(), text ? text : "");
  if (!d.headless) dialog_form_message(d.title.c_str(), text ? text : "");
}

void plat_dialog_end() {
  if (!d.headless) dialog_form_end();
  // The log and queued answers survive end; only reset forgets them.
  d.headless = true;
  d.shown = false;
}

void plat_dialog_headless_push(plat_dialog_event event) { d.answers.push_back(event); }

void plat_dialog_headless_real_time(bool on) { d.real_time = on; }

const std::vector<std::string>& plat_dialog_log() { return d.log; }

void plat_dialog_reset() {
  if (!d.headless) dialog_form_end();
  // The fresh state also turns real_time back on and clears the title to "Dialog".
  d = dialog_state{};
}
