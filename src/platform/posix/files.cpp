// Windows-style paths on a POSIX file system. The program keeps the drive
// paths it has always used; a small ordered table maps their prefixes onto
// the user's folders (or, with QUORVAN_ROOT set, the whole drive below it).
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string home_folder() { return env_or("HOME", "/tmp"); }

std::string data_home() { return env_or("XDG_DATA_HOME", home_folder() + "/.local/share"); }

std::string desktop_folder() { return env_or("XDG_DESKTOP_DIR", home_folder() + "/Desktop"); }

bool starts_with_ci(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// "c:\Foo\Bar" -> "c:/Foo/Bar": the table matches on forward slashes.
std::string normalise(const char* win_path) {
  std::string p(win_path ? win_path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

struct mapping {
  const char* prefix;  // drive prefix, lower case, with '/'
  std::string (*target)();
};

std::string menu_target() { return data_home() + "/applications/"; }
std::string program_data_target() { return data_home() + "/quorvan/ProgramData/"; }
std::string program_files_target() { return data_home() + "/quorvan/Program Files/"; }
std::string desktop_target() { return desktop_folder() + "/"; }
std::string drive_root_target() { return "/"; }

const mapping mappings[] = {
    // The all-users Start menu is the user's applications menu folder.
    {"c:/programdata/microsoft/windows/start menu/programs/", menu_target},
    {"c:/programdata/", program_data_target},
    {"c:/program files/", program_files_target},
    {"c:/users/public/desktop/", desktop_target},
    {"c:/", drive_root_target},
};

bool wildcard_match_plain(const char* pattern, const char* name) {
  // Case-insensitive '*' and '?' matching, as the Windows listing does.
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (!*pattern) return true;
      for (const char* n = name; *n; ++n)
        if (wildcard_match_plain(pattern, n)) return true;
      return false;
    }
    if (!*name) return false;
    char a = *pattern, b = *name;
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != '?' && a != b) return false;
    ++pattern;
    ++name;
  }
  return *name == 0;
}

// A name without a dot also matches as if it ended in one, as the Windows
// listing has it: "*.*" lists every entry and "*." the names without an
// extension (the programs of a Linux installation have none).
bool wildcard_match(const char* pattern, const char* name) {
  if (wildcard_match_plain(pattern, name)) return true;
  if (std::strchr(name, '.')) return false;
  const std::string dotted = std::string(name) + ".";
  return wildcard_match_plain(pattern, dotted.c_str());
}

std::string parent_of(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

bool make_folders(const std::string& host) {
  if (host.empty()) return false;
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = parent_of(host);
  if (parent != host && !make_folders(parent)) return false;
  return ::mkdir(host.c_str(), 0755) == 0 || errno == EEXIST;
}

// The system's error number of this thread's last failed file operation.
thread_local int last_error = 0;

bool failed(int error) {
  last_error = error;
  return false;
}

bool sync_writes = true;

int64_t fake_free_mib = 0;
bool fake_free_on = false;

}  // namespace

std::string plat_host_path(const char* win_path) {
  const std::string p = normalise(win_path);
  const bool has_drive = p.size() >= 2 && p[1] == ':' &&
                         ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
  if (!has_drive) return p;  // relative paths stay relative to the current folder
  const char* root = std::getenv("QUORVAN_ROOT");
  if (root && *root) {
    std::string rest = p.substr(2);
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    std::string drive(1, char(p[0] >= 'A' && p[0] <= 'Z' ? p[0] - 'A' + 'a' : p[0]));
    return std::string(root) + "/" + drive + (rest.empty() ? "" : "/" + rest);
  }
  std::string full = p;
  // "c:" alone and "c:\ProgramData" without a trailing separator match too.
  const std::string with_slash = full + "/";
  for (const mapping& m : mappings) {
    if (starts_with_ci(full, m.prefix))
      return m.target() + full.substr(std::strlen(m.prefix));
    if (starts_with_ci(with_slash, m.prefix)) {
      std::string t = m.target();
      if (t.size() > 1 && t.back() == '/') t.pop_back();
      return t;
    }
  }
  return full.substr(2);  // other drives: the rest of the path from the root
}

namespace {

thread_local int open_error = 0;

// open(2) flags for an fopen mode ("rb", "w+", "ab", "wx"...).
int open_flags(const char* mode) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: flags = plus ? O_RDWR : O_RDONLY; break;
  }
  if (std::strchr(mode, 'x')) flags |= O_EXCL;
  return flags;
}

// Opens a regular file only. The open itself does not wait (a pipe with
// no writer would keep a plain open waiting for ever, a device may too);
// what is not a regular file is refused before anything is read from it.
std::FILE* open_regular(const std::string& host, const char* mode) {
  const int fd = ::open(host.c_str(), open_flags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A pipe that no one reads, a device that is not there: things that
    // are no files, refused by the open itself.
    open_error = (errno == ENXIO || errno == ENODEV) ? plat_error_not_a_file : errno;
    return nullptr;
  }
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode))
    error = plat_error_not_a_file;
  if (!error) {
    // Reads and writes of the file itself wait as usual.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl == -1 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) error = errno;
  }
  std::FILE* f = error ? nullptr : ::fdopen(fd, mode);
  if (!f) {
    if (!error) error = errno;
    ::close(fd);
    open_error = error;
    errno = error == plat_error_not_a_file ? ENODEV : error;
    return nullptr;
  }
  open_error = 0;
  return f;
}

}  // namespace

std::FILE* plat_fopen(const char* win_path, const char* mode) {
  if (!mode || !*mode) {
    open_error = errno = EINVAL;
    return nullptr;
  }
  const std::string host = plat_host_path(win_path);
  std::FILE* f = open_regular(host, mode);
  if (f || open_error != ENOENT || mode[0] != 'r') return f;
  // Windows opens a file whatever the case of its name, and the pages build
  // names that way ("RECORDER.WAV" is opened as "RECORDER.wav"): a file to
  // read is looked up in its folder without regard to case, the first of
  // several such names in byte order.
  const size_t slash = host.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    open_error = errno = ENOENT;
    return nullptr;
  }
  std::string found;
  while (dirent* e = ::readdir(dir))
    if (::strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || found > e->d_name)) found = e->d_name;
  ::closedir(dir);
  if (found.empty()) {
    open_error = errno = ENOENT;
    return nullptr;
  }
  return open_regular(folder + "/" + found, mode);
}

std::FILE* plat_fopen_host(const char* host_path, const char* mode) {
  if (!host_path || !mode || !*mode) {
    open_error = errno = EINVAL;
    return nullptr;
  }
  return open_regular(host_path, mode);
}

int plat_fopen_error() { return open_error; }

int64_t plat_file_size(const char* win_path) {
  struct stat st {};
  if (::stat(plat_host_path(win_path).c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return -1;
  plat_file_size_taken(win_path);
  return int64_t(st.st_size);
}

bool plat_file_read_only(const char* win_path) {
  const std::string host = plat_host_path(win_path);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // Root may write anything, so the bits are looked at first: a file with
  // none is one its owner protected.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(host.c_str(), W_OK) != 0 && errno == EACCES;
}

int plat_write_file_atomic(const char* win_path, const void* data, size_t size) {
  const std::string target = plat_host_path(win_path);
  const std::string folder = parent_of(target);
  // The rename would replace a protected file as if it were not: a file
  // the user made read-only stays as it is.
  if (plat_file_read_only(win_path)) return EACCES;
  if (!make_folders(folder)) return errno ? errno : EIO;
  std::string temp = target + ".saving-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return errno;
  // mkstemp makes the file private; keep the mode of the file it replaces,
  // or that of an ordinary new file.
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  int err = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (!err && sync_writes && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(name.data(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(name.data());
    return err;
  }
  if (!sync_writes) return 0;
  // The rename itself reaches the disk with the folder's own flush.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

void plat_files_sync(bool on) { sync_writes = on; }

std::vector<plat_dir_entry> plat_list(const char* win_pattern) {
  std::vector<plat_dir_entry> out;
  const std::string p = normalise(win_pattern);
  const size_t slash = p.find_last_of('/');
  const std::string folder_win = slash == std::string::npos ? std::string(".") : p.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string folder = plat_host_path(folder_win.c_str());
  if (folder.empty()) folder = "/";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    if (!wildcard_match(pattern.c_str(), e->d_name)) continue;
    plat_dir_entry entry;
    entry.name = e->d_name;
    std::string full = folder;
    if (full.back() != '/') full += '/';
    full += e->d_name;
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) entry.attributes |= plat_attr_folder;
    if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      entry.attributes |= plat_attr_hidden;
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  return out;
}

uint32_t plat_attributes(const char* win_path) {
  const std::string host = plat_host_path(win_path);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return 0xFFFFFFFFu;
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= plat_attr_folder;
  const size_t slash = host.find_last_of('/');
  const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
  if (!base.empty() && base[0] == '.' && base != "." && base != "..") a |= plat_attr_hidden;
  return a;
}

bool plat_delete_file(const char* win_path) {
  return ::unlink(plat_host_path(win_path).c_str()) == 0 || failed(errno);
}

// The copy goes to a temporary file beside the target and is renamed over
// it, so a replaced file is never seen half written and a running program
// being replaced keeps its old file. The copy keeps the source's permission
// bits (a copied program stays executable).
bool plat_copy_file(const char* from_win_path, const char* to_win_path) {
  if (const int fault = plat_copy_fault_check(from_win_path, to_win_path)) return failed(fault);
  const std::string from = plat_host_path(from_win_path);
  const std::string to = plat_host_path(to_win_path);
  // Not waiting in the open: a pipe or a device is refused, not read.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return failed(errno);
  struct stat st {};
  errno = 0;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(in);
    return failed(e ? e : EINVAL);
  }
  const int in_flags = ::fcntl(in, F_GETFL);
  if (in_flags != -1) ::fcntl(in, F_SETFL, in_flags & ~O_NONBLOCK);
  std::string temp = to + ".copying-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  const int out = ::mkstemp(name.data());
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return failed(e);
  }
  ::fchmod(out, st.st_mode & 07777);
  int err = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  ::close(in);
  if (::close(out) != 0 && !err) err = errno;
  if (!err && ::rename(name.data(), to.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(name.data());
    return failed(err);
  }
  return true;
}

bool plat_create_folder(const char* win_path) {
  errno = 0;
  if (make_folders(plat_host_path(win_path))) return true;
  return failed(errno ? errno : EEXIST);  // a file where the folder should be
}

bool plat_remove_folder(const char* win_path) {
  return ::rmdir(plat_host_path(win_path).c_str()) == 0 || failed(errno);
}

int plat_last_error() { return last_error; }

const int plat_error_in_use = EBUSY;
const int plat_error_locked = ETXTBSY;
const int plat_error_access_denied = EACCES;
const int plat_error_not_a_folder = ENOTDIR;
const bool plat_folders_hold_special_files = true;
const bool plat_reserved_device_names = false;
const bool plat_open_files_keep_folders = false;

bool plat_error_transient(int error) { return error == plat_error_in_use || error == plat_error_locked; }

bool plat_disk_free_mib(const char* win_path, uint64_t& mib) {
  if (fake_free_on) {
    if (fake_free_mib < 0) return false;
    mib = uint64_t(fake_free_mib);
    return true;
  }
  std::string host = plat_host_path(win_path);
  // The drive's root may not exist below a fresh QUORVAN_ROOT: ask the
  // nearest folder that does.
  struct stat st {};
  while (::stat(host.c_str(), &st) != 0 && host != "/" && host != ".") host = parent_of(host);
  struct statvfs vfs {};
  if (::statvfs(host.c_str(), &vfs) != 0) return false;
  mib = (uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize)) >> 20;
  return true;
}

void plat_disk_free_fake(int64_t mib) {
  fake_free_on = true;
  fake_free_mib = mib;
}

void plat_disk_free_fake_clear() { fake_free_on = false; }

// Below QUORVAN_ROOT, a folder outside the sandboxed drive has no
// Windows-style name, and that is a failure rather than a wrong folder.
bool plat_current_folder_read(std::string& win, bool inside_root) {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return failed(errno);
  std::string host(buffer);
  std::string rest = host;
  const char* root = std::getenv("QUORVAN_ROOT");
  if (root && *root) {
    const std::string drive_root = std::string(root) + "/c";
    const bool below = host.compare(0, drive_root.size(), drive_root) == 0 &&
                       (host.size() == drive_root.size() || host[drive_root.size()] == '/');
    if (below)
      rest = host.substr(drive_root.size());
    else if (inside_root)
      return failed(ENOENT);
  }
  win = "c:";
  for (char c : rest) win += c == '/' ? '\\' : c;
  if (win == "c:") win += '\\';
  return true;
}

std::string plat_win_path(const char* host_path) {
  if (!host_path || host_path[0] != '/') return std::string();
  const std::string host(host_path);
  std::string rest = host;
  const char* root = std::getenv("QUORVAN_ROOT");
  if (root && *root) {
    std::string drive_root = std::string(root) + "/c";
    const bool below = host.compare(0, drive_root.size(), drive_root) == 0 &&
                       (host.size() == drive_root.size() || host[drive_root.size()] == '/');
    if (!below) return std::string();
    rest = host.substr(drive_root.size());
  }
  // A backslash in a host name would split it on the way back.
  if (rest.find('\\') != std::string::npos) return std::string();
  std::string win = "c:";
  for (char c : rest) win += c == '/' ? '\\' : c;
  if (win == "c:") win += '\\';
  return win;
}

