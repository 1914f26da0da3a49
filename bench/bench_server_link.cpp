// A 1 MiB download from tools/content_server on the loopback address, against
// the design limit of one 400-byte chunk per 10 ms tick (40 KB/s).
//
// Two runs: the ticks driven back to back (each as soon as the reply is in),
// which gives the link's own cost and the ticks it needs per chunk; and the
// ticks paced at the real 10 ms, which gives the rate a user sees. Each tick
// does what the assistant's tick does for a download: the step (as the Main
// page's tick runs it), one store step, the reply check and the repetition.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/system.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/content_server_process.h"
#include "support/reply_pacer.h"

namespace fs = std::filesystem;

namespace {
constexpr uint32_t file_size = 1048576;
constexpr double design_limit = 40000;  // bytes per second: 400 bytes per 10 ms tick
const char* const file_name = "Bench Megabyte";

struct setup {
  fs::path root;
  content_server_process server;
  setup() {
    root = fs::temp_directory_path() / ("quorvan-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "Extras");
    std::vector<uint8_t> file(file_size);
    uint8_t header[256];
    const int h = fs_make_header(header, file_name, "", "Product Program", "1.00");
    std::copy(header, header + h, file.begin());
    uint32_t x = 1;
    for (size_t i = size_t(h); i < file.size(); ++i) file[i] = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    std::ofstream(root / "Extras" / "Bench Megabyte.rsc", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!server.start({"--root", root.string()})) {
      std::fprintf(stderr, "content_server did not start:\n%s\n", server.log().c_str());
      std::exit(1);
    }
    storage_reset();
    storage_format();
    fs_run();
    settings_reset();
    settings.server_port = server.port();
    settings.server_local_port = 0;
    server_link_reset();
    if (!server_link_start()) std::exit(1);
  }
  ~setup() {
    server_link_reset();
    server.stop();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

setup& world() {
  static setup s;
  return s;
}

// One download; returns the ticks it took.
uint64_t download(bool real_time) {
  if (fs_find(file_name) >= 0) {
    fs_delete(fs_find(file_name));
    fs_run();
  }
  uint64_t ticks = 0;
  uint64_t next = plat_now_ms();
  // Back to back, each transmission is given up to a second for its reply.
  reply_pacer pacer = real_time ? reply_pacer::none() : reply_pacer::patient(1000);
  uint16_t r = server_download(1, file_name);
  for (;;) {
    if (real_time) {
      next += 10;
      while (plat_now_ms() < next) plat_sleep_ms(1);
    }
    pacer.before_tick();
    r = server_download(0, file_name);
    if (r == 100 || r == 0xFFFF) break;
    fs_step();
    server_reply_check();
    server_retry_step();
    ++ticks;
  }
  if (r != 100) std::fprintf(stderr, "download failed\n");
  return ticks;
}

void report(benchmark::State& state, uint64_t ticks, uint64_t elapsed_ms) {
  const double chunks = double((file_size + 399) / 400);
  state.SetBytesProcessed(int64_t(state.iterations()) * file_size);
  state.counters["ticks_per_chunk"] = double(ticks) / chunks;
  // The rate at the assistant's 10 ms tick, and its share of the limit.
  const double at_ticks = double(file_size) / (double(ticks) * 0.01);
  state.counters["KB/s_at_10ms_ticks"] = at_ticks / 1000;
  state.counters["ratio_to_40KB/s"] = at_ticks / design_limit;
  // The rate the wall clock saw, and its share of the limit.
  const double wall = double(file_size) * double(state.iterations()) / (double(elapsed_ms) / 1000);
  state.counters["wall_KB/s"] = wall / 1000;
  state.counters["wall_ratio_to_40KB/s"] = wall / design_limit;
}

void BM_download_1MiB_ticks_back_to_back(benchmark::State& state) {
  world();
  uint64_t ticks = 0;
  const uint64_t start = plat_now_ms();
  for (auto _ : state) ticks = download(false);
  report(state, ticks, plat_now_ms() - start);
}
BENCHMARK(BM_download_1MiB_ticks_back_to_back)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_download_1MiB_real_10ms_ticks(benchmark::State& state) {
  world();
  uint64_t ticks = 0;
  const uint64_t start = plat_now_ms();
  for (auto _ : state) ticks = download(true);
  report(state, ticks, plat_now_ms() - start);
}
BENCHMARK(BM_download_1MiB_real_10ms_ticks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
