// A program of this build (the assistant, the uninstaller...) run as a
// process of its own, the way a user's desktop runs it: started with an
// environment of its own, sent signals, waited for.
//
//   program_process app({"HOME=/tmp/x", assistant, "--headless"}, out);
//   ... app.signal("TERM"); app.wait_end(); app.exit_code() ...
//
// A process still running when its object goes is killed. POSIX only: the
// Windows phase drives its programs from scripts under Wine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class program_process {
 public:
  // `args`: "NAME=value" settings for its environment (on top of this
  // process's), then the program and its arguments. What it prints goes to
  // `output_path`.
  program_process(std::vector<std::string> args, std::string output_path);
  ~program_process();
  program_process(const program_process&) = delete;
  program_process& operator=(const program_process&) = delete;

  int32_t id() const { return id_; }
  bool ended();
  // Exit status; 128 + the signal when a signal ended it; -1 while it runs.
  int exit_code() const { return exit_code_; }
  // Sends the signal of that name ("TERM", "HUP", "KILL").
  void signal(const char* name);
  // Polls (every 20 ms, `limit_s` seconds at most: a bound for a program
  // that hangs, never a measure) until the process ends or `ready` says yes.
  bool wait_end(int limit_s = 120);
  template <class F>
  static bool wait_for(F&& ready, int limit_s = 120) {
    for (int i = 0; i < limit_s * 50; ++i) {
      if (ready()) return true;
      pause_ms(20);
    }
    return ready();
  }
  std::string output() const;

 private:
  static void pause_ms(uint32_t ms);
  std::string output_;
  int32_t id_ = 0;
  bool ended_ = false;
  int exit_code_ = -1;
};

// Whether some process holds the flock of `file` now (flock(1) cannot take
// it): the assistant's single-instance lock.
bool lock_file_held(const std::string& file);
// A shell word for `text`.
std::string shell_quoted(const std::string& text);
// The exit code of a command that std::system ran through the POSIX shell,
// from the status it returned; -1 when the command did not end by itself
// (a signal) or could not be run.
int shell_exit_code(int system_status);
