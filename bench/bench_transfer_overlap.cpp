// A transfer of eight 100 KB files from the content server to the controller
// simulator, with the assistant's core ticking at the real 10 ms pace, and
// the two things it overlaps measured on their own:
//
//   downloads  the eight files fetched by the Main page's fetcher with no
//              controller reading (from the first file-information request to
//              the last file stored);
//   one read   the controller reading one 100 KB file that is already in the
//              store (from command 41 to its last byte);
//   eight reads  the same for the eight files (the controller's own share);
//   transfer   the whole transfer from the server: from command 41 to the
//              controller's last byte.
//
// The downloads and the reads overlap when the transfer takes little more
// than the longer of the two shares plus one file of the other. Run by
// bench/transfer_overlap.sh; a content-server reply delay in ms may be given
// as the first argument (a distant server instead of one on this PC).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/pages.h"
#include "base/settings.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "pages/fetcher.h"
#include "pages/main_page.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/udp.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "support/assistant_e2e.h"
#include "support/content_server_process.h"
#include "support/harness.h"
#include "support/simulator_process.h"

namespace fs = std::filesystem;

namespace {

constexpr int file_count = 8;
constexpr uint32_t file_size = 102400;  // header included, as the store holds it

std::string name_of(int i) { return "Bench Effect " + std::to_string(i + 1); }

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "bench_transfer_overlap: %s\n", why.c_str());
  std::exit(1);
}

// The assistant ticking at the real 10 ms pace, as the window's timer gives
// the ticks.
struct world : assistant_e2e {
  fs::path catalogue;
  content_server_process server;

  explicit world(const std::string& delay_ms) {
    catalogue = fs::temp_directory_path() / ("quorvan-overlap-" + std::to_string(std::random_device{}()));
    fs::create_directories(catalogue / "Light Effects");
    uint32_t x = 7;
    for (int i = 0; i < file_count; ++i) {
      std::vector<uint8_t> file(file_size);
      uint8_t header[256];
      const int n = fs_make_header(header, name_of(i).c_str(), "", "Light Effect", "2.00");
      std::copy(header, header + n, file.begin());
      for (size_t k = size_t(n); k < file.size(); ++k) file[k] = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
      std::ofstream(catalogue / "Light Effects" / (name_of(i) + ".rsc"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    std::vector<std::string> options{"--root", catalogue.string()};
    if (!delay_ms.empty()) options.insert(options.end(), {"--delay", delay_ms});
    if (!server.start(options)) give_up("the content server did not start: " + server.log());
    real_time = true;
    if (!boot(server.port())) give_up("the controller link did not open");
    if (!run_until([] { return fetch_state == fetch_state_idle && server_reachable == 1; }, 3000))
      give_up("the connection test did not pass");
  }
  ~world() {
    shut_down();
    server.stop();
    std::error_code ec;
    fs::remove_all(catalogue, ec);
  }

  void open_server_list() {
    click_on(*main_buttons[main_server_lights]);
    if (!run_until([] { return fetch_state == fetch_state_idle && fetch_requests == 0; }, 3000))
      give_up("the list file did not come");
  }
  void wait_for_watch() {
    run_until([] { return transfer_active == 0 && fetch_state == fetch_state_idle; }, 1000);
  }
};

struct timing {
  double seconds = 0;
  uint64_t ticks = 0;
};

// Command 41 to the controller's last byte, with the simulator fetching.
// The downloads inside the last transfer: from the first file's request to
// the last file stored.
timing downloads_during_transfer;

timing controller_fetch(world& w, bool* overlapped) {
  const fs::path out = fs::path(w.h->root()) / "fetched";
  fs::remove_all(out);
  fs::create_directories(out);
  const std::string log = (fs::path(w.h->root()) / "sim.txt").string();
  simulator_process sim(w.sim_args({"--timeout", "120", "fetch", "--out", out.string()}), log);
  uint64_t start_ms = 0, start_tick = 0, end_ms = 0, end_tick = 0;
  int exit_code = -1;
  bool done = false;
  // Command 42 sets what is outstanding to twice the transfer's bytes and
  // every read lowers it: the last byte is read when half of it is left.
  bytes_outstanding = 0;
  uint32_t peak = 0;
  uint64_t info_ms = 0, info_tick = 0;
  downloads_during_transfer = timing{};
  while (!done) {
    if (!info_ms && fetch_state == fetch_state_file_info) info_ms = plat_now_ms(), info_tick = w.ticks;
    if (info_ms && !downloads_during_transfer.ticks && fetch_state == fetch_state_transfer_end)
      downloads_during_transfer = {double(plat_now_ms() - info_ms) / 1000.0, w.ticks - info_tick};
    if (!start_ms && transfer_active) start_ms = plat_now_ms(), start_tick = w.ticks;
    peak = std::max(peak, bytes_outstanding);
    if (start_ms && !end_ms && peak && bytes_outstanding == peak / 2)
      end_ms = plat_now_ms(), end_tick = w.ticks;
    if (overlapped && fetch_state == fetch_state_downloads && transfer_total &&
        bytes_outstanding < 2 * transfer_total)
      *overlapped = true;
    done = sim.ended();
    exit_code = sim.exit_code();
    if (w.ticks - start_tick > 60000 && start_ms) break;
    w.tick();
  }
  if (!done) {
    plat_process_kill(sim.id());  // give_up ends the program without unwinding
    give_up("the simulator did not finish");
  }
  if (exit_code != 0 || !end_ms)
    give_up("the simulator failed (exit " + std::to_string(exit_code) + "):\n" + sim.output());
  w.wait_for_watch();
  return {double(end_ms - start_ms) / 1000.0, end_tick - start_tick};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string delay = argc > 1 ? argv[1] : "";
  world w(delay);

  // The downloads on their own: the fetcher fetches the selection with no
  // controller reading (a transfer that no controller follows).
  w.open_server_list();
  w.select_all_rows();
  if (selection_count != file_count) give_up("the list did not offer the eight files");
  transfer_active = 1;
  list_ready = 0, files_ready = 0, transfer_total = 0;
  build_transfer_list();
  fetch_requests |= fetch_transfer_files;
  uint64_t ask_ms = plat_now_ms(), ask_tick = w.ticks, first_ms = 0, first_tick = 0;
  w.run_until([&] {
    if (!first_ms && fetch_state == fetch_state_downloads) first_ms = plat_now_ms(), first_tick = w.ticks;
    return fetch_state == fetch_state_transfer_end;
  }, 100000);
  const uint64_t stored_ms = plat_now_ms(), stored_tick = w.ticks;
  if (files_ready != file_count) give_up("the downloads did not complete");
  w.wait_for_watch();
  const timing downloads{double(stored_ms - ask_ms) / 1000.0, stored_tick - ask_tick};
  const timing downloads_only{double(stored_ms - first_ms) / 1000.0, stored_tick - first_tick};

  // The controller's reading on its own: the same files from the store.
  // One file, then all eight (the store list shows them in store order).
  w.click_on(*main_buttons[main_store_lights]);
  w.click_on(main_list_rows[0].button);
  if (selection_count != 1) give_up("the store list did not offer the file");
  const timing one_read = controller_fetch(w, nullptr);
  w.click_on(*main_buttons[main_store_lights]);
  w.select_all_rows();
  if (selection_count != file_count) give_up("the store list did not offer the eight files");
  const timing eight_reads = controller_fetch(w, nullptr);

  // The whole transfer from the server.
  w.open_server_list();
  w.select_all_rows();
  bool overlapped = false;
  const timing transfer = controller_fetch(w, &overlapped);

  const double bound_a = downloads.seconds + one_read.seconds;
  const double bound_b = eight_reads.seconds + downloads.seconds / file_count;
  std::printf("eight 100 KB files (%u bytes each), ticks at 10 ms%s%s%s\n", file_size,
              delay.empty() ? "" : ", server replies delayed by ", delay.c_str(), delay.empty() ? "" : " ms");
  std::printf("  downloads alone:         %7.2f s (%llu ticks; %.2f s from the first download on)\n",
              downloads.seconds, (unsigned long long)downloads.ticks, downloads_only.seconds);
  std::printf("  one controller read:     %7.2f s (%llu ticks)\n", one_read.seconds,
              (unsigned long long)one_read.ticks);
  std::printf("  eight controller reads:  %7.2f s (%llu ticks)\n", eight_reads.seconds,
              (unsigned long long)eight_reads.ticks);
  std::printf("  transfer, 41 to the last byte: %7.2f s (%llu ticks); reads while downloading: %s\n",
              transfer.seconds, (unsigned long long)transfer.ticks, overlapped ? "yes" : "no");
  std::printf("  downloads inside the transfer: %7.2f s (%llu ticks)\n", downloads_during_transfer.seconds,
              (unsigned long long)downloads_during_transfer.ticks);
  std::printf("  transfer / (downloads + one read)       = %.3f\n", transfer.seconds / bound_a);
  std::printf("  transfer / (eight reads + one download) = %.3f\n", transfer.seconds / bound_b);
  std::printf("  transfer / (downloads + eight reads)    = %.3f (1.0 would be no overlap at all)\n",
              transfer.seconds / (downloads.seconds + eight_reads.seconds));
  return 0;
}
