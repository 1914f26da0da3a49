// Processes on Linux: the process list read from /proc, children started
// with posix_spawn.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {
std::atomic<const plat_process_backend*> active{nullptr};

const plat_process_backend* backend() {
  const plat_process_backend* b = active.load();
  return b ? b : &plat_process_system_backend;
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void copy_bounded(const char* from, char* to, size_t size) {
  size_t i = 0;
  for (; i + 1 < size && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

// The executable file name of process `id` into `name`: the target of
// /proc/ID/exe (the kernel keeps the full name there, unlike "comm", which it
// cuts at 15 characters), or, when that link cannot be read (another user's
// process), the first argument of its command line.
bool executable_name(int32_t id, char* name, size_t size) {
  char path[64];
  char target[4096];
  std::snprintf(path, sizeof path, "/proc/%d/exe", int(id));
  ssize_t n = ::readlink(path, target, sizeof target - 1);
  if (n > 0) {
    target[n] = 0;
    // A file deleted while its program runs keeps its name with this mark.
    static const char deleted[] = " (deleted)";
    const size_t mark = sizeof deleted - 1;
    if (size_t(n) > mark && std::strcmp(target + n - mark, deleted) == 0) target[n - mark] = 0;
    copy_bounded(base_name(target), name, size);
    return true;
  }
  // Only a link this user may not read is worth the command line; kernel
  // threads and processes that have ended have neither.
  if (n < 0 && errno != EACCES && errno != EPERM) return false;
  std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(id));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  n = ::read(fd, target, sizeof target - 1);
  ::close(fd);
  if (n <= 0) return false;  // kernel threads and ended processes have none
  target[n] = 0;             // the first argument ends at its own NUL
  copy_bounded(base_name(target), name, size);
  return name[0] != 0;
}

bool name_matches(int32_t id, const char* wanted) {
  char name[256];
  if (!executable_name(id, name, sizeof name)) return false;
  return std::strncmp(name, wanted, plat_process_name_compare) == 0;
}

int32_t system_find(const char* name) {
  int32_t id = 0;
  return plat_process_find_all(name, &id, 1) > 0 ? id : 0;
}

bool system_is(int32_t id, const char* name) { return id > 0 && name && name_matches(id, name); }
}  // namespace

const plat_process_backend plat_process_system_backend = {system_find, system_is};

void plat_process_use(const plat_process_backend* b) { active.store(b); }

int32_t plat_process_find(const char* name) { return name ? backend()->find(name) : 0; }

bool plat_process_is(int32_t id, const char* name) { return name && backend()->is(id, name); }

int plat_process_find_all(const char* name, int32_t* ids, int max) {
  if (!name || !ids || max <= 0) return 0;
  DIR* dir = ::opendir("/proc");
  if (!dir) return 0;
  int count = 0;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long id = std::strtol(e->d_name, &end, 10);
    if (!end || *end || id <= 0) continue;  // not a process folder
    if (!name_matches(int32_t(id), name)) continue;
    ids[count++] = int32_t(id);
    if (count == max) break;
  }
  ::closedir(dir);
  return count;
}

int32_t plat_process_self() { return int32_t(::getpid()); }

int32_t plat_process_start(const char* const* argv, const char* output_path) {
  if (!argv || !argv[0]) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output_path) {
    posix_spawn_file_actions_addopen(&actions, 1, output_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t id = 0;
  const int r = ::posix_spawn(&id, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? int32_t(id) : 0;
}

bool plat_process_done(int32_t id, int& exit_code) {
  if (id <= 0) return false;
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid_t(id), &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r != pid_t(id)) return false;
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return true;
}

void plat_process_kill(int32_t id) {
  if (id <= 0) return;
  ::kill(pid_t(id), SIGKILL);
  int status = 0;
  while (::waitpid(pid_t(id), &status, 0) < 0 && errno == EINTR) {
  }
}
