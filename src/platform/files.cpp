// The current folder for the program, the same on every system over each
// system's own reading of it; the copy fault hook of tests.
#include "platform/files.h"

#include <atomic>
#include <cstring>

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

namespace {
std::atomic<plat_copy_fault> copy_fault{nullptr};
}  // namespace

void plat_copy_fault_hook(plat_copy_fault hook) { copy_fault.store(hook); }

int plat_copy_fault_check(const char* from_win_path, const char* to_win_path) {
  const plat_copy_fault hook = copy_fault.load();
  return hook ? hook(from_win_path, to_win_path) : 0;
}
