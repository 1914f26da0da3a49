// Runs tools/controller_sim as a process of its own for end-to-end tests:
//
//   plat_process_use(&own_simulators);       // before the harness's ticks
//   simulator_process sim({"fetch", "--out", dir}, root + "/sim.txt");
//   ... tick until sim.ended() ...
//
// The assistant looks only at the simulators this test program started
// (own_simulators), so a simulator of a test running beside it is not taken
// for its controller. A simulator still running when its object goes is
// killed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

// The process lookup the assistant uses in these tests: the system's list,
// narrowed to the simulators started through simulator_process.
extern const plat_process_backend own_simulators;

// A UDP port on 127.0.0.1 that was free a moment ago (0 when none was).
uint16_t free_udp_port();

// A file's whole content ("" when it cannot be read).
std::string read_host_text(const std::string& path);

class simulator_process {
 public:
  // Starts the simulator with these arguments; what it prints goes to
  // `output_path`.
  simulator_process(std::vector<std::string> args, std::string output_path);
  ~simulator_process();
  simulator_process(const simulator_process&) = delete;
  simulator_process& operator=(const simulator_process&) = delete;

  bool ended();
  int exit_code() const { return exit_code_; }
  int32_t id() const { return id_; }
  std::string output() const { return read_host_text(output_); }
  // Waits (20 s at most) until the process shows in the process list under
  // the simulator's name; false when it ended first or never showed.
  bool wait_visible();

 private:
  std::string output_;
  int32_t id_ = 0;
  bool ended_ = false;
  int exit_code_ = -1;
};
