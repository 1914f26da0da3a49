// What an installation asks of the system's shell: the desktop shortcut,
// files and folders that go only at the next restart, and the word that
// file associations (and with them icons) changed.
#pragma once

// Writes the shortcut `link` (a Windows-style path) that starts `target`
// in `target`'s folder, shows `icon` and carries `comment`; its shown name
// is `link`'s file name without the extension. Windows makes a shell link
// (".lnk") through the shell itself, Linux a desktop entry. The paths
// inside are the host's own, so the shortcut works outside this program.
// false when it could not be written (plat_last_error tells why).
bool plat_shortcut_write(const char* link, const char* target, const char* icon, const char* comment);
// What plat_shortcut_write makes on this system.
enum class plat_shortcut_kind { desktop_entry, shell_link };
extern const plat_shortcut_kind plat_shortcut_made;

// Deletes the file or empty folder `win_path` now when the system lets it,
// otherwise marks it for deletion at the next restart (Windows keeps a
// running program's file and a folder that still holds one). false when
// neither could be done.
bool plat_delete_at_restart(const char* win_path);
// Whether plat_delete_at_restart can leave something to the next restart
// (Windows); here it deletes at once or fails.
extern const bool plat_delete_waits_for_restart;

// Tells the shell that file associations changed, so it reloads icons.
void plat_shell_associations_changed();
