#include "support/program_process.h"

#include <cstdlib>
#include <filesystem>

#include "platform/process.h"
#include "platform/system.h"
#include "support/simulator_process.h"

program_process::program_process(std::vector<std::string> args, std::string output_path)
    : output_(std::move(output_path)) {
  args.insert(args.begin(), "/usr/bin/env");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  id_ = plat_process_start(argv.data(), output_.c_str());
}

program_process::~program_process() {
  if (id_ > 0 && !ended_) plat_process_kill(id_);
}

bool program_process::ended() {
  if (!ended_ && id_ > 0 && plat_process_done(id_, exit_code_)) ended_ = true;
  return ended_ || id_ <= 0;
}

void program_process::signal(const char* name) {
  if (id_ <= 0 || ended_) return;
  std::system(("kill -" + std::string(name) + " " + std::to_string(id_) + " 2>/dev/null").c_str());
}

bool program_process::wait_end(int limit_s) {
  return wait_for([this] { return ended(); }, limit_s);
}

std::string program_process::output() const { return read_host_text(output_); }

void program_process::pause_ms(uint32_t ms) { plat_sleep_ms(ms); }

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int shell_exit_code(int system_status) {
  // The wait status: the exit code in the second byte, a signal in the low
  // seven bits.
  if (system_status == -1 || (system_status & 0x7F) != 0) return -1;
  return (system_status >> 8) & 0xFF;
}

bool lock_file_held(const std::string& file) {
  // Read from the system's table of locks: trying to take the lock, even
  // for a moment, could make a program that starts just then think another
  // one runs.
  if (!std::filesystem::exists(file)) return false;
  const std::string q = shell_quoted(file);
  return std::system(("i=$(stat -L -c %i " + q + " 2>/dev/null) && [ -n \"$i\" ] && "
                      "grep -q \"FLOCK .*:$i \" /proc/locks").c_str()) == 0;
}
