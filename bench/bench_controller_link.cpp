// A controller reading a 1 MiB file out of the store through the simulator
// link, over real UDP sockets on the loopback address: the assistant's core
// ticks on this thread, the controller's side runs on another and asks for
// 250-byte pieces one after the other, as the controller simulator does.
//
// The design limit is one 250-byte piece per 10 ms tick, 25 KB/s. Two runs:
//  - paced: ticks every 10 ms as in the program. The assistant must answer
//    each request in the tick that takes it up, so the read runs at the
//    limit: "ticks_per_piece" near 1 and "of_limit" near 1.
//  - unpaced: ticks back to back, which shows how far the assistant's own
//    work per piece is from being the bottleneck ("of_limit" is the speed
//    as a multiple of 25 KB/s).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"
#include "base/datagram.h"
#include "base/le.h"
#include "base/settings.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "display/gfx.h"
#include "pages/page_list.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "server_link/server_link.h"
#include "storage/fs.h"

namespace {

constexpr uint32_t file_size = 1 << 20;
constexpr uint16_t piece = 250;
constexpr double limit_bytes_per_s = 25000.0;  // 250 bytes per 10 ms

const plat_process_backend simulator_running = {
    [](const char*) -> int32_t { return 1; },
    [](int32_t, const char*) { return true; },
};

// The controller's side: sends a request, waits for its reply.
struct controller_side {
  plat_udp* socket = nullptr;
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<uint8_t> reply;
  bool has_reply = false;

  controller_side() {
    socket = plat_udp_create();
    plat_udp_bind(socket, "127.0.0.1", 0);
    plat_udp_start_receiver(socket, 1024, take, this);
  }
  ~controller_side() { plat_udp_close(socket); }

  static void take(void* context, const uint8_t* data, size_t length, size_t, plat_ipv4, uint16_t) {
    auto* self = static_cast<controller_side*>(context);
    if (length < 4 || le32(data) != datagram_tag_assistant) return;
    std::lock_guard<std::mutex> g(self->lock);
    self->reply.assign(data + 4, data + length);
    self->has_reply = true;
    self->arrived.notify_all();
  }

  // Reads `count` bytes at `offset` of selection entry 0 into `out`.
  bool read(uint32_t offset, uint16_t count, uint8_t* out, uint16_t to_port) {
    uint8_t d[4 + 10];
    put_le32(d, datagram_tag_simulator);
    d[4] = 21;
    put_le16(d + 5, 0);
    put_le32(d + 7, offset);
    put_le16(d + 11, count);
    uint8_t sum = 0;
    for (int i = 4; i < 13; ++i) sum = uint8_t(sum + d[i]);
    d[13] = sum;
    std::unique_lock<std::mutex> g(lock);
    has_reply = false;
    g.unlock();
    plat_udp_send(socket, "127.0.0.1", to_port, d, sizeof d);
    g.lock();
    if (!arrived.wait_for(g, std::chrono::seconds(5), [&] { return has_reply; })) return false;
    if (reply.size() != size_t(count) + 2 || reply[0] != 1) return false;
    std::copy(reply.begin() + 1, reply.end() - 1, out);
    return true;
  }
};

// The assistant's core on a fresh root, its link connected to the
// simulator, one 1 MiB file stored and selected.
struct core {
  std::filesystem::path root;
  std::vector<uint8_t> stored;

  explicit core(uint16_t controller_port) {
    root = std::filesystem::temp_directory_path() / ("qa_bench_link_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root);
    plat_set_env("QUORVAN_ROOT", root.c_str());
    headless_reset();
    std::string error;
    plat_window_open(plat_backend::headless, "Quorvan Assistant", frame_width, frame_height, error);
    pages_register_all();
    app_reset();
    settings_reset();
    settings.server_port = 9;
    settings.server_local_port = 0;
    settings.sim_in_port = 0;
    settings.sim_out_port = controller_port;
    std::snprintf(settings.sim_host, sizeof settings.sim_host, "127.0.0.1");
    plat_process_use(&simulator_running);
    app_startup();
    std::vector<uint8_t> data(file_size);
    uint32_t x = 12345;
    for (uint8_t& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    fs_write_file("One MiB~", "", "Sound", "2.00", data.data(), file_size);
    const int16_t index = fs_find("One MiB~");
    stored.resize(fs_length(index));
    fs_read(index, 0, stored.data(), uint32_t(stored.size()));
    clear_selection();
    std::snprintf(selection[0].name, sizeof selection[0].name, "One MiB~");
    selection[0].active = 1;
    selection_count = 1;
    for (int i = 0; i < 60; ++i) app_tick();  // the link connects at the 52nd
  }
  ~core() {
    sim_link_close();
    server_link_close();
    plat_instance_unlock();
    plat_process_use(nullptr);
    plat_window_close();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    plat_set_env("QUORVAN_ROOT", nullptr);
  }
};

void read_one_mib(benchmark::State& state, bool paced) {
  controller_side controller;
  core assistant(plat_udp_local_port(controller.socket));
  if (link_connected != 1 || link_transport != link_transport_sim) {
    state.SkipWithError("the simulator link did not connect");
    return;
  }
  const uint16_t port = sim_link_port();
  const uint32_t length = uint32_t(assistant.stored.size());
  double ticks_total = 0, pieces_total = 0, seconds_total = 0;
  for (auto _ : state) {
    std::vector<uint8_t> got(length);
    std::atomic<bool> done{false};
    std::atomic<bool> ok{true};
    uint32_t pieces = 0;
    const auto start = std::chrono::steady_clock::now();
    std::thread reader([&] {
      for (uint32_t offset = 0; offset < length && ok; offset += piece, ++pieces) {
        const uint16_t n = uint16_t(std::min<uint32_t>(piece, length - offset));
        if (!controller.read(offset, n, got.data() + offset, port)) ok = false;
      }
      done = true;
    });
    uint64_t ticks = 0;
    auto next = std::chrono::steady_clock::now();
    while (!done) {
      if (paced) {
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
      }
      app_tick();
      ++ticks;
    }
    reader.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!ok || got != assistant.stored) {
      state.SkipWithError("the bytes read differ from the stored file");
      return;
    }
    ticks_total += double(ticks);
    pieces_total += pieces;
    seconds_total += seconds;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * length);
  state.counters["pieces"] = pieces_total / double(state.iterations());
  state.counters["ticks_per_piece"] = ticks_total / pieces_total;
  state.counters["of_limit"] = double(length) * double(state.iterations()) / seconds_total / limit_bytes_per_s;
}

void BM_read_1MiB_paced_10ms_ticks(benchmark::State& state) { read_one_mib(state, true); }
void BM_read_1MiB_unpaced_ticks(benchmark::State& state) { read_one_mib(state, false); }

// The per-tick check of a connected simulator looks at one process; the
// whole process list is read only at a connection attempt.
void BM_simulator_check_one_process(benchmark::State& state) {
  const int32_t self = plat_process_self();
  for (auto _ : state) benchmark::DoNotOptimize(plat_process_system_backend.is(self, sim_process_name));
}

// The search a connection attempt makes: after the first, only processes
// made since the last search (and young ones) are read.
void BM_simulator_search_remembered(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat_process_system_backend.find(sim_process_name));
}

void BM_simulator_search_every_process(benchmark::State& state) {
  int32_t ids[16];
  for (auto _ : state) benchmark::DoNotOptimize(plat_process_find_all(sim_process_name, ids, 16));
}

// What a connection attempt costs while no controller is connected (every
// 51 ticks): the HID search through the system's backend, then the process
// list.
void BM_connection_attempt_without_controller(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(hid_find());
    benchmark::DoNotOptimize(sim_process_running());
  }
}

BENCHMARK(BM_simulator_check_one_process)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_connection_attempt_without_controller)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_simulator_search_every_process)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_simulator_search_remembered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_1MiB_paced_10ms_ticks)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_read_1MiB_unpaced_ticks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
