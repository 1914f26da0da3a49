// Files and folders on Windows. Paths are native; with QUORVAN_ROOT set,
// drive C: maps below ROOT\c\ so that tests and demos stay in a sandbox.
//
// The system is asked through its wide-character calls, so a name with
// letters outside the ANSI code page can be listed and opened. The program
// keeps its paths in 8 bits: the names a listing gives are UTF-8, and each
// part of a path between backslashes is read as UTF-8 where it is valid
// UTF-8, and in the ANSI code page otherwise (paths from the command line,
// the environment, the current folder, a folder remembered by an older
// version).
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

thread_local int last_error = 0;

bool failed(DWORD error) {
  last_error = int(error);
  return false;
}

// One part of a path (no backslash in it) in UTF-16.
void append_part(std::wstring& out, const char* part, int length) {
  if (length <= 0) return;
  UINT page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int n = ::MultiByteToWideChar(page, flags, part, length, nullptr, 0);
  if (n <= 0) {
    page = CP_ACP;
    flags = 0;
    n = ::MultiByteToWideChar(page, flags, part, length, nullptr, 0);
  }
  if (n <= 0) return;
  const size_t at = out.size();
  out.resize(at + size_t(n));
  ::MultiByteToWideChar(page, flags, part, length, &out[at], n);
}

std::wstring wide(const std::string& path) {
  std::wstring out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    append_part(out, path.data() + start, int(end - start));
    if (end < path.size()) out += wchar_t(path[end]);
    start = end + 1;
  }
  // A drive path longer than the classic limit goes to the system in its
  // extended form, whose only limit is the file system's.
  if (out.size() >= MAX_PATH && out.size() > 2 && out[1] == L':' && (out[2] == L'\\' || out[2] == L'/')) {
    for (wchar_t& c : out)
      if (c == L'/') c = L'\\';
    out.insert(0, L"\\\\?\\");
  }
  return out;
}

// A name from the system in UTF-8.
std::string utf8(const wchar_t* name) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(size_t(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name, -1, &out[0], n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

DWORD attributes_of(const std::string& host) { return ::GetFileAttributesW(wide(host).c_str()); }

bool sync_writes = true;
int64_t fake_free_mib = 0;
bool fake_free_on = false;

std::string root_folder() {
  const char* root = std::getenv("QUORVAN_ROOT");
  if (!root || !*root) return {};
  std::string r = root;
  for (char& c : r)
    if (c == '/') c = '\\';
  while (r.size() > 1 && r.back() == '\\') r.pop_back();
  return r;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_path_prefix(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = lower(s[i]), b = lower(prefix[i]);
    if (a == '/') a = '\\';
    if (b == '/') b = '\\';
    if (a != b) return false;
  }
  return true;
}

std::string parent_of(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // "c:\"
  return path.substr(0, slash);
}

bool is_folder(const std::string& host) {
  const DWORD a = attributes_of(host);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool make_folders(const std::string& host) {
  if (host.empty()) return false;
  const DWORD a = attributes_of(host);
  if (a != INVALID_FILE_ATTRIBUTES) {
    if (a & FILE_ATTRIBUTE_DIRECTORY) return true;
    ::SetLastError(ERROR_ALREADY_EXISTS);  // a file where the folder should be
    return false;
  }
  const std::string parent = parent_of(host);
  if (parent != host && parent != "." && !make_folders(parent)) return false;
  return ::CreateDirectoryW(wide(host).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// The errno value for a system error, for the callers that report errno.
int errno_of(DWORD e) {
  switch (e) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

// A free name beside `target` for a file written before it replaces the
// target.
std::string temporary_beside(const std::string& target, const char* what) {
  static LONG counter = 0;
  const LONG n = ::InterlockedIncrement(&counter);
  return target + "." + what + "-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n);
}

bool wildcard_match_plain(const char* pattern, const char* name) {
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (!*pattern) return true;
      for (const char* n = name; *n; ++n)
        if (wildcard_match_plain(pattern, n)) return true;
      return false;
    }
    if (!*name) return false;
    if (*pattern != '?' && lower(*pattern) != lower(*name)) return false;
    ++pattern;
    ++name;
  }
  return *name == 0;
}

}  // namespace

std::string plat_host_path(const char* win_path) {
  std::string p(win_path ? win_path : "");
  const bool drive_c = p.size() >= 2 && p[1] == ':' && (p[0] == 'c' || p[0] == 'C');
  if (!drive_c) return p;
  const std::string root = root_folder();
  if (root.empty()) return p;
  // A path already below the root is a host path (the registry file, a
  // test's own files), not one of drive C:'s.
  if (same_path_prefix(p, root + "\\")) return p;
  std::string rest = p.substr(2);
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  return root + "\\c" + (rest.empty() ? "" : "\\" + rest);
}

namespace {

thread_local int open_error = 0;

// The names Windows keeps for its devices, in any folder and with any
// extension: "C:\Sounds\nul.wav" is the null device, "com1.rsc" a serial
// port (which a read could wait on for ever).
bool reserved_device_name(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = lower(c);
  static const char* const plain[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* p : plain)
    if (base == p) return true;
  if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0)) {
    const unsigned char d = static_cast<unsigned char>(base[3]);
    // The digits, and the superscript one, two and three of the ANSI code page.
    return (d >= '0' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

std::FILE* refuse(int error) {
  open_error = error;
  errno = error == plat_error_not_a_file ? EINVAL : error;
  return nullptr;
}

}  // namespace

std::FILE* plat_fopen_host(const char* host_path, const char* mode) {
  if (!host_path || !mode || !*mode) return refuse(EINVAL);
  const std::string host = host_path;
  if (reserved_device_name(host)) return refuse(plat_error_not_a_file);
  std::wstring wide_mode;
  for (const char* m = mode; *m; ++m) wide_mode += wchar_t(*m);
  std::FILE* f = ::_wfopen(wide(host).c_str(), wide_mode.c_str());
  if (!f) return refuse(is_folder(host) ? EISDIR : errno);
  // Only a file on a disk is read: a pipe or a device reached another way
  // is refused before anything is read from it.
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
  if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK) {
    std::fclose(f);
    return refuse(plat_error_not_a_file);
  }
  open_error = 0;
  return f;
}

std::FILE* plat_fopen(const char* win_path, const char* mode) {
  return plat_fopen_host(plat_host_path(win_path).c_str(), mode);
}

int plat_fopen_error() { return open_error; }

int64_t plat_file_size(const char* win_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wide(plat_host_path(win_path)).c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  plat_file_size_taken(win_path);
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool plat_file_read_only(const char* win_path) {
  const DWORD a = ::GetFileAttributesW(wide(plat_host_path(win_path)).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY);
}

int plat_write_file_atomic(const char* win_path, const void* data, size_t size) {
  const std::string target = plat_host_path(win_path);
  // The system replaces a read-only file here and there (Wine does): a file
  // the user protected stays as it is.
  if (plat_file_read_only(win_path)) return EACCES;
  if (!make_folders(parent_of(target))) return errno_of(::GetLastError());
  const std::string temp = temporary_beside(target, "saving");
  HANDLE f = ::CreateFileW(wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (f == INVALID_HANDLE_VALUE) return errno_of(::GetLastError());
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  DWORD err = 0;
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : DWORD(left);
    DWORD written = 0;
    if (!::WriteFile(f, p, chunk, &written, nullptr) || written == 0) {
      err = ::GetLastError();
      if (!err) err = ERROR_WRITE_FAULT;
      break;
    }
    p += written;
    left -= written;
  }
  if (!err && sync_writes && !::FlushFileBuffers(f)) err = ::GetLastError();
  if (!::CloseHandle(f) && !err) err = ::GetLastError();
  if (!err && !::MoveFileExW(wide(temp).c_str(), wide(target).c_str(),
                             MOVEFILE_REPLACE_EXISTING | (sync_writes ? MOVEFILE_WRITE_THROUGH : 0)))
    err = ::GetLastError();
  if (err) {
    ::DeleteFileW(wide(temp).c_str());
    return errno_of(err);
  }
  return 0;
}

void plat_files_sync(bool on) { sync_writes = on; }

std::vector<plat_dir_entry> plat_list(const char* win_pattern) {
  std::vector<plat_dir_entry> out;
  std::string pattern = win_pattern ? win_pattern : "";
  const size_t slash = pattern.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  const std::string host = plat_host_path(pattern.c_str());
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileW(wide(host).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string name = utf8(found.cFileName);
    if (name.empty()) continue;
    // The system also matches a long name by its short 8.3 alias ("*.rsc"
    // finds "QA Main.rsc~1"); only names that match themselves count.
    if (!wildcard_match_plain(last.c_str(), name.c_str())) {
      const std::string dotted = name + ".";
      if (name.find('.') != std::string::npos || !wildcard_match_plain(last.c_str(), dotted.c_str())) continue;
    }
    plat_dir_entry e;
    e.name = name;
    e.attributes = found.dwFileAttributes & (plat_attr_folder | plat_attr_hidden | plat_attr_system);
    out.push_back(std::move(e));
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return out;
}

uint32_t plat_attributes(const char* win_path) {
  const DWORD a = attributes_of(plat_host_path(win_path));
  if (a == INVALID_FILE_ATTRIBUTES) return 0xFFFFFFFFu;
  return a & (plat_attr_folder | plat_attr_hidden | plat_attr_system);
}

bool plat_delete_file(const char* win_path) {
  return ::DeleteFileW(wide(plat_host_path(win_path)).c_str()) || failed(::GetLastError());
}

// The copy goes to a temporary file beside the target and then replaces
// it, so a replaced file is never seen half written.
bool plat_copy_file(const char* from_win_path, const char* to_win_path) {
  if (const int fault = plat_copy_fault_check(from_win_path, to_win_path)) return failed(DWORD(fault));
  const std::string from = plat_host_path(from_win_path);
  const std::string to = plat_host_path(to_win_path);
  const DWORD a = attributes_of(from);
  if (a == INVALID_FILE_ATTRIBUTES) return failed(::GetLastError());
  if (a & FILE_ATTRIBUTE_DIRECTORY) return failed(ERROR_ACCESS_DENIED);
  const std::string temp = temporary_beside(to, "copying");
  if (!::CopyFileW(wide(from).c_str(), wide(temp).c_str(), FALSE)) return failed(::GetLastError());
  if (!::MoveFileExW(wide(temp).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD e = ::GetLastError();
    ::DeleteFileW(wide(temp).c_str());
    return failed(e);
  }
  return true;
}

bool plat_create_folder(const char* win_path) {
  if (make_folders(plat_host_path(win_path))) return true;
  const DWORD e = ::GetLastError();
  return failed(e ? e : ERROR_ALREADY_EXISTS);
}

bool plat_remove_folder(const char* win_path) {
  return ::RemoveDirectoryW(wide(plat_host_path(win_path)).c_str()) || failed(::GetLastError());
}

int plat_last_error() { return last_error; }

const int plat_error_in_use = ERROR_SHARING_VIOLATION;
const int plat_error_locked = ERROR_LOCK_VIOLATION;
const int plat_error_access_denied = ERROR_ACCESS_DENIED;
const int plat_error_not_a_folder = ERROR_PATH_NOT_FOUND;
const bool plat_folders_hold_special_files = false;
const bool plat_reserved_device_names = true;
const bool plat_open_files_keep_folders = true;

bool plat_error_transient(int error) { return error == plat_error_in_use || error == plat_error_locked; }

bool plat_disk_free_mib(const char* win_path, uint64_t& mib) {
  if (fake_free_on) {
    if (fake_free_mib < 0) return false;
    mib = uint64_t(fake_free_mib);
    return true;
  }
  std::string host = plat_host_path(win_path);
  // Below a fresh root the drive's folder may not exist yet: ask the nearest
  // folder that does.
  for (int i = 0; i < 64 && !host.empty() && !is_folder(host); ++i) {
    const std::string parent = parent_of(host);
    if (parent == host) break;
    host = parent;
  }
  if (!host.empty() && host.back() != '\\' && host.back() != '/') host += '\\';
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExW(wide(host).c_str(), &available, nullptr, nullptr)) return false;
  mib = uint64_t(available.QuadPart) >> 20;
  return true;
}

void plat_disk_free_fake(int64_t mib) {
  fake_free_on = true;
  fake_free_mib = mib;
}

void plat_disk_free_fake_clear() { fake_free_on = false; }

bool plat_current_folder_read(std::string& win, bool inside_root) {
  char buffer[MAX_PATH * 4];
  const DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return failed(n ? ERROR_FILENAME_EXCED_RANGE : ::GetLastError());
  win.assign(buffer, n);
  const std::string root = root_folder();
  if (root.empty()) return true;
  const std::string drive = root + "\\c";
  const bool below = same_path_prefix(win, drive) && (win.size() == drive.size() || win[drive.size()] == '\\');
  if (below) {
    win = "c:" + win.substr(drive.size());
    if (win == "c:") win += '\\';
  } else if (inside_root) {
    return failed(ERROR_PATH_NOT_FOUND);
  }
  return true;
}

std::string plat_win_path(const char* host_path) {
  if (!host_path || !*host_path) return std::string();
  const std::string host = host_path;
  const std::string root = root_folder();
  if (root.empty()) return host;  // native paths are the program's own
  const std::string drive = root + "\\c";
  const bool below = same_path_prefix(host, drive) && (host.size() == drive.size() || host[drive.size()] == '\\' ||
                                                       host[drive.size()] == '/');
  if (!below) return std::string();
  std::string win = "c:" + host.substr(drive.size());
  for (char& c : win)
    if (c == '/') c = '\\';
  if (win == "c:") win += '\\';
  return win;
}

