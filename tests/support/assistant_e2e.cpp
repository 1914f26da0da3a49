/*
 * Runs the assistant core for end-to-end tests. boot builds the harness, points the server link at
 * the given port and the simulator's side at a free UDP port, then takes the first tick and reads
 * the controller link's port. tick paces each step either by a 10 ms wall-clock schedule or
 * through the reply pacer. The click helpers press at a button's centre, with a tick after the
 * press and after the release. The process backend set in boot stays in place until shut_down
 * gives it back.
 */
#include "support/assistant_e2e.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/settings.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "pages/main_page.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/simulator_process.h"

bool assistant_e2e::boot(uint16_t server_port, const std::function<void()>& before,
                         const content_server_process* told_by) {
  harness::options with_connection_test;
  with_connection_test.connection_test = true;
  h = std::make_unique<harness>(with_connection_test);
  // Made after the harness, whose start-up resets the server link.
  pacer = told_by ? reply_pacer::told_by(*told_by) : reply_pacer::patient();
  std::snprintf(settings.server_address, sizeof settings.server_address, "127.0.0.1");
  settings.server_port = server_port;
  settings.server_local_port = 0;
  // A free UDP port for the simulator; when none is found, boot gives up before the first tick.
  out_port = free_udp_port();
  if (out_port == 0) return false;
  settings.sim_in_port = 0;
  settings.sim_out_port = out_port;
  std::snprintf(settings.sim_host, sizeof settings.sim_host, "127.0.0.1");
  plat_process_use(&own_simulators);
  if (before) before();
  // The real-time schedule counts from here, so time spent booting is not owed to the first 10 ms
  // step.
  next_tick_ms_ = plat_now_ms();
  tick();
  // The first tick opens the controller link; its port (0 when it did not open) decides boot's
  // result.
  in_port = sim_link_port();
  return in_port != 0;
}

void assistant_e2e::shut_down() {
  if (!h) return;
  h.reset();
  plat_process_use(nullptr);
}

void assistant_e2e::tick() {
  ++ticks;
  if (real_time) {
    // As the window's timer gives them; a late tick does not make the next
    // ones hurry.
    next_tick_ms_ += 10;
    const uint64_t now = plat_now_ms();
    // Example: with a target of 1010 and a now of 1004, it sleeps 6 ms; with a now of 1015, it
    // does not sleep and the schedule restarts at 1015.
    if (next_tick_ms_ > now)
      plat_sleep_ms(uint32_t(next_tick_ms_ - now));
    else
      next_tick_ms_ = now;
    h->tick();
    return;
  }
  pacer.before_tick();
  h->tick();
  plat_sleep_ms(1);  // the simulator runs beside us
}

void assistant_e2e::click_on(const button_rec& b) {
  // Integer centre: a button at x 100 with width 41 is pressed at x 120.
  h->press(b.x + b.width / 2, b.y + b.height / 2);
  tick();
  h->release();
  tick();
}

void assistant_e2e::click_row(const std::string& name) {
  for (const list_row& r : main_list_rows)
    if (r.active && name == r.text) {
      click_on(r.button);
      return;
    }
  ADD_FAILURE() << name << " is not in the list";
}

int assistant_e2e::select_all_rows() {
  for (const list_row& r : main_list_rows)
    if (r.active) click_on(r.button);
  // The selection count is read after the clicks; it is not the number of clicks made.
  return selection_count;
}

std::vector<std::string> assistant_e2e::rows() const {
  std::vector<std::string> v;
  for (const list_row& r : main_list_rows)
    if (r.active) v.push_back(r.text);
  return v;
}

std::vector<std::string> assistant_e2e::sim_args(std::vector<std::string> more) const {
  // The assistant's listening port comes first and the simulator's second, for example
  // "50123:50124".
  std::vector<std::string> a = {"--sim-ports", std::to_string(in_port) + ":" + std::to_string(out_port),
                                "--sim-host", "127.0.0.1"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}
