// The single-instance lock, time, sleeping and the environment on POSIX.
#include "platform/system.h"

#include "platform/files.h"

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
std::string lock_host;  // the file lock_fd holds

// Creates `folder` and its missing parents; true when it exists afterwards.
bool make_folder(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_folder(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

plat_lock_result lock_failed(std::string* problem, const std::string& path, const std::string& why) {
  if (problem) *problem = path + ": " + why;
  return plat_lock_result::failed;
}

}  // namespace

// There is no system-wide named lock here: the lock is the file beside the
// data, held with flock. The holder removes the file when it lets go, so a
// taker checks, once it holds the lock, that the name still leads to the
// file it locked; otherwise the file was removed (or replaced) meanwhile and
// it tries again on the new one.
plat_lock_result plat_instance_lock(const char* name, const char* lock_file, std::string* problem) {
  (void)name;
  if (lock_fd >= 0) return plat_lock_result::taken;  // this process holds it already
  const std::string path = plat_host_path(lock_file);
  // On a first start the lock's folder (the data folder) may not exist yet.
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) make_folder(path.substr(0, slash));
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Anyone who may read the file can lock it: assistants of other users
    // who share this data folder are kept out as well.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    // Without a lock a second copy could not be kept out: no lock, no run.
    if (fd < 0) return lock_failed(problem, path, std::strerror(errno));
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return lock_failed(problem, path, "not a regular file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK || err == EINTR) return plat_lock_result::busy;
      return lock_failed(problem, path, std::strerror(err));
    }
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      lock_fd = fd;
      lock_host = path;
      return plat_lock_result::taken;
    }
    ::close(fd);
  }
  return lock_failed(problem, path, "the lock file keeps being replaced");
}

void plat_instance_unlock() {
  if (lock_fd >= 0) {
    // Removed while still held: no one can lock the old file after this.
    // Only our own file: if the name leads to another one (ours was removed
    // from outside and a later start made and locked a new one), that file
    // is the other assistant's lock and stays.
    struct stat held {}, now {};
    if (::fstat(lock_fd, &held) == 0 && ::stat(lock_host.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino)
      ::unlink(lock_host.c_str());
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    lock_fd = -1;
    lock_host.clear();
  }
}

bool plat_instance_lock_held(const char* name, const char* lock_file) {
  (void)name;
  const std::string path = plat_host_path(lock_file);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;  // no file: nobody holds it
  struct stat st {};
  bool held = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go of the lock if it was free
  return held;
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

const char* plat_get_env(const char* name) { return std::getenv(name); }
