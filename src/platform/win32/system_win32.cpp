// The single-instance lock, time, sleeping and the environment on Windows.
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/system.h"

namespace {
HANDLE instance_mutex = nullptr;
HANDLE lock_handle = INVALID_HANDLE_VALUE;

// Under QUORVAN_ROOT each root is a machine of its own, so parallel test
// runs never see each other's instance: the mutex name carries the root.
std::string mutex_name(const char* name) {
  std::string n = std::string("Global\\") + name;
  const char* root = std::getenv("QUORVAN_ROOT");
  if (root && *root) {
    n += "-";
    for (const char* p = root; *p; ++p) n += (*p == '\\' || *p == '/' || *p == ':') ? '_' : *p;
  }
  if (n.size() > MAX_PATH - 1) n.resize(MAX_PATH - 1);
  return n;
}

// Creates `folder` and its missing parents; true when it exists afterwards.
bool make_folder(const std::string& folder) {
  if (folder.empty()) return true;
  const DWORD a = ::GetFileAttributesA(folder.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t slash = folder.find_last_of("\\/");
  if (slash != std::string::npos && slash > 2 && !make_folder(folder.substr(0, slash))) return false;
  return ::CreateDirectoryA(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// The lock file, opened for this process alone: no one else can open it
// while the handle lives, and the system deletes it when the handle closes
// (also when the process is ended from outside).
HANDLE open_lock_file(const std::string& path, DWORD& error) {
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  return h;
}

bool held_elsewhere(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

}  // namespace

plat_lock_result plat_instance_lock(const char* name, const char* lock_file, std::string* problem) {
  if (instance_mutex) return plat_lock_result::taken;
  const std::string full = mutex_name(name);
  HANDLE m = ::CreateMutexA(nullptr, TRUE, full.c_str());
  if (!m) {
    // "Global\" needs a right a restricted account may lack; the session's
    // own namespace still keeps a second copy of this user's out.
    m = ::CreateMutexA(nullptr, TRUE, full.c_str() + 7);
  }
  if (!m) {
    if (problem) *problem = full + ": error " + std::to_string(::GetLastError());
    return plat_lock_result::failed;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(m);
    return plat_lock_result::busy;
  }
  // Beside the data as well: a copy that uses the same data folder under
  // another name space (another session, another root spelling) is kept
  // out too.
  const std::string path = plat_host_path(lock_file);
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) make_folder(path.substr(0, slash));
  DWORD error = 0;
  const HANDLE h = open_lock_file(path, error);
  if (h == INVALID_HANDLE_VALUE) {
    ::ReleaseMutex(m);
    ::CloseHandle(m);
    if (held_elsewhere(error)) return plat_lock_result::busy;
    if (problem) *problem = path + ": error " + std::to_string(error);
    return plat_lock_result::failed;
  }
  instance_mutex = m;
  lock_handle = h;
  return plat_lock_result::taken;
}

void plat_instance_unlock() {
  if (lock_handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(lock_handle);
    lock_handle = INVALID_HANDLE_VALUE;
  }
  if (instance_mutex) {
    ::ReleaseMutex(instance_mutex);
    ::CloseHandle(instance_mutex);
    instance_mutex = nullptr;
  }
}

bool plat_instance_lock_held(const char* name, const char* lock_file) {
  const std::string full = mutex_name(name);
  for (const char* n : {full.c_str(), full.c_str() + 7}) {
    const HANDLE m = ::OpenMutexA(SYNCHRONIZE, FALSE, n);
    if (m) {
      ::CloseHandle(m);
      return true;
    }
  }
  const std::string path = plat_host_path(lock_file);
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);  // a file no one holds (left by an older version)
    return false;
  }
  const DWORD error = ::GetLastError();
  // Held, or on its way out as its holder closes it.
  return held_elsewhere(error) || error == ERROR_ACCESS_DENIED;
}

void plat_sleep_ms(uint32_t ms) {
  // Sleep keeps the system's timer resolution, 15.6 ms on a stock system:
  // the headless tick and the dialogs' timers need 1 ms. The system drops
  // the request when the process ends.
  static const bool fine = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)fine;
  ::Sleep(ms);
}

uint64_t plat_now_ms() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return uint64_t(now.QuadPart / frequency.QuadPart) * 1000u +
         uint64_t(now.QuadPart % frequency.QuadPart) * 1000u / uint64_t(frequency.QuadPart);
}

// Large pages need a privilege ordinary users lack: plain memory.
void* plat_alloc_large(size_t size) { return std::malloc(size ? size : 1); }

uint64_t plat_cpu_time_us() {
  FILETIME created, ended, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  const uint64_t k = (uint64_t(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
  const uint64_t u = (uint64_t(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  return (k + u) / 10;  // 100 ns units
}

void plat_set_env(const char* name, const char* value) {
  // Both the C library's copy (getenv) and the process's (child processes
  // and the system) change.
  ::SetEnvironmentVariableA(name, value);
  if (value) {
    ::_putenv_s(name, value);
  } else {
    ::_putenv_s(name, "");
  }
}

// The C library's copy, which plat_set_env keeps in step with the process's.
const char* plat_get_env(const char* name) { return std::getenv(name); }
