// Process-level services: the named single-instance lock, time and sleeping.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Takes the single-instance lock for this process: on Windows the
// system-wide named mutex `name`, and on every system a lock held on the
// file `lock_file` (a Windows-style path beside the data it guards; its
// folder is made when missing), so two programs that would share that data
// exclude each other whatever their environment. `busy` when another holder
// has it (another instance runs); `failed` when no lock can be made at all,
// with the reason in `problem` (a caller must then act as if another
// instance ran: without the lock nothing keeps a second copy out). The lock
// is released by plat_instance_unlock or when the process ends; the lock
// file goes with it (here at the unlock, on Windows when its handle closes).
enum class plat_lock_result { taken, busy, failed };
plat_lock_result plat_instance_lock(const char* name, const char* lock_file, std::string* problem = nullptr);
void plat_instance_unlock();
// Whether some holder, this process included, has that lock now; takes
// nothing (the uninstaller asks before it removes the data).
bool plat_instance_lock_held(const char* name, const char* lock_file);

void plat_sleep_ms(uint32_t ms);
uint64_t plat_now_ms();
// CPU time used by this process so far, in microseconds.
uint64_t plat_cpu_time_us();

// Memory for a large buffer that lives as long as the program (the store's
// image), or nullptr. Where the system allows, it is backed by large pages:
// a process that maps fewer pages costs less each time it wakes, which is
// what an idle program does a hundred times a second. Freed with std::free.
void* plat_alloc_large(size_t size);

// Sets (or with nullptr removes) an environment variable of this process.
void plat_set_env(const char* name, const char* value);
// The value of an environment variable of this process, as plat_set_env
// left it; nullptr when it is not set. Valid until the variable changes.
const char* plat_get_env(const char* name);
