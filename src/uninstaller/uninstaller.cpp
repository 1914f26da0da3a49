// The uninstaller's dialog and the removal.
#include "uninstaller/uninstaller.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system.h"

const char* const uninstall_values[12] = {
    "DisplayName", "DisplayIcon",     "DisplayVersion", "InstallDate", "InstallLocation", "Publisher",
    "UninstallString", "URLInfoAbout", "NoModify",      "NoRepair",    "MajorVersion",    "MinorVersion",
};

namespace {

const plat_dialog_control main_controls[] = {
    {plat_control_kind::centred_text, 0, uninstall_text_question, 7, 18, 297, 23},
    {plat_control_kind::button, uninstall_id_continue, "Continue", 111, 49, 88, 32},
    {plat_control_kind::button, plat_id_cancel, "Cancel", 130, 111, 50, 14},
};

const plat_dialog_control about_controls[] = {
    {plat_control_kind::icon, 0, "", 11, 17, 21, 20},
    {plat_control_kind::text, 0, uninstall_about_text, 40, 10, 135, 8},
    {plat_control_kind::default_button, plat_id_ok, "OK", 178, 7, 50, 14},
};

plat_dialog_template main_dialog() {
  plat_dialog_template t;
  t.caption = uninstall_caption;
  t.width = 311;
  t.height = 132;
  t.controls = main_controls;
  t.control_count = 3;
  t.keys = true;  // Escape and Enter close it without removing anything
  t.about_item = uninstall_about_item;
  t.font = uninstall_font;
  return t;
}

plat_dialog_template about_dialog() {
  plat_dialog_template t;
  t.caption = uninstall_about_caption;
  t.width = 235;
  t.height = 55;
  t.controls = about_controls;
  t.control_count = 3;
  t.font = uninstall_font;
  return t;
}

}  // namespace

void uninstall_empty_folder(const char* folder) {
  char base[128];
  std::snprintf(base, sizeof base, "%s", folder ? folder : "");
  char pattern[160];
  std::snprintf(pattern, sizeof pattern, "%s\\*.*", base);
  const std::vector<plat_dir_entry> entries = plat_list(pattern);
  int listed = 0;
  for (const plat_dir_entry& e : entries) {
    if (listed++ >= uninstall_list_max) break;
    char name[256];
    std::snprintf(name, sizeof name, "%s", e.name.c_str());
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    char path[256];
    // A path that does not fit is left alone rather than cut to another name.
    if (std::snprintf(path, sizeof path, "%s\\%s", base, name) >= int(sizeof path)) continue;
    plat_delete_file(path);  // sub-folders and locked files stay
  }
}

bool uninstall_assistant_running() {
  return plat_instance_lock_held(plat_name_instance_lock, uninstall_lock_file);
}

void uninstall_remove() {
  uninstall_empty_folder(uninstall_program_folder);
  plat_remove_folder(uninstall_program_folder);  // still holds this program on Windows
  uninstall_empty_folder(uninstall_data_folder);
  plat_remove_folder(uninstall_data_folder);
  plat_delete_file(uninstall_desktop_shortcut);
  if (*plat_folder_menu) {
    char entry[512];
    std::snprintf(entry, sizeof entry, "%s%s", plat_folder_menu, plat_name_shortcut);
    plat_delete_file(entry);
  }
  // A running program's file cannot be deleted on Windows: this file and
  // then its folder go at the next restart (where the system can delete
  // them now, they go now).
  plat_delete_at_restart(uninstall_own_file);
  plat_delete_at_restart(uninstall_program_folder_late);

  plat_reg_key key;
  if (plat_reg_open_key(plat_hkey_local_machine, uninstall_key, key) == plat_reg_ok) {
    for (const char* name : uninstall_values) plat_reg_delete_value(key, name);
    plat_reg_close_key(key);
    plat_reg_key parent;
    if (plat_reg_open_key(plat_hkey_local_machine, uninstall_parent_key, parent) == plat_reg_ok) {
      plat_reg_delete_key(parent, uninstall_sub_key);
      plat_reg_close_key(parent);
    }
  }
  plat_dialog_message(uninstall_text_removed);
}

int uninstall_run(const uint8_t* icon_png, size_t icon_size) {
  plat_dialog_set_icon(icon_png, icon_size);
  if (!plat_dialog_show(main_dialog())) {
    // No window after all: ask without one (nothing is removed unless the
    // command line said so).
    std::string error;
    plat_dialog_end();
    plat_dialog_start(uninstall_title, true, error);
    plat_dialog_show(main_dialog());
  }
  int result = uninstall_exit_cancelled;
  plat_dialog_event event;
  while (plat_dialog_next_event(event)) {
    if (event.kind == plat_dialog_event_kind::system_command) {
      if (event.id >= plat_sys_about && event.id <= plat_sys_about + 15) plat_dialog_modal(about_dialog());
      continue;
    }
    if (event.kind != plat_dialog_event_kind::command) continue;
    if (event.id == uninstall_id_continue) {
      // The running assistant would write its store back into a new data
      // folder when it ends, and nothing would remove it then.
      if (uninstall_assistant_running()) {
        plat_dialog_message(uninstall_text_running);
        continue;
      }
      uninstall_remove();
      result = uninstall_exit_ok;
    }
    break;  // Cancel, Escape, Enter and closing the window remove nothing
  }
  plat_dialog_close();
  return result;
}
