// The settings from the command line and the environment, in the real
// programs: an option given on the command line wins, and then its
// variable is not even read, so a bad variable cannot stop such a run;
// without the option a bad variable stops the program with usage status 2
// and names the variable. A bad --scale names the range 1 to 4. Without a
// display the window's run ends and the dialogs speak on standard error.
// The programs are started through a POSIX shell (env, timeout): on Linux
// (tests/app/CMakeLists.txt names these tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/build_paths.h"
#include "support/program_process.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct outcome {
  int status = -1;
  std::string err;
};

// Runs `program args` with `env` (assignments for env(1)) in front, its
// standard error kept; ended after a minute at the latest (status 124).
outcome run(const std::string& env, const std::string& program, const std::string& args, const fs::path& dir) {
  const fs::path err_file = dir / "run.err";
  const std::string cmd = "env " + env + " timeout 60 " + quoted(program) + " " + args + " 2> " +
                          quoted(err_file.string()) + " >/dev/null";
  const int raw = std::system(cmd.c_str());
  outcome o;
  o.status = shell_exit_code(raw);
  if (std::FILE* f = std::fopen(err_file.string().c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) o.err.append(buf, n);
    std::fclose(f);
  }
  return o;
}

class options_test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qa-options-" + std::to_string(plat_process_self()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A short headless run in its own root, on ports no other run needs
  // unless the case names them itself.
  outcome assistant(const std::string& env, const std::string& args) {
    const std::string root = (dir_ / "root").string();
    return run(env, std::string(qa_binary_dir) + "/quorvan-assistant",
               "--headless --ticks 3 --root " + quoted(root) + " --server-local-port 0 " + args, dir_);
  }
  fs::path dir_;
};

TEST_F(options_test, the_command_line_wins_and_a_bad_variable_only_stops_a_run_that_needs_it) {
  struct row {
    const char* env;
    const char* args;
    int status;
    const char* said;  // a text standard error must hold ("" for none)
  } rows[] = {
      // The option given: its variable is not looked at.
      {"QUORVAN_SCALE=9", "--scale 1 --sim-ports 0:9", 0, ""},
      {"QUORVAN_SCALE=two", "--scale 2 --sim-ports 0:9", 0, ""},
      {"QUORVAN_SIM_PORTS=nonsense", "--sim-ports 0:9", 0, ""},
      {"QUORVAN_SIM_PORTS=7:", "--sim-ports 0:9 --scale 1", 0, ""},
      // Without the option the variable counts, and a bad one stops the run.
      {"QUORVAN_SCALE=9", "--sim-ports 0:9", 2, "QUORVAN_SCALE has a value that cannot be used (a whole number from 1 to 4)"},
      {"QUORVAN_SIM_PORTS=nonsense", "--scale 1", 2, "QUORVAN_SIM_PORTS has a value that cannot be used"},
      // A good variable still applies when the option is absent.
      {"QUORVAN_SCALE=3 QUORVAN_SIM_PORTS=0:9", "", 0, ""},
      // A bad option is refused, naming the range.
      {"", "--scale 5 --sim-ports 0:9", 2, "--scale has a value that cannot be used (a whole number from 1 to 4)"},
      {"", "--scale 0 --sim-ports 0:9", 2, "1 to 4"},
      {"QUORVAN_SCALE=2", "--scale 12 --sim-ports 0:9", 2, "1 to 4"},
      // Help and version need no setting at all.
      {"QUORVAN_SCALE=9 QUORVAN_SIM_PORTS=x", "--help", 0, ""},
      {"QUORVAN_SERVER=:", "--version", 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.env) + " | " + r.args);
    const outcome o = assistant(r.env, r.args);
    EXPECT_EQ(o.status, r.status) << o.err;
    if (*r.said) {
      EXPECT_NE(o.err.find(r.said), std::string::npos) << o.err;
    }
    if (r.status == 0) {
      EXPECT_EQ(o.err.find("cannot be used"), std::string::npos) << o.err;
    }
  }
}

// The controller simulator reads QUORVAN_SIM_PORTS the same way: with
// --sim-ports on its command line a bad variable does not matter (the ping
// then fails for want of an assistant, status 1, not for its usage).
TEST_F(options_test, the_simulator_takes_its_ports_from_the_command_line_before_the_environment) {
  ASSERT_STRNE(qa_tool_controller_sim, "");
  const std::string sim = qa_tool_controller_sim;
  const outcome given = run("QUORVAN_SIM_PORTS=nonsense", sim, "--sim-ports 47311:47312 --timeout 0.3 ping", dir_);
  EXPECT_EQ(given.status, 1) << given.err;
  EXPECT_EQ(given.err.find("cannot be used"), std::string::npos) << given.err;
  const outcome absent = run("QUORVAN_SIM_PORTS=nonsense", sim, "--timeout 0.3 ping", dir_);
  EXPECT_EQ(absent.status, 2) << absent.err;
  EXPECT_NE(absent.err.find("QUORVAN_SIM_PORTS has a value that cannot be used"), std::string::npos) << absent.err;
}

// Without a display (none named, and SDL left with its drivers that show
// nothing) the assistant's window cannot open: it says so and ends with 1.
// The uninstaller's dialog then speaks on standard error and takes its
// answer from the command line (none given: Cancel, status 1).
TEST_F(options_test, without_a_display_the_window_ends_the_run_and_the_dialog_speaks_on_standard_error) {
  const std::string no_display = "-u DISPLAY -u WAYLAND_DISPLAY";
  const std::string root = quoted((dir_ / "root").string());
  const outcome window = run(no_display, std::string(qa_binary_dir) + "/quorvan-assistant",
                             "--ticks 3 --root " + root + " --server-local-port 0 --sim-ports 0:9", dir_);
  EXPECT_EQ(window.status, 1) << window.err;
  EXPECT_NE(window.err.find("cannot open the window"), std::string::npos) << window.err;
  ASSERT_STRNE(qa_tool_quorvan_uninstall, "");
  const outcome dialog = run(no_display, qa_tool_quorvan_uninstall, "--root " + root, dir_);
  EXPECT_EQ(dialog.status, 1) << dialog.err;
  EXPECT_NE(dialog.err.find("[Quorvan Assistant Uninstaller] pressed: Cancel"), std::string::npos) << dialog.err;
}

}  // namespace
