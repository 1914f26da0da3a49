// The installation finisher's dialog and its work.
#include "installer/finisher.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system.h"

finish_state finish;

namespace {

constexpr size_t path_size = 512;

// Bounded joins of up to three texts into a path buffer.
void join(char (&out)[path_size], const char* a, const char* b = "", const char* c = "") {
  std::snprintf(out, sizeof out, "%s%s%s", a, b, c);
}

const plat_dialog_control wait_controls[] = {
    {plat_control_kind::centred_text, 0, finish_text_wait, 7, 14, 300, 8},
};

plat_dialog_template wait_dialog() {
  plat_dialog_template t;
  t.caption = nullptr;  // a pop-up with a sizing border and no caption
  t.width = 314;
  t.height = 44;
  t.controls = wait_controls;
  t.control_count = 1;
  // The work must not be cut short: no key closes the window.
  t.keys = false;
  t.font = "MS Shell Dlg";
  return t;
}

// Announces part `n` (1 ..) of the work when asked to.
void report_step(int n) {
  if (!finish.report_steps || n < 1 || n > finish_step_count) return;
  std::fprintf(stderr, "[progress] %d/%d %s\n", n, finish_step_count, finish_step_texts[n - 1]);
  std::fflush(stderr);
}

// Closes the window and tells the user; the program ends after the message.
void end_with(const char* message, bool failure) {
  plat_dialog_wait_cursor(false);
  plat_dialog_timer_stop();
  plat_dialog_close();
  plat_dialog_message(message);
  finish.ended = true;
  finish.failed = finish.failed || failure;
}

void copy_installation_files() {
  char path[path_size];
  join(path, finish_program_folder, "\\Dummy.txt");
  if (finish_make_folders(path) != finish_folders_made) {
    plat_dialog_message(finish_text_no_target);
    finish.failed = true;
    return;
  }
  char current[256];
  const size_t length = plat_get_current_folder(current, sizeof current);
  if (length == 0 || length >= sizeof current) {
    plat_dialog_message(finish_text_path_long);
    finish.failed = true;
    return;
  }
  std::unique_ptr<char[][finish_name_size]> names(new char[finish_list_max][finish_name_size]);
  join(path, current, "\\*.*");
  const int count = finish_list_files(path, names.get());
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..") || !std::strcmp(name, plat_name_finisher)) continue;
    char from[path_size], to[path_size];
    join(from, current, "\\", name);
    join(to, finish_program_folder, "\\", name);
    finish_copy(from, to);  // a file that cannot be copied is skipped
  }
}

void move_resource_files() {
  std::unique_ptr<char[][finish_name_size]> names(new char[finish_list_max][finish_name_size]);
  char pattern[path_size];
  join(pattern, finish_program_folder, "*.rsc");
  const int count = finish_list_files(pattern, names.get());
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    char from[path_size], to[path_size];
    join(from, finish_program_folder, name);
    join(to, finish_data_folder, name);
    // The source goes only once its copy is in place: a file that cannot
    // be copied stays where it was rather than being lost.
    if (finish_copy(from, to)) plat_delete_file(from);
  }
}

void write_uninstall_entry() {
  plat_reg_key key;
  if (plat_reg_create_key(plat_hkey_local_machine, finish_uninstall_key, key) != plat_reg_ok) return;
  char icon[path_size], uninstaller[path_size];
  join(icon, finish_program_folder, plat_name_icon);
  join(uninstaller, finish_program_folder, plat_name_uninstaller);
  plat_reg_set_text(key, "DisplayName", "Quorvan Assistant");
  plat_reg_set_text(key, "DisplayIcon", icon);
  plat_reg_set_text(key, "DisplayVersion", "3.21");
  plat_reg_set_text(key, "InstallLocation", finish_install_location);
  plat_reg_set_text(key, "Publisher", "Tessaly Workshop Inc.");
  plat_reg_set_text(key, "UninstallString", uninstaller);
  plat_reg_set_text(key, "URLInfoAbout", finish_url_info);
  plat_reg_set_dword(key, "NoModify", 1);
  plat_reg_set_dword(key, "NoRepair", 1);
  plat_reg_set_dword(key, "MajorVersion", 3);
  plat_reg_set_dword(key, "MinorVersion", 21);
  plat_reg_close_key(key);
}

// A shortcut names the folder of the program it starts, so the Windows
// installation files bring none: when they brought the assistant but no
// shortcut, it is made here for the program folder (with QUORVAN_ROOT,
// below the sandbox) and then placed like a shipped one.
void make_missing_shortcut() {
  char shortcut[path_size], target[path_size], icon[path_size];
  join(shortcut, finish_program_folder, plat_name_shortcut);
  join(target, finish_program_folder, plat_name_assistant);
  if (plat_attributes(shortcut) != 0xFFFFFFFFu || plat_attributes(target) == 0xFFFFFFFFu) return;
  join(icon, finish_program_folder, plat_name_icon);
  plat_shortcut_write(shortcut, target, icon, finish_shortcut_comment);
}

// The whole installation, in the first tick.
void install() {
  plat_dialog_wait_cursor(true);
  char path[path_size];
  report_step(1);
  join(path, finish_program_folder, "dummy.txt");
  if (finish_make_folders(path) != finish_folders_made) {
    end_with(finish_text_no_folders, true);
    return;
  }
  join(path, finish_program_folder, plat_name_shortcut);
  plat_delete_file(path);
  join(path, finish_program_folder, plat_name_assistant);
  plat_delete_file(path);

  report_step(2);
  copy_installation_files();
  report_step(3);
  make_missing_shortcut();

  // A Windows PC always has its public desktop; a Linux account may have
  // no desktop folder yet (a fresh account, a server), so it is made first,
  // as the one folder the desktop is (not folder by folder from the drive's
  // root, whose "c:\Users" is no folder of the user's).
  plat_create_folder(finish_desktop_folder);
  char shortcut[path_size];
  join(shortcut, finish_program_folder, plat_name_shortcut);
  if (!finish_copy(shortcut, finish_desktop_shortcut)) {
    char text[128];
    std::snprintf(text, sizeof text, finish_text_no_shortcut, plat_last_error());
    end_with(text, true);
    return;
  }
  // The applications menu gets the same entry where the system has one.
  if (*plat_folder_menu) {
    char menu_entry[path_size];
    join(menu_entry, plat_folder_menu, plat_name_shortcut);
    if (plat_create_folder(plat_folder_menu)) finish_copy(shortcut, menu_entry);
  }
  plat_shell_associations_changed();

  report_step(4);
  join(path, finish_data_folder, "dummy.txt");
  if (finish_make_folders(path) != finish_folders_made) {
    end_with(finish_text_no_folders, true);
    return;
  }
  report_step(5);
  move_resource_files();
  report_step(6);
  write_uninstall_entry();
  report_step(7);
  finish.step = 1;  // the wait cursor stays until the window closes
}

}  // namespace

void finish_reset() {
  const bool report_steps = finish.report_steps;
  finish = finish_state{};
  finish.report_steps = report_steps;
}

int finish_make_folders(const char* path) {
  if (!path) return finish_folders_failed;
  const char* first = std::strchr(path, '\\');
  if (!first) return finish_folders_made;
  for (const char* p = std::strchr(first + 1, '\\'); p; p = std::strchr(p + 1, '\\')) {
    const size_t n = size_t(p - path);
    if (n >= path_size) return finish_folders_failed;
    char folder[path_size];
    std::memcpy(folder, path, n);
    folder[n] = 0;
    if (!plat_create_folder(folder)) return finish_folders_failed;
  }
  return finish_folders_made;
}

bool finish_copy(const char* from, const char* to) {
  uint32_t pause = finish_retry_pause_ms;
  for (int attempt = 1;; ++attempt) {
    if (plat_copy_file(from, to)) return true;
    if (attempt >= finish_copy_attempts || !plat_error_transient(plat_last_error())) return false;
    plat_sleep_ms(pause);
    pause *= 2;
  }
}

int finish_list_files(const char* pattern, char (*names)[finish_name_size]) {
  if (!pattern || !names) return 0;
  int count = 0;
  for (const plat_dir_entry& e : plat_list(pattern)) {
    if (count >= finish_list_max) break;
    std::snprintf(names[count], finish_name_size, "%s", e.name.c_str());
    ++count;
  }
  return count;
}

void finish_init(const uint8_t* icon_png, size_t icon_size) {
  plat_dialog_set_icon(icon_png, icon_size);
  if (!plat_dialog_show(wait_dialog())) {
    // The window could not be made after all: go on without one.
    std::string error;
    plat_dialog_end();
    plat_dialog_start(finish_title, true, error);
    plat_dialog_show(wait_dialog());
  }
  plat_dialog_timer_start(finish_timer_ms);
}

void finish_tick() {
  if (finish.ended) return;
  if (finish.step == 0) {
    install();
    return;
  }
  finish.delay += 1;
  if (finish.delay >= 2000) {
    end_with(finish_text_done, false);
    return;
  }
  finish.delay += 100;
}

int finish_run(const uint8_t* icon_png, size_t icon_size) {
  finish_reset();
  finish_init(icon_png, icon_size);
  plat_dialog_event event;
  while (!finish.ended && plat_dialog_next_event(event))
    if (event.kind == plat_dialog_event_kind::timer) finish_tick();
  return finish.failed ? finish_exit_error : finish_exit_ok;
}
