// The current folder for the program, the same on every system over each
// system's own reading of it.
#include "platform/files.h"

#include <cstring>

std::string plat_error_text(int error) {
  if (error == plat_error_not_a_file) return "it is not a regular file";
  if (error == 0) return "no error";
  return std::strerror(error);
}

std::string plat_current_folder() {
  std::string win;
  return plat_current_folder_read(win, false) ? win : std::string("c:\\");
}

size_t plat_get_current_folder(char* buffer, size_t size) {
  std::string win;
  if (!plat_current_folder_read(win, true)) return 0;
  if (win.size() + 1 > size) return win.size() + 1;
  std::memcpy(buffer, win.c_str(), win.size() + 1);
  return win.size();
}
