// Processes: whether a program with a given executable file name runs, and
// the few operations on child processes that the tools and tests need.
//
// The look-up goes through a backend, the system's process list unless a
// test sets its own with plat_process_use.
#pragma once
#include <cstdint>

// Executable file names are compared case-sensitively over at most this many
// characters, as the system's process list holds them.
constexpr int plat_process_name_compare = 32;

struct plat_process_backend {
  // The id of a running process with that executable file name, 0 if none.
  int32_t (*find)(const char* name);
  // Whether the process `id` runs and its executable file name is `name`.
  bool (*is)(int32_t id, const char* name);
};

// The backend to use from now on; nullptr returns to the system's.
void plat_process_use(const plat_process_backend* backend);

int32_t plat_process_find(const char* name);
bool plat_process_is(int32_t id, const char* name);

// The system's look-up, whatever the backend: the ids of every running
// process with that executable file name (at most `max` of them); returns
// how many were found. The name is the base name of the process's
// executable file, or, where that cannot be read, of its first argument.
int plat_process_find_all(const char* name, int32_t* ids, int max);
extern const plat_process_backend plat_process_system_backend;

// The clock the system's look-up goes by (how young a process is, how long
// the search paused, when the whole list is read again) runs `ms`
// milliseconds ahead of the system's from now on; 0, the default, is the
// system's own time. Tests move it on instead of waiting. (The Windows
// look-up reads the whole list every time and keeps no times.)
void plat_process_clock_ahead(uint64_t ms);

// This process's id.
int32_t plat_process_self();

// Starts `argv[0]` with the arguments argv[1..] (nullptr-terminated), its
// standard output and error going to `output_path` (nullptr: inherited).
// Returns the child's id, 0 when it could not be started.
int32_t plat_process_start(const char* const* argv, const char* output_path);
// Whether the child has ended, without waiting; on true `exit_code` holds its
// exit status (128 + the signal when a signal ended it) and the child is gone.
bool plat_process_done(int32_t id, int& exit_code);
// Ends the child at once and waits for it.
void plat_process_kill(int32_t id);
