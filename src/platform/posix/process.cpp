// Processes on Linux: the process list read from /proc, children started
// with posix_spawn.
//
// The simulator search runs twice a second for as long as no controller is
// connected, for hours, on PCs with hundreds of processes. Reading every
// process's executable link each time costs more than the whole rest of the
// idle program, so the search remembers what it read: a process's program
// is read once, when the process is new, and again only while the process
// is young (a shell that is about to execute the program it was started
// for). New processes are told by the kernel's newest process id: ids are
// handed out in turn, so the ones made since the last search lie between the
// newest id then and the newest id now. Every minute (and after a pause of
// the search) the whole list is read again, so nothing the shortcuts could
// miss stays missed.
//
// The process found is then watched through a process descriptor, which
// tells its end at once without reading its name every tick.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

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

// --- The remembered search -------------------------------------------------

// What plat_process_clock_ahead set: added to every time read below.
std::atomic<uint64_t> clock_ahead{0};

// Milliseconds of a clock that runs on while the PC sleeps, as process start
// times do.
uint64_t boot_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_BOOTTIME, &t);
  return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u + clock_ahead.load();
}

uint64_t steady_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u + clock_ahead.load();
}

// Reads a small /proc file into `buffer` (NUL-terminated); its length, or -1.
ssize_t read_small(const char* path, char* buffer, size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = ::read(fd, buffer, size - 1);
  ::close(fd);
  if (n < 0) return -1;
  buffer[n] = 0;
  return n;
}

// The newest process id the kernel handed out (the last field of
// /proc/loadavg), 0 when it cannot be read.
int32_t newest_id() {
  char text[128];
  if (read_small("/proc/loadavg", text, sizeof text) <= 0) return 0;
  const char* last = std::strrchr(text, ' ');
  return last ? int32_t(std::strtol(last + 1, nullptr, 10)) : 0;
}

int32_t id_limit() {
  static const int32_t limit = [] {
    char text[32];
    const long v = read_small("/proc/sys/kernel/pid_max", text, sizeof text) > 0 ? std::strtol(text, nullptr, 10) : 0;
    return int32_t(v > 1 ? v : 4194304);
  }();
  return limit;
}

// When process `id` started, in milliseconds of boot_ms; 0 when unknown.
uint64_t start_ms(int32_t id) {
  static const long ticks_per_s = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
  char path[64];
  char text[1024];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(id));
  if (read_small(path, text, sizeof text) <= 0) return 0;
  // The program's short name, in brackets, may hold spaces and brackets of
  // its own: the fields go on after the last closing bracket. The start
  // time is the 22nd field, the 20th after the bracket.
  const char* p = std::strrchr(text, ')');
  if (!p) return 0;
  ++p;
  for (int field = 0; field < 19 && p; ++field) p = std::strchr(p + 1, ' ');
  if (!p) return 0;
  const unsigned long long ticks = std::strtoull(p + 1, nullptr, 10);
  return uint64_t(ticks) * 1000u / uint64_t(ticks_per_s);
}

// Whether `id` is a process of its own and not one of the threads of
// another (a thread's id can be looked up in /proc as well).
bool is_group_leader(int32_t id) {
  char path[64];
  char text[2048];
  std::snprintf(path, sizeof path, "/proc/%d/status", int(id));
  if (read_small(path, text, sizeof text) <= 0) return false;
  const char* tgid = std::strstr(text, "\nTgid:");
  return tgid && std::strtol(tgid + 6, nullptr, 10) == id;
}

// A program may still be replaced by another this long after its start
// (a shell that executes the program it was started for).
constexpr uint64_t young_ms = 5000;
// The whole list is read again this often, and after a pause this long
// (while a controller was connected nothing was searched; ids may have come
// round again).
constexpr uint64_t refresh_ms = 60000;
constexpr uint64_t pause_ms = 5000;
// More new ids than this since the last search: the list is read instead of
// asking for each id.
constexpr int32_t probe_limit = 512;

struct search_memory {
  char name[plat_process_name_compare + 1] = {};
  bool valid = false;
  int32_t newest = 0;        // the newest id at the last search
  uint64_t searched_at = 0;  // steady_ms of the last search
  uint64_t listed_at = 0;    // steady_ms of the last complete read
  std::unordered_set<int32_t> known;  // ids whose program was read
  std::vector<int32_t> young;         // read again at each search
  std::vector<int32_t> matching;      // ids that ran the program asked for
};
search_memory memory;

void forget(std::vector<int32_t>& ids, int32_t id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// Reads process `id` as new: its program, and whether it is young.
// `maybe_thread`: the id was not taken from the list, so it may be a thread.
void examine(int32_t id, bool maybe_thread, uint64_t now_boot) {
  forget(memory.young, id);
  forget(memory.matching, id);
  char name[256];
  if (!executable_name(id, name, sizeof name)) {
    memory.known.erase(id);
    return;
  }
  memory.known.insert(id);
  if (std::strncmp(name, memory.name, plat_process_name_compare) == 0) {
    if (!maybe_thread || is_group_leader(id)) memory.matching.push_back(id);
    return;
  }
  const uint64_t started = start_ms(id);
  if (started != 0 && now_boot < started + young_ms) memory.young.push_back(id);
}

// Looks again at a process read before: only its program, which it may
// have replaced since (a process made since then has an id handed out since
// then, and is read as new by the search of that range).
void reexamine(int32_t id) {
  forget(memory.matching, id);
  if (name_matches(id, memory.name)) memory.matching.push_back(id);
}

// Reads the list of processes; with `all`, every process is read again
// (those known only for their program), otherwise only those not known yet
// or with an id in `fresh` (made since the last search). Processes no
// longer listed are forgotten.
void read_list(bool all, bool (*fresh)(int32_t), uint64_t now_boot) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return;
  std::unordered_set<int32_t> listed;
  listed.reserve(memory.known.size() + 64);
  if (all) memory.matching.clear();
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long value = std::strtol(e->d_name, &end, 10);
    if (!end || *end || value <= 0) continue;  // not a process folder
    const int32_t id = int32_t(value);
    listed.insert(id);
    const bool known = memory.known.count(id) != 0;
    if (!known || (fresh && fresh(id))) {
      examine(id, false, now_boot);
      // Listed, it runs: one whose program cannot be read (a kernel thread)
      // is known as well and not read again.
      memory.known.insert(id);
    } else if (all) {
      reexamine(id);
    }
  }
  ::closedir(dir);
  for (auto it = memory.known.begin(); it != memory.known.end();)
    it = listed.count(*it) ? std::next(it) : memory.known.erase(it);
  memory.young.erase(std::remove_if(memory.young.begin(), memory.young.end(),
                                    [&](int32_t id) { return !listed.count(id); }),
                     memory.young.end());
  memory.matching.erase(std::remove_if(memory.matching.begin(), memory.matching.end(),
                                       [&](int32_t id) { return !listed.count(id); }),
                        memory.matching.end());
}

// The ids handed out after `from` up to and including `to`, in turn (ids
// come round to the low numbers after the limit).
int32_t next_id(int32_t id) { return id + 1 >= id_limit() ? 1 : id + 1; }
int32_t ids_between(int32_t from, int32_t to) {
  const int32_t n = to - from;
  return n >= 0 ? n : n + id_limit();
}

int32_t range_from = 0, range_to = 0;
bool in_range(int32_t id) {
  return id != range_from && ids_between(range_from, id) <= ids_between(range_from, range_to);
}

int32_t remembered_find(const char* name) {
  const uint64_t now = steady_ms();
  const uint64_t now_boot = boot_ms();
  const int32_t newest = newest_id();
  const bool same_name = memory.valid && std::strncmp(memory.name, name, plat_process_name_compare) == 0;
  if (!same_name || newest == 0 || now - memory.listed_at >= refresh_ms || now - memory.searched_at >= pause_ms) {
    if (!same_name || newest == 0) {
      // Another program asked for, or no newest id to tell new processes
      // by: everything is read as new.
      memory.known.clear();
      memory.young.clear();
    }
    std::snprintf(memory.name, sizeof memory.name, "%s", name);
    // Ids handed out since the last search may belong to other processes
    // now than the ones known by them: those are read as new.
    range_from = memory.newest;
    range_to = newest;
    read_list(true, memory.known.empty() ? nullptr : in_range, now_boot);
    memory.listed_at = now;
  } else if (newest != memory.newest) {
    range_from = memory.newest;
    range_to = newest;
    if (ids_between(range_from, range_to) > probe_limit) {
      read_list(false, in_range, now_boot);
    } else {
      for (int32_t id = next_id(range_from);; id = next_id(id)) {
        examine(id, true, now_boot);
        if (id == range_to) break;
      }
    }
  }
  memory.valid = true;
  memory.newest = newest;
  memory.searched_at = now;
  // The young are read again: one of them may have become the program.
  const std::vector<int32_t> young = memory.young;
  for (const int32_t id : young) examine(id, true, now_boot);
  // What was found is checked: it may have ended since.
  while (!memory.matching.empty()) {
    const int32_t id = memory.matching.front();
    if (name_matches(id, name)) return id;
    forget(memory.matching, id);
    memory.known.erase(id);
  }
  return 0;
}

// --- The watched process ----------------------------------------------------

// The process last confirmed by `is`, held by a process descriptor that
// becomes readable when the process ends. Its name is read again now and
// then, as a program can replace itself by another.
constexpr uint64_t rename_check_ms = 500;
struct watched_process {
  int32_t id = 0;
  int fd = -1;
  char name[plat_process_name_compare + 1] = {};
  uint64_t named_at = 0;
};
watched_process watched;

void unwatch() {
  if (watched.fd >= 0) ::close(watched.fd);
  watched = watched_process{};
}

bool watched_has_ended() {
  pollfd p{watched.fd, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return r != 0;
}

bool watched_is(int32_t id, const char* name) {
  if (watched.id == id && watched.fd >= 0 && std::strncmp(watched.name, name, plat_process_name_compare) == 0) {
    if (watched_has_ended()) {
      unwatch();
      return false;
    }
    if (steady_ms() - watched.named_at < rename_check_ms) return true;
    if (name_matches(id, name)) {
      watched.named_at = steady_ms();
      return true;
    }
    unwatch();
    return false;
  }
  unwatch();
  // The descriptor first, then the name: a descriptor taken after the name
  // could belong to a new process that got the id of one just ended.
  const int fd = int(::syscall(SYS_pidfd_open, pid_t(id), 0));
  if (!name_matches(id, name)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (fd >= 0) {
    watched.id = id;
    watched.fd = fd;
    std::snprintf(watched.name, sizeof watched.name, "%s", name);
    watched.named_at = steady_ms();
  }
  return true;
}

int32_t system_find(const char* name) { return remembered_find(name); }

bool system_is(int32_t id, const char* name) { return id > 0 && name && watched_is(id, name); }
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

void plat_process_clock_ahead(uint64_t ms) { clock_ahead.store(ms); }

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
