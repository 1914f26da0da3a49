// The assistant's process: start-up, the 10 ms tick, the end sequence, the
// software timers and the window message handling.
#pragma once
#include <cstdint>
#include <string>

struct soft_timer {
  uint16_t expired = 0;
  uint16_t period_ms = 0;
  uint16_t elapsed_ms = 0;
};

extern bool exit_requested;
extern bool low_disk_warned;
extern bool first_tick_done;
extern soft_timer page_timer;
extern soft_timer main_page_timer;
extern soft_timer spare_timer;

void timers_tick();
// Adds 10 ms to the repaint counter; true every 100 ms when the frame is dirty.
bool refresh_due();

// Work that belongs to the pages layer above the shell. A hook left empty is
// skipped.
struct shell_hooks {
  void (*setup_load)() = nullptr;  // start-up, after the resource import
  // First tick, between the server link's start and the simulator link's:
  // the serial bridge's library when the setup asks for it.
  void (*first_tick)() = nullptr;
  // Files dropped on the window: their Windows-style paths (empty for one
  // the program cannot name) and how many there were.
  void (*drop)(const char* const* paths, uint32_t count) = nullptr;
};
extern shell_hooks shell;

// Called with each step's name just before the tick runs it ("fs_step",
// "timers_tick", "page_dispatch(1)", "page_dispatch(0)", the first tick's
// "server_link_start", "first_tick_hook", "sim_link_start",
// "local_host_lookup", then "link_poll", "server_reply_check",
// "server_retry_step"). Empty (the default) for none; tests follow the order.
extern void (*shell_tick_trace)(const char* step);

constexpr const char* revision_text = "4.01";

// The single-instance lock (storage_lock). True when this run holds it. A
// run refused it (another one runs, or no lock can be made) has been told
// so in a message box and ends at its first tick touching nothing. The
// program's entry asks before it opens any window; start-up asks as well.
bool app_instance_lock();
// The start-up sequence (lock, store, import, setup, revision, Main page).
// A storage file that is there but cannot be read is named in a message
// box, and the run ends touching nothing.
void app_startup();
// One tick, in the fixed order of the shell.
void app_tick();
// One window message (the window procedure); runs the end sequence when
// exit_requested is found set after a message it handles. Returns false once
// the program has ended.
bool app_handle_event(const struct plat_event& event);
// The end sequence: free-space rules, save, links closed. Returns the free
// MiB measured (0 when the query failed).
uint64_t app_end_sequence();
// The desktop session ends (log-off, shut-down, SIGTERM or SIGHUP): the end
// sequence, at once, with message boxes acknowledged as they come (no one
// is there to answer them).
void app_session_end();
bool app_ended();
// What the run came to, for the process's exit code: app_exit_ok when it
// ended in order; app_exit_failed when the end-of-run save failed or was
// refused for lack of disk space (the run's changes are lost), or when the
// instance lock could not be made at all. app_exit_usage is main's, for an
// option or a variable that cannot be used.
enum : int { app_exit_ok = 0, app_exit_failed = 1, app_exit_usage = 2 };
int app_exit_status();
// The revision check of start-up (rewrites "Revision" when it is not 4.01).
void app_revision_check();

// Back to the state of a new process (tests boot the core many times).
void app_reset();
