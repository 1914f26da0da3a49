// Start-up, the 10 ms tick, the window messages and the orderly end.
#include "app/shell.h"

#include <string>
#include <vector>

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "platform/files.h"
#include "platform/package.h"
#include "platform/system.h"
#include "platform/window.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "storage/package_resources.h"
#include "storage/resource_import.h"
#include "storage/storage.h"

bool exit_requested = false;
bool low_disk_warned = false;
bool first_tick_done = false;
soft_timer page_timer;
soft_timer main_page_timer;
soft_timer spare_timer;
shell_hooks shell;
void (*shell_tick_trace)(const char* step) = nullptr;

namespace {
uint32_t refresh_counter = 0;
bool ended = false;
// A second instance must not touch the store the running one owns: it
// neither imports resource files nor saves at its end. Nor does a run whose
// storage file could not be read.
bool second_instance = false;
int exit_status = app_exit_ok;
enum class lock_state { untried, held, refused };
lock_state instance_lock = lock_state::untried;
// The end sequence is running (the session's end may come meanwhile).
bool ending = false;

constexpr uint64_t disk_warn_mib = 2088;
constexpr uint64_t disk_save_mib = 2068;

// Runs one step of the tick under its name, so the order can be followed.
template <class F>
void step(const char* name, F&& run) {
  if (shell_tick_trace) shell_tick_trace(name);
  run();
}

void advance(soft_timer& t) {
  if (t.elapsed_ms < t.period_ms)
    t.elapsed_ms = uint16_t(t.elapsed_ms + 10);
  else
    t.expired = 1;
}
}  // namespace

void timers_tick() {
  advance(page_timer);
  advance(spare_timer);
  advance(main_page_timer);
}

bool refresh_due() {
  refresh_counter += 10;
  if (refresh_counter < 100) return false;
  refresh_counter = 0;
  return frame_dirty;
}

void app_revision_check() {
  char text[8] = {};
  const int16_t index = fs_find("Revision");
  if (index >= 0) {
    fs_read(index, fs_data_offset(index), text, 7);
    text[7] = 0;
    if (text_compare(text, revision_text, 7) == 0) return;
  }
  // The revision text, its NUL and two spare bytes.
  uint8_t data[7] = {};
  text_copy(revision_text, reinterpret_cast<char*>(data), 5);
  fs_write_file("Revision", "", "Revision", "1.00", data, sizeof data);
}

bool app_instance_lock() {
  if (instance_lock != lock_state::untried) return instance_lock == lock_state::held;
  std::string problem;
  const plat_lock_result lock = storage_lock(&problem);
  if (lock == plat_lock_result::taken) {
    instance_lock = lock_state::held;
    return true;
  }
  instance_lock = lock_state::refused;
  exit_requested = true;
  second_instance = true;
  if (lock == plat_lock_result::busy) {
    plat_message_box("Message",
                     "Only one instance of this program is allowed to run at a time - Program already running!");
  } else {
    // Without the lock another copy could be running unseen: end as a second
    // instance does, touching nothing.
    const std::string text = "ERROR - The single-instance lock cannot be made (" + problem +
                             "). The program ends without touching its store.";
    plat_message_box("Message", text.c_str());
    exit_status = app_exit_failed;
  }
  return false;
}

void app_startup() {
  // The command handler asks which page is shown (a transfer summary is
  // given only on the Main page).
  handler_current_page = [] { return current_page; };
  plat_window_on_session_end(app_session_end);
  if (!app_instance_lock()) return;
  // Only now, with the lock held, can no other copy be saving: what a killed
  // save left behind is garbage.
  storage_remove_stale_saves();
  storage_init();
  if (storage_unreadable) {
    // The store in memory is not the user's: going on would show an empty
    // store and write it over the user's at the end.
    plat_message_box("Message", storage_problem);
    exit_requested = true;
    second_instance = true;
    exit_status = app_exit_failed;
    return;
  }
  if (!storage_loaded) {
    storage_format();
    fs_run();
  }
  // A program installed by a system package first brings this user's data
  // folder the package's resource files (first start, or a newer package).
  package_resources_refresh(plat_package_folder().c_str());
  resource_import();
  if (shell.setup_load) shell.setup_load();
  app_revision_check();
  clear_selection();
  current_page = page_main;
}

void app_tick() {
  step("fs_step", [] { fs_step(); });
  step("timers_tick", timers_tick);
  // One waiting mouse event per tick, the oldest first.
  if (input_mouse_take()) step("page_dispatch(1)", [] { page_dispatch(1); });
  if (page_timer.expired == 1) {
    page_timer.expired = 0;
    page_timer.elapsed_ms = 0;
    step("page_dispatch(0)", [] { page_dispatch(0); });
  }
  if (!first_tick_done) {
    first_tick_done = true;
    step("server_link_start", [] { server_link_start(); });
    if (shell.first_tick) step("first_tick_hook", shell.first_tick);
    step("sim_link_start", [] { sim_link_start(); });
    step("local_host_lookup", local_host_lookup);
  }
  if (first_tick_done) step("link_poll", link_poll);
  step("server_reply_check", server_reply_check);
  step("server_retry_step", server_retry_step);
}

uint64_t app_end_sequence() {
  if (ending) return 0;
  ending = true;
  exit_requested = false;
  uint64_t free_mib = 0;
  if (!second_instance) {
    if (!plat_disk_free_mib("C:\\", free_mib)) free_mib = 0;
    if (free_mib < disk_warn_mib && !low_disk_warned) {
      low_disk_warned = true;
      plat_message_box("Message", "Disk Memory is very low!");
    }
    if (free_mib > disk_save_mib) {
      if (storage_save() != storage_saved) exit_status = app_exit_failed;
    } else {
      plat_message_box("Message", "Disk Memory too low to save error!");
      exit_status = app_exit_failed;
    }
  }
  plat_timer_stop();
  sim_link_close();
  server_link_close();
  plat_instance_unlock();
  instance_lock = lock_state::untried;
  ended = true;
  ending = false;
  return free_mib;
}

void app_session_end() {
  if (ended || ending) return;
  plat_message_box_auto(true);
  exit_requested = true;
  app_end_sequence();
}

bool app_ended() { return ended; }

int app_exit_status() { return exit_status; }

bool app_handle_event(const plat_event& event) {
  if (ended) return false;
  switch (event.kind) {
    case plat_event_kind::mouse_down:
      input_mouse_press(event.button, event.x, event.y);
      break;
    case plat_event_kind::mouse_up:
      input_mouse_release(event.button);
      break;
    case plat_event_kind::mouse_move:
      input_mouse_move(event.x, event.y);
      break;
    case plat_event_kind::wheel:
      input_mouse_wheel(event.x, event.y, event.wheel);
      break;
    case plat_event_kind::key_down:
      input_key_down(event.vk);
      break;
    case plat_event_kind::key_up:
      input_key_up(event.vk);
      break;
    case plat_event_kind::timer:
      if (refresh_due()) {
        gfx_present(false);
        frame_dirty = false;
      }
      app_tick();
      break;
    case plat_event_kind::paint:
      gfx_present(true);
      break;
    case plat_event_kind::close:
      exit_requested = true;
      break;
    case plat_event_kind::drop:
      if (shell.drop) {
        // A backend that names only the first file hands on just that one.
        std::vector<const char*> paths;
        for (const std::string& p : event.paths) paths.push_back(p.c_str());
        if (paths.empty() && event.count > 0) paths.push_back(event.path.c_str());
        while (paths.size() < event.count) paths.push_back("");
        shell.drop(paths.data(), uint32_t(paths.size()));
      }
      break;
    case plat_event_kind::end_session:
      app_session_end();
      break;
    default:
      return true;  // not handled: the exit test is skipped
  }
  if (exit_requested) app_end_sequence();
  return !ended;
}

void app_reset() {
  plat_instance_unlock();
  instance_lock = lock_state::untried;
  ending = false;
  exit_requested = false;
  low_disk_warned = false;
  first_tick_done = false;
  page_timer = soft_timer{};
  main_page_timer = soft_timer{};
  spare_timer = soft_timer{};
  refresh_counter = 0;
  ended = false;
  second_instance = false;
  exit_status = app_exit_ok;
  input_reset();
  pages_reset();
  gfx_reset();
  widget_reset();
  storage_reset();
  fs_reset();
  server_link_close();
  sim_link_close();
  server_link_reset();
  link_reset();
  transfer_reset();
}
