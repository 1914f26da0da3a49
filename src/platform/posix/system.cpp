// The single-instance lock, time, sleeping and the environment on POSIX.
#include "platform/system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
int lock_fd = -1;

std::string lock_path(const char* name) {
  // Under QUORVAN_ROOT each root is its own machine, so parallel test runs
  // and demos never see each other's instance.
  if (const char* root = std::getenv("QUORVAN_ROOT"); root && *root)
    return std::string(root) + "/" + name + ".lock";
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    return std::string(run) + "/" + name + ".lock";
  return "/tmp/" + std::string(name) + "-" + std::to_string(::getuid()) + ".lock";
}
}  // namespace

bool plat_instance_lock(const char* name) {
  if (lock_fd >= 0) return true;  // this process holds it already
  const std::string path = lock_path(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no place for a lock: do not keep the user out
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lock_fd = fd;
  return true;
}

void plat_instance_unlock() {
  if (lock_fd >= 0) {
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    lock_fd = -1;
  }
}

void plat_sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t plat_now_ms() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

uint64_t plat_cpu_time_us() {
  rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return uint64_t(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000u +
         uint64_t(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

void plat_set_env(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}
