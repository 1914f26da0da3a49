// An endurance run: the assistant's core ticking at the real 10 ms pace for
// a given number of minutes while the controller simulator fetches one
// selection after another, and the content server loses 30 % of the
// requests. The selections alternate between the server's list (files that
// change between rounds, so every round really downloads) and the store's
// list (files read from the store only). At the end the load stops and the
// assistant idles for ten seconds.
//
// Reported: transfers done and failed (with the first reasons), the process's
// resident memory and open file descriptors after a warm-up round and at the
// end (the goals: no more than 1 MiB of growth, not one descriptor more),
// and the CPU used while idle. Exit status 1 when a goal is missed or no
// transfer succeeded. Run by bench/soak.sh.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/pages.h"
#include "base/settings.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "pages/fetcher.h"
#include "pages/information.h"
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

constexpr int file_count = 6;

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "bench_soak: %s\n", why.c_str());
  std::exit(1);
}

// Resident memory in KiB, from the kernel's account of this process.
long resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}
long open_descriptors() {
  long n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    ++n;
  return n - 1;  // the listing's own descriptor
}

std::string name_of(int i) { return "Soak Effect " + std::to_string(i + 1); }

// The assistant ticking at the real 10 ms pace, as the window's timer gives
// the ticks.
struct world : assistant_e2e {
  fs::path catalogue;
  content_server_process server;
  std::mt19937 random{20261215};

  explicit world(const std::string& loss) {
    catalogue = fs::temp_directory_path() / ("quorvan-soak-" + std::to_string(std::random_device{}()));
    fs::create_directories(catalogue / "Light Effects");
    for (int i = 0; i < file_count; ++i) publish(i);
    if (!server.start({"--root", catalogue.string(), "--loss", loss, "--seed", "22"}))
      give_up("the content server did not start: " + server.log());
    real_time = true;
    if (!boot(server.port())) give_up("the controller link did not open");
    if (!run_until([] { return fetch_state == fetch_state_idle && server_reachable == 1; }, 6000))
      give_up("the connection test did not pass: " + std::string(info_message));
  }
  ~world() {
    shut_down();
    server.stop();
    std::error_code ec;
    fs::remove_all(catalogue, ec);
  }

  // A new version of a catalogue file: 1 to 8 KB of fresh bytes. (The link
  // asks for 400 bytes at a time and repeats a lost request after a second:
  // at 30 % loss a 60 KB file takes about a minute.)
  void publish(int i) {
    const uint32_t size = 1024 + random() % (7 * 1024);
    std::vector<uint8_t> file(size);
    uint8_t header[256];
    const int n = fs_make_header(header, name_of(i).c_str(), "", "Light Effect", "2.00");
    std::copy(header, header + n, file.begin());
    for (size_t k = size_t(n); k < file.size(); ++k) file[k] = uint8_t(random() >> 13);
    const fs::path path = catalogue / "Light Effects" / (name_of(i) + ".rsc");
    const fs::path part = path.string() + ".part";
    std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    fs::rename(part, path);
  }

  // A message box on the Information page: its text, and back to the Main
  // page as its Exit button does.
  std::string dismiss_message() {
    if (h->page() != page_information) return "";
    std::string text = info_message;
    current_page = info_return_page;
    tick();
    return text;
  }
};

struct tally {
  int done = 0;
  int failed = 0;
  long bytes = 0;
  std::map<std::string, int> reasons;
  void fail(const std::string& why) {
    ++failed;
    ++reasons[why.substr(0, 120)];
  }
};

// One round: a list, everything on it selected, the simulator fetching it.
void one_round(world& w, int round, tally& t) {
  // The harness keeps every text drawn for the tests to read; here nothing
  // reads them, and over an hour they would be most of the growth measured.
  w.h->clear_texts();
  const bool from_server = round % 3 != 2;
  if (from_server) {
    // One to three catalogue files change before the round.
    for (int k = 0, n = 1 + round % 3; k < n; ++k) w.publish(int(w.random() % file_count));
  }
  w.click_on(*main_buttons[from_server ? main_server_lights : main_store_lights]);
  if (!w.run_until([&] { return (fetch_state == fetch_state_idle && fetch_requests == 0) ||
                                w.h->page() == page_information; }, 12000)) {
    t.fail("the list did not come");
    return;
  }
  if (const std::string m = w.dismiss_message(); !m.empty()) {
    t.fail("list: " + m);
    return;
  }
  if (w.select_all_rows() == 0) {
    t.fail(from_server ? "nothing to select on the server's list" : "nothing to select on the store's list");
    return;
  }
  const fs::path out = fs::path(w.h->root()) / "fetched";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out);
  simulator_process sim(w.sim_args({"--timeout", "300", "fetch", "--out", out.string()}),
                        (fs::path(w.h->root()) / "sim.txt").string());
  // Ten minutes of ticks at most; the simulator itself gives up after five
  // silent minutes.
  const bool ended = w.run_until([&] { return sim.ended(); }, 60000);
  if (!ended) {
    plat_process_kill(sim.id());
    w.run_until([&] { return sim.ended(); }, 500);
    t.fail("the simulator did not finish");
  } else if (sim.exit_code() != 0) {
    std::string o = sim.output();
    while (!o.empty() && o.back() == '\n') o.pop_back();
    t.fail("simulator exit " + std::to_string(sim.exit_code()) + ": " + o.substr(o.rfind('\n') + 1));
  } else {
    ++t.done;
    for (const auto& f : fs::directory_iterator(out, ec)) t.bytes += long(f.file_size());
  }
  // The watch ends the transfer; a message it left is a failure of its own.
  w.run_until([] { return transfer_active == 0 && fetch_state == fetch_state_idle; }, 1500);
  if (const std::string m = w.dismiss_message(); !m.empty()) t.fail("after the transfer: " + m);
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
  const std::string loss = argc > 2 ? argv[2] : "0.3";
  world w(loss);
  const long boot_kib = resident_kib(), boot_fds = open_descriptors();

  tally t;
  int round = 0;
  // A warm-up round of each kind first: the figures at the start are taken
  // once every kind of round has run once.
  for (; round < 3; ++round) one_round(w, round, t);
  const long start_kib = resident_kib(), start_fds = open_descriptors();
  const uint64_t start_ms = plat_now_ms();
  const uint64_t end_ms = start_ms + uint64_t(minutes * 60000.0);
  uint64_t report_ms = start_ms + 300000;
  long peak_kib = start_kib;
  std::printf("soak: %.1f min, content server losing %s of the requests; after boot %ld KiB, %ld descriptors\n",
              minutes, loss.c_str(), boot_kib, boot_fds);
  std::printf("  start (after %d warm-up rounds): %ld KiB resident, %ld descriptors\n", round, start_kib, start_fds);
  std::fflush(stdout);
  while (plat_now_ms() < end_ms) {
    one_round(w, round++, t);
    peak_kib = std::max(peak_kib, resident_kib());
    if (plat_now_ms() >= report_ms) {
      report_ms += 300000;
      std::printf("  %5.1f min: %d transfers done, %d failed, %ld KiB resident, %ld descriptors\n",
                  double(plat_now_ms() - start_ms) / 60000.0, t.done, t.failed, resident_kib(), open_descriptors());
      std::fflush(stdout);
    }
  }
  const long end_kib = resident_kib(), end_fds = open_descriptors();
  const double load_minutes = double(plat_now_ms() - start_ms) / 60000.0;

  // The load stops: ten seconds of idle ticks, the first two not counted.
  w.run_until([] { return false; }, 200);
  const std::clock_t c0 = std::clock();
  const uint64_t t0 = plat_now_ms();
  w.run_until([] { return false; }, 1000);
  const double idle_cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
  const double idle_span = double(plat_now_ms() - t0) / 1000.0;

  std::printf("  end after %.1f min of load (%d rounds): %ld KiB resident (peak %ld), %ld descriptors\n",
              load_minutes, round, end_kib, peak_kib, end_fds);
  std::printf("transfers done:   %d (%.1f MB fetched by the simulator)\n", t.done, double(t.bytes) / 1e6);
  std::printf("transfers failed: %d\n", t.failed);
  for (const auto& [why, n] : t.reasons) std::printf("    %4d x %s\n", n, why.c_str());
  const long growth = end_kib - start_kib;
  std::printf("resident memory:  %ld KiB -> %ld KiB (%+ld KiB; goal at most +1024)\n", start_kib, end_kib, growth);
  std::printf("descriptors:      %ld -> %ld (goal: no more)\n", start_fds, end_fds);
  std::printf("idle CPU:         %.3f s over %.1f s = %.2f %% of one core\n", idle_cpu, idle_span,
              100.0 * idle_cpu / idle_span);
  const bool ok = growth <= 1024 && end_fds <= start_fds && t.done > 0;
  std::printf("%s\n", ok ? "goals met" : "GOALS MISSED");
  return ok ? 0 : 1;
}
