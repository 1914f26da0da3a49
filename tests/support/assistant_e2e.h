// The assistant's core (through the headless harness) with its server link
// pointed at a content server on 127.0.0.1 and its controller link waiting
// for the controller simulator there: what the end-to-end tests and the
// benchmarks that drive whole transfers share.
//
//   assistant_e2e a;
//   a.boot(server.port());                 // the first tick starts both links
//   simulator_process sim(a.sim_args({"fetch", "--out", dir}), log);
//   a.run_until([&] { return sim.ended(); });
//
// The ticks run faster than real time, each given the real time its server
// reply needs (`pacer`, see support/reply_pacer.h) and a millisecond for the
// simulator beside it; with `real_time` they come at the window timer's 10 ms
// pace instead.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/reply_pacer.h"

struct button_rec;
class content_server_process;

class assistant_e2e {
 public:
  assistant_e2e() = default;
  ~assistant_e2e() { shut_down(); }
  assistant_e2e(const assistant_e2e&) = delete;
  assistant_e2e& operator=(const assistant_e2e&) = delete;

  // Makes the harness (with the connection test), points the server link at
  // `server_port` and the controller link at a free port for the simulator,
  // runs `before`, then the first tick. With `told_by` (a content server
  // started with --verbose) each transmission waits for its reply or the
  // server's word that it dropped it; otherwise up to ten seconds for a
  // reply. false when the controller link did not open.
  bool boot(uint16_t server_port, const std::function<void()>& before = {},
            const content_server_process* told_by = nullptr);
  // Ends the harness and gives the process backend back (also when the
  // object goes).
  void shut_down();

  void tick();
  template <class F>
  bool run_until(F condition, uint64_t max_ticks = 60000) {
    for (uint64_t i = 0; i < max_ticks; ++i) {
      if (condition()) return true;
      tick();
    }
    return condition();
  }
  // A press and a release in the middle of a button, a tick after each.
  void click_on(const button_rec& b);
  // Clicks the Main page's row showing `name`; a test failure when the
  // first screen of the list has none.
  void click_row(const std::string& name);
  // Clicks every row on the first screen of the Main page's list; the
  // selection's count after.
  int select_all_rows();
  // The texts of the Main page's active rows.
  std::vector<std::string> rows() const;
  // The simulator's options that point it at this assistant, then `more`.
  std::vector<std::string> sim_args(std::vector<std::string> more) const;

  std::unique_ptr<harness> h;
  uint16_t in_port = 0;   // where the assistant's controller link listens
  uint16_t out_port = 0;  // where the simulator listens
  reply_pacer pacer = reply_pacer::patient();
  bool real_time = false;
  uint64_t ticks = 0;

 private:
  uint64_t next_tick_ms_ = 0;
};
