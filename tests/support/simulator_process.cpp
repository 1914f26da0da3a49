/*
 * Starts the controller simulator as a child process and records its id in a process-wide set,
 * which the own_simulators lookup consults so that the find and is entries only ever report
 * simulators this program started. The destructor kills a simulator that has not been seen to end
 * and drops its id from the set. ended asks the platform only until the first end is seen, then
 * keeps that answer and the exit code.
 */
#include "support/simulator_process.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "controller_link/link.h"
#include "platform/system.h"
#include "platform/udp.h"
#include "support/build_paths.h"

namespace {
// Function-local static, so the set exists before any simulator_process or lookup uses it.
std::set<int32_t>& own_children() {
  static std::set<int32_t> ids;
  return ids;
}
}  // namespace

// find looks at no more than 64 system matches for the name and returns the first one started
// here, or 0; is needs both membership here and the system's own check.
const plat_process_backend own_simulators = {
    [](const char* name) -> int32_t {
      int32_t ids[64];
      const int n = plat_process_find_all(name, ids, 64);
      for (int i = 0; i < n; ++i)
        if (own_children().count(ids[i])) return ids[i];
      return 0;
    },
    [](int32_t id, const char* name) {
      return own_children().count(id) > 0 && plat_process_system_backend.is(id, name);
    },
};

uint16_t free_udp_port() {
  plat_udp* s = plat_udp_create();
  if (!s) return 0;
  uint16_t port = 0;
  // Binding to port 0 lets the system pick a free port; closing frees it again, so another socket
  // may take it before the test binds it.
  if (plat_udp_bind(s, "127.0.0.1", 0)) port = plat_udp_local_port(s);
  plat_udp_close(s);
  return port;
}

std::string read_host_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

simulator_process::simulator_process(std::vector<std::string> args, std::string output_path)
    : output_(std::move(output_path)) {
  args.insert(args.begin(), qa_tool_controller_sim);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  id_ = plat_process_start(argv.data(), output_.c_str());
  own_children().insert(id_);
}

simulator_process::~simulator_process() {
  if (!ended_) plat_process_kill(id_);
  own_children().erase(id_);
}

bool simulator_process::ended() {
  if (!ended_ && plat_process_done(id_, exit_code_)) ended_ = true;
  return ended_;
}

bool simulator_process::wait_visible() {
  // 4000 rounds with a 5 ms sleep give the 20 s bound.
  for (int i = 0; i < 4000; ++i) {
    int32_t ids[64];
    const int n = plat_process_find_all(sim_process_name, ids, 64);
    if (std::find(ids, ids + n, id_) != ids + n) return true;
    if (ended()) return false;
    plat_sleep_ms(5);
  }
  return false;
}
