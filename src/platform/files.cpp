// The current folder for the program, the same on every system over each
// system's own reading of it; the copy fault hook of tests.
#include "platform/files.h"

#include <atomic>
#include <cstring>

// plat_error_not_a_file is the program's own number, unknown to strerror, so it gets its own
// words.
std::string plat_error_text(int error) {
  if (error == plat_error_not_a_file) return "it is not a regular file";
  if (error == 0) return "no error";
  return std::strerror(error);
}

std::string plat_current_folder() {
  std::string win;
  // An unreadable folder falls back to "c:\". With inside_root false, a folder outside the root
  // still yields its path here.
  return plat_current_folder_read(win, false) ? win : std::string("c:\\");
}

size_t plat_get_current_folder(char* buffer, size_t size) {
  std::string win;
  if (!plat_current_folder_read(win, true)) return 0;
  // For "c:\a" (length 4) a 4-byte buffer is left untouched and 5 is returned; a 5-byte buffer
  // receives the terminator too and 4 is returned. Callers tell the two apart by whether the
  // result is below size.
  if (win.size() + 1 > size) return win.size() + 1;
  std::memcpy(buffer, win.c_str(), win.size() + 1);
  return win.size();
}

namespace {
// Atomic, so a hook set on one thread is seen by a backend running on another.
std::atomic<plat_copy_fault> copy_fault{nullptr};
std::atomic<plat_size_taken> size_taken{nullptr};
}  // namespace

void plat_copy_fault_hook(plat_copy_fault hook) { copy_fault.store(hook); }

int plat_copy_fault_check(const char* from_win_path, const char* to_win_path) {
  const plat_copy_fault hook = copy_fault.load();
  return hook ? hook(from_win_path, to_win_path) : 0;
}

void plat_file_size_hook(plat_size_taken hook) { size_taken.store(hook); }

void plat_file_size_taken(const char* win_path) {
  if (const plat_size_taken hook = size_taken.load()) hook(win_path);
}

namespace {
bool all_of_kind(const char* begin, const char* end, bool (*kind)(char)) {
  // An empty run fails, so a name ending right after its dash is no leftover.
  if (begin == end) return false;
  for (const char* p = begin; p < end; ++p)
    if (!kind(*p)) return false;
  return true;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

bool plat_is_save_leftover(const char* name, const char* target_name) {
  if (!name || !target_name) return false;
  const std::string prefix = std::string(target_name) + ".saving-";
  const size_t length = std::strlen(name);
  if (length <= prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = name[i], b = prefix[i];
    // The prefix is compared without regard to ASCII case, as Windows compares names.
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  const char* rest = name + prefix.size();
  const char* end = name + length;
  // mkstemp's six characters, or the Windows build's process and serial
  // numbers.
  if (end - rest == 6 && all_of_kind(rest, end, is_alnum)) return true;
  const char* dash = std::strchr(rest, '-');
  return dash && all_of_kind(rest, dash, is_digit) && all_of_kind(dash + 1, end, is_digit);
}
