// The shell's side of an installation on a Linux desktop: a desktop entry
// (freedesktop.org) is the shortcut, nothing waits for a restart, and
// desktops watch their folders instead of being told.
#include "platform/shell.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// A value of a desktop entry: backslashes and line breaks escaped.
std::string entry_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// One argument of an Exec line: double-quoted, with the characters the
// quoting reserves escaped (and the value escaping on top of that).
std::string exec_argument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) out += c == '%' ? std::string("%%") : std::string(1, c);
  return entry_value(out);
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string shown_name(const char* link) {
  std::string name(link ? link : "");
  const size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

}  // namespace

bool plat_shortcut_write(const char* link, const char* target, const char* icon, const char* comment) {
  if (!link || !target) return false;
  const std::string program = plat_host_path(target);
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  entry += "Name=" + entry_value(shown_name(link)) + "\n";
  if (comment && *comment) entry += "Comment=" + entry_value(comment) + "\n";
  entry += "Exec=" + exec_argument(program) + "\n";
  entry += "Path=" + entry_value(folder_of(program)) + "\n";
  if (icon && *icon) entry += "Icon=" + entry_value(plat_host_path(icon)) + "\n";
  entry += "Terminal=false\nCategories=Utility;\n";
  if (plat_write_file_atomic(link, entry.data(), entry.size()) != 0) return false;
  // Desktops start only entries marked executable (trusted) from the desktop.
  ::chmod(plat_host_path(link).c_str(), 0755);
  return true;
}

const plat_shortcut_kind plat_shortcut_made = plat_shortcut_kind::desktop_entry;
const bool plat_delete_waits_for_restart = false;

bool plat_delete_at_restart(const char* win_path) {
  const uint32_t attributes = plat_attributes(win_path);
  if (attributes == 0xFFFFFFFFu) return true;  // already gone
  if (attributes & plat_attr_folder) return plat_remove_folder(win_path);
  return plat_delete_file(win_path);
}

void plat_shell_associations_changed() {}
