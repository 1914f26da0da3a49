// The controller simulator against a stand-in assistant written here from
// the protocol: one that answers one read 0.55 s late (after the
// simulator has sent it again), and one that hands out a file without a
// header or of another length than it announced. The simulator must save
// the file byte for byte, or say it failed; never save a wrong file and
// exit 0.
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "link_fixture.h"
#include "platform/system.h"
#include "platform/udp.h"
#include "support/simulator_process.h"

namespace {

namespace fs = std::filesystem;

// Datagram tags: what the assistant sends (81 74 23 91) and what the
// controller simulator sends (82 74 23 91).
const bytes to_controller_tag = {0x81, 0x74, 0x23, 0x91};
const bytes to_assistant_tag = {0x82, 0x74, 0x23, 0x91};

class stand_in_assistant {
 public:
  // `file` is what it serves as file 0; `announced` the length it tells.
  stand_in_assistant(bytes file, uint32_t announced, uint16_t controller_port)
      : file_(std::move(file)), announced_(announced), controller_port_(controller_port) {
    socket_ = plat_udp_create();
    EXPECT_TRUE(socket_ && plat_udp_bind(socket_, "127.0.0.1", 0));
    port_ = plat_udp_local_port(socket_);
    EXPECT_TRUE(plat_udp_start_receiver(socket_, 512, &stand_in_assistant::take, this));
  }
  ~stand_in_assistant() {
    for (std::thread& t : late_) t.join();
    plat_udp_close(socket_);
  }
  uint16_t port() const { return port_; }
  // The read at this offset is first answered this late.
  void lag_read_at(uint32_t offset, int ms) {
    lag_offset_ = offset;
    lag_ms_ = ms;
  }
  int reads_seen() const { return reads_.load(); }

 private:
  static void take(void* c, const uint8_t* d, size_t n, size_t, plat_ipv4, uint16_t) {
    static_cast<stand_in_assistant*>(c)->answer(bytes(d, d + n));
  }

  void send(bytes reply, int delay_ms) {
    uint8_t sum = 0;
    for (uint8_t b : reply) sum = uint8_t(sum + b);
    reply.push_back(sum);
    bytes d = to_controller_tag;
    d.insert(d.end(), reply.begin(), reply.end());
    if (delay_ms < 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      plat_udp_send(socket_, "127.0.0.1", controller_port_, d.data(), d.size());
      return;
    }
    std::lock_guard<std::mutex> g(lock_);
    late_.emplace_back([this, d, delay_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      plat_udp_send(socket_, "127.0.0.1", controller_port_, d.data(), d.size());
    });
  }

  void answer(const bytes& d) {
    if (d.size() < 6 || !std::equal(to_assistant_tag.begin(), to_assistant_tag.end(), d.begin())) return;
    const bytes p(d.begin() + 4, d.end() - 1);
    uint8_t sum = 0;
    for (uint8_t b : p) sum = uint8_t(sum + b);
    if (sum != d.back()) return;
    switch (p[0]) {
      case 17: return send({}, 0);
      case 41: return send({1}, 0);
      case 42: return send(cat({{1, 2}, le16_bytes(1), le32_bytes(announced_)}), 0);
      case 19: return send(cat({{1}, le16_bytes(1)}), 0);
      case 20: return send(cat({{1}, le32_bytes(announced_)}), 0);
      case 21: {
        if (p.size() < 9) return send({0}, 0);
        const uint32_t offset = uint32_t(p[3] | p[4] << 8 | p[5] << 16 | uint32_t(p[6]) << 24);
        const uint16_t count = uint16_t(p[7] | p[8] << 8);
        ++reads_;
        bytes r = {1};
        for (uint32_t i = 0; i < count; ++i) r.push_back(offset + i < file_.size() ? file_[offset + i] : 0);
        // An assistant answers on its next tick: 10 ms later.
        int delay = 10;
        if (offset == lag_offset_ && !lagged_) {
          lagged_ = true;
          delay = lag_ms_;
        }
        return send(r, delay);
      }
      default: return send({0}, 0);
    }
  }

  bytes file_;
  uint32_t announced_;
  uint16_t controller_port_;
  plat_udp* socket_ = nullptr;
  uint16_t port_ = 0;
  uint32_t lag_offset_ = 0xFFFFFFFF;
  int lag_ms_ = 0;
  bool lagged_ = false;
  std::atomic<int> reads_{0};
  std::mutex lock_;
  std::vector<std::thread> late_;
};

class sim_lag_test : public ::testing::Test {
 protected:
  void SetUp() override {
    work = fs::temp_directory_path() / ("qa-sim-lag-" + std::to_string(std::random_device{}()));
    fs::create_directories(work);
    out_port = free_udp_port();
    ASSERT_NE(out_port, 0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  // Runs the simulator's fetch against the stand-in; its exit code.
  int fetch(stand_in_assistant& assistant, std::string& output) {
    simulator_process sim({"--sim-ports", std::to_string(assistant.port()) + ":" + std::to_string(out_port),
                           "--sim-host", "127.0.0.1", "--timeout", "20", "fetch", "--out", (work / "out").string()},
                          (work / "sim.txt").string());
    for (int i = 0; i < 60000 && !sim.ended(); ++i) plat_sleep_ms(1);
    EXPECT_TRUE(sim.ended());
    output = sim.output();
    return sim.exit_code();
  }
  bytes saved(const std::string& name) {
    std::ifstream in(work / "out" / name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path work;
  uint16_t out_port = 0;
};

TEST_F(sim_lag_test, a_read_answered_late_does_not_shift_the_file) {
  const bytes file = file_with_header("Lag File", pattern(5000, 21));
  stand_in_assistant assistant(file, uint32_t(file.size()), out_port);
  assistant.lag_read_at(250, 550);  // after the simulator's repetition at 0.5 s
  std::string output;
  const int code = fetch(assistant, output);
  EXPECT_EQ(code, 0) << output;
  EXPECT_EQ(saved("Lag File"), file) << output;
  EXPECT_GT(assistant.reads_seen(), int(file.size() / 250) + 1) << "the late read was asked again";
}

// A file that is not what the assistant announced is no success.
TEST_F(sim_lag_test, a_file_without_its_header_or_its_length_fails) {
  const bytes good = file_with_header("Some File", pattern(600, 22));
  struct row {
    const char* what;
    bytes file;
    uint32_t announced;
  } rows[] = {
      {"no header", pattern(600, 23), 600},
      {"a header without its end mark", bytes(good.begin() + 0, good.begin() + 5), 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    stand_in_assistant assistant(r.file, r.announced, out_port);
    std::string output;
    EXPECT_EQ(fetch(assistant, output), 1) << output;
    EXPECT_NE(output.find("fetched 0 of 1 file"), std::string::npos) << output;
  }
}

}  // namespace
