// The uninstaller: asks the user to confirm, then removes the program
// folder, the data folder with the assistant's store, the shortcut and the
// uninstall entry, and tells the user it is done.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/names.h"

constexpr const char* uninstall_title = "QuorvanAssistantUninstall";
constexpr const char* uninstall_program_folder = "c:\\Program Files\\Tessaly Workshop\\Quorvan Assistant";
constexpr const char* uninstall_data_folder = "C:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant";
constexpr const char* uninstall_desktop_shortcut = "c:\\Users\\Public\\Desktop\\" PLAT_NAME_SHORTCUT;
constexpr const char* uninstall_own_file =
    "C:\\Program Files\\Tessaly Workshop\\Quorvan Assistant\\" PLAT_NAME_UNINSTALLER;
constexpr const char* uninstall_program_folder_late = "C:\\Program Files\\Tessaly Workshop\\Quorvan Assistant";
constexpr const char* uninstall_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvanAssistant";
constexpr const char* uninstall_parent_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* uninstall_sub_key = "QuorvanAssistant";

constexpr const char* uninstall_caption = "Quorvan Assistant Uninstaller";
constexpr const char* uninstall_text_question =
    "Pressing Continue will remove the Quorvan Assistant Program and the Quorvan Assistant files that have been "
    "loaded to its memory including Pictures, Sounds, Light Effects Etc.";
constexpr const char* uninstall_text_removed =
    "Quorvan Assitant Removed. Reboot this computer to complete the Uninstall.";
constexpr const char* uninstall_text_running =
    "Quorvan Assistant is running. Close it first, then press Continue again: while it runs, its store "
    "cannot be removed. Nothing has been removed.";
// The running assistant's lock (its named mutex, the file beside its store).
constexpr const char* uninstall_lock_file =
    "C:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\" PLAT_NAME_LOCK_FILE;
constexpr const char* uninstall_about_caption = "About QuorvanAssistantUninstall";
constexpr const char* uninstall_about_text = "QuorvanAssistantUninstall Version 1.0";
constexpr const char* uninstall_about_item = "&About QuorvanAssistantUninstall...";

constexpr const char* uninstall_font = "MS Sans Serif";

constexpr int uninstall_id_continue = 1000;
constexpr int uninstall_list_max = 100;

// The values removed from the uninstall key, in this order.
extern const char* const uninstall_values[12];

// Deletes the files directly in `folder` (at most 100 entries of its
// listing); sub-folders and whatever cannot be deleted stay.
void uninstall_empty_folder(const char* folder);
// Whether the assistant runs now (it holds its single-instance lock).
bool uninstall_assistant_running();
// The removal, ending with the message that it is done.
void uninstall_remove();
// The program's exit codes: the installation was removed (or the help was
// shown), nothing was removed (Cancel), an option could not be used.
enum : int { uninstall_exit_ok = 0, uninstall_exit_cancelled = 1, uninstall_exit_usage = 2 };
// Shows the dialog until Continue (uninstall_exit_ok: removed) or Cancel
// (uninstall_exit_cancelled: nothing removed). Continue while the assistant
// runs removes nothing: the user is asked to close it first, and the dialog
// stays (without windows the run ends as cancelled).
int uninstall_run(const uint8_t* icon_png, size_t icon_size);
