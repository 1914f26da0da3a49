// End to end: the real assistant core (headless harness) and the controller
// simulator as a process of its own, over real UDP sockets on 127.0.0.1 on
// free ports. The assistant finds the simulator by its process, files are
// read byte for byte and written into the store, and the link goes when the
// simulator ends.
#include <algorithm>
#include <fstream>
#include <set>

#include "link_fixture.h"
#include "platform/udp.h"
#include "support/harness.h"
#include "support/simulator_process.h"
#include "support/build_paths.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) { return read_host_text(p.string()); }

bytes read_bytes(const fs::path& p) {
  const std::string s = read_text(p);
  return bytes(s.begin(), s.end());
}

// A controller simulator process, ended when the test lets go of it.
class simulator : public simulator_process {
 public:
  simulator(std::vector<std::string> args, const fs::path& output)
      : simulator_process(std::move(args), output.string()) {}
};

class simulator_e2e : public ::testing::Test {
 protected:
  void SetUp() override {
    h = std::make_unique<harness>();
    out_port = free_udp_port();
    ASSERT_NE(out_port, 0);
    settings.sim_in_port = 0;  // any free port: the test reads which
    settings.sim_out_port = out_port;
    plat_process_use(&own_simulators);
    work = fs::path(h->root()) / "sim";
    fs::create_directories(work);
    h->tick();  // the first tick starts the simulator link
    in_port = sim_link_port();
    ASSERT_NE(in_port, 0);
  }
  void TearDown() override { h.reset(); }

  std::vector<std::string> sim_args(std::vector<std::string> more) {
    std::vector<std::string> a = {"--sim-ports", std::to_string(in_port) + ":" + std::to_string(out_port),
                                  "--sim-host", "127.0.0.1"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }

  // Ticks the assistant (about a tick a millisecond) until the simulator
  // ends; false if it did not within a generous deadline.
  bool run_until_ended(simulator& s, int max_ticks = 60000) {
    for (int i = 0; i < max_ticks; ++i) {
      if (s.ended()) return true;
      h->tick();
      plat_sleep_ms(1);
    }
    return s.ended();
  }

  std::unique_ptr<harness> h;
  uint16_t in_port = 0;
  uint16_t out_port = 0;
  fs::path work;
};

TEST_F(simulator_e2e, fetch_connects_on_the_52nd_tick_reads_every_file_and_the_link_goes_with_it) {
  struct file {
    const char* name;
    uint32_t size;
  } files[] = {{"Tiny~", 1}, {"Whistle~", 7000}, {"Station Picture~", 100000}};
  for (uint32_t i = 0; i < 3; ++i)
    ASSERT_EQ(fs_write_file(files[i].name, "", "Picture", "1.00", pattern(files[i].size, i).data(), files[i].size), 0);
  clear_selection();
  for (const file& f : files) {
    selection_entry& e = selection[selection_count++];
    e.active = 1;
    std::snprintf(e.name, sizeof e.name, "%s", f.name);
  }

  simulator sim(sim_args({"fetch", "--out", (work / "out").string()}), work / "fetch.txt");
  ASSERT_TRUE(sim.wait_visible()) << sim.output();
  h->tick(50);  // 51 calls of the connection manager so far
  EXPECT_EQ(link_connected, 0);
  h->tick();
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_transport, link_transport_sim);

  ASSERT_TRUE(run_until_ended(sim)) << sim.output();
  EXPECT_EQ(sim.exit_code(), 0) << sim.output();
  std::printf("what the simulator said:\n%s", sim.output().c_str());
  for (const file& f : files) {
    const bytes stored = stored_file(f.name);
    ASSERT_GT(stored.size(), f.size);
    EXPECT_EQ(read_bytes(work / "out" / f.name), stored) << f.name;
  }
  const std::string out = sim.output();
  EXPECT_NE(out.find("transfer: 3 files"), std::string::npos) << out;
  EXPECT_NE(out.find("file 3/3: Station Picture~"), std::string::npos) << out;
  EXPECT_NE(out.find("fetched 3 of 3 files"), std::string::npos) << out;
  EXPECT_EQ(transfer_active, 1);

  // The simulator has ended: the link is dropped at the next tick.
  h->tick();
  EXPECT_EQ(link_connected, 0);
}

TEST_F(simulator_e2e, put_writes_a_file_into_the_store_that_a_save_keeps) {
  const bytes file = file_with_header("Written By Controller~", pattern(5000, 7));
  const fs::path path = work / "written.bin";
  {
    std::ofstream o(path, std::ios::binary);
    o.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  simulator sim(sim_args({"put", path.string()}), work / "put.txt");
  ASSERT_TRUE(run_until_ended(sim)) << sim.output();
  EXPECT_EQ(sim.exit_code(), 0) << sim.output();
  // Pieces of at most 249 bytes.
  const std::string said = "stored Written By Controller~: " + std::to_string(file.size()) + " bytes in " +
                           std::to_string((file.size() + 248) / 249) + " pieces";
  EXPECT_NE(sim.output().find(said), std::string::npos) << sim.output();
  h->restart();  // the end of the run saves the store, the start loads it
  EXPECT_EQ(stored_file("Written By Controller~"), file);
}

// Nothing selected: the controller is offered no file, and a fetch that
// delivered nothing is no success.
TEST_F(simulator_e2e, a_transfer_of_no_files_is_a_failure) {
  clear_selection();
  simulator sim(sim_args({"--timeout", "20", "fetch", "--out", (work / "out").string()}), work / "fetch.txt");
  ASSERT_TRUE(run_until_ended(sim)) << sim.output();
  EXPECT_EQ(sim.exit_code(), 1) << sim.output();
  EXPECT_NE(sim.output().find("transfer: 0 files"), std::string::npos) << sim.output();
  EXPECT_NE(sim.output().find("the assistant offered no files"), std::string::npos) << sim.output();
}

TEST_F(simulator_e2e, ping_answers_once_connected_and_stay_keeps_the_link) {
  simulator sim(sim_args({"ping", "--stay", "60"}), work / "ping.txt");
  ASSERT_TRUE(sim.wait_visible());
  // The ping is answered once the assistant has found the simulator.
  for (int i = 0; i < 20000 && sim.output().find("answered") == std::string::npos; ++i) {
    h->tick();
    plat_sleep_ms(1);
  }
  EXPECT_NE(sim.output().find("the assistant answered"), std::string::npos) << sim.output();
  // Staying idle, it stays connected; ended, it is gone at the next tick.
  h->tick(100);
  EXPECT_EQ(link_connected, 1);
  plat_process_kill(sim.id());
  h->tick();
  EXPECT_EQ(link_connected, 0);
}

// The simulator program's own command line, without an assistant.
TEST(controller_sim_program, help_usage_errors_and_a_silent_assistant) {
  const fs::path dir = fs::temp_directory_path() / ("qa_sim_cli_" + std::to_string(plat_process_self()));
  fs::create_directories(dir);
  const uint16_t silent = free_udp_port();
  const std::string ports = std::to_string(silent) + ":" + std::to_string(free_udp_port());
  struct row {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  } rows[] = {
      {{"--help"}, 0, "--sim-ports IN:OUT"},
      {{}, 2, "no command"},
      {{"fetch"}, 2, "needs --out"},
      {{"put"}, 2, "needs a FILE"},
      {{"dance"}, 2, "unknown argument"},
      {{"--piece", "251", "ping"}, 2, "1 to 250"},
      {{"--sim-ports", "1", "ping"}, 2, "IN:OUT"},
      {{"--sim-ports", ports, "put", (dir / "missing.bin").string()}, 2, "cannot read"},
      {{"--sim-ports", ports, "--timeout", "0.3", "ping"}, 1, "does not answer"},
      // A folder is no file to write; a host name is no address: both are
      // wrong usage, said as such, before any exchange.
      {{"--sim-ports", ports, "put", dir.string()}, 2, "is not a file"},
      {{"--sim-host", "localhost", "ping"}, 2, "needs an IPv4 address"},
      {{"--sim-host", "127.0.0.300", "ping"}, 2, "needs an IPv4 address"},
  };
  int k = 0;
  for (const row& r : rows) {
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), qa_tool_controller_sim);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const fs::path output = dir / ("out" + std::to_string(k++));
    const int32_t id = plat_process_start(argv.data(), output.c_str());
    ASSERT_NE(id, 0);
    int code = -1;
    bool done = false;
    for (int i = 0; i < 3000 && !(done = plat_process_done(id, code)); ++i) plat_sleep_ms(5);
    if (!done) plat_process_kill(id);
    ASSERT_TRUE(done) << args[1];
    EXPECT_EQ(code, r.exit_code) << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(read_text(output).find(r.says), std::string::npos) << read_text(output);
  }
  // The same rule for the address given in the environment.
  {
    setenv("QUORVAN_SIM_HOST", "localhost", 1);
    const std::string program = qa_tool_controller_sim;
    const char* argv[] = {program.c_str(), "--sim-ports", ports.c_str(), "ping", nullptr};
    const fs::path output = dir / "environment";
    const int32_t id = plat_process_start(argv, output.c_str());
    unsetenv("QUORVAN_SIM_HOST");
    ASSERT_NE(id, 0);
    int code = -1;
    bool done = false;
    for (int i = 0; i < 3000 && !(done = plat_process_done(id, code)); ++i) plat_sleep_ms(5);
    if (!done) plat_process_kill(id);
    EXPECT_EQ(code, 2) << read_text(output);
    EXPECT_NE(read_text(output).find("QUORVAN_SIM_HOST"), std::string::npos) << read_text(output);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
