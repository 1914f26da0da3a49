// The single-instance lock, time, sleeping and the environment on POSIX.
#include "platform/system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

// Creates `folder` and its missing parents; true when it exists afterwards.
bool make_folder(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_folder(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

plat_lock_result plat_instance_lock(const char* name, std::string* problem) {
  if (lock_fd >= 0) return plat_lock_result::taken;  // this process holds it already
  const std::string path = lock_path(name);
  // On a first start the lock's folder (a fresh root) may not exist yet.
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) make_folder(path.substr(0, slash));
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Without a lock a second copy could not be kept out: no lock, no run.
    if (problem) *problem = path + ": " + std::strerror(errno);
    return plat_lock_result::failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK || err == EINTR) return plat_lock_result::busy;
    if (problem) *problem = path + ": " + std::strerror(err);
    return plat_lock_result::failed;
  }
  lock_fd = fd;
  return plat_lock_result::taken;
}

void plat_instance_unlock() {
  if (lock_fd >= 0) {
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    lock_fd = -1;
  }
}

void plat_sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void* plat_alloc_large(size_t size) {
  // Aligned to the 2 MiB of an x86-64 large page, so the kernel can map the
  // whole buffer with them; the advice is only a wish (a kernel with
  // transparent huge pages off keeps small ones).
  constexpr size_t large_page = size_t(2) << 20;
  const size_t rounded = (size + large_page - 1) / large_page * large_page;
  void* p = std::aligned_alloc(large_page, rounded ? rounded : large_page);
#ifdef MADV_HUGEPAGE
  if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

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
