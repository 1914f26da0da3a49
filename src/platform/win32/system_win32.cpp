// The single-instance lock, time, sleeping and the environment on Windows.
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <string>

#include "platform/system.h"

namespace {
HANDLE instance_mutex = nullptr;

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
}  // namespace

plat_lock_result plat_instance_lock(const char* name, std::string* problem) {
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
  instance_mutex = m;
  return plat_lock_result::taken;
}

void plat_instance_unlock() {
  if (instance_mutex) {
    ::ReleaseMutex(instance_mutex);
    ::CloseHandle(instance_mutex);
    instance_mutex = nullptr;
  }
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
