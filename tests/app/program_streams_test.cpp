// The assistant program's standard output and error reach the program that
// started it with a file for them. On Windows the assistant is a window
// program, which has no console of its own: what it says must still arrive
// through the handles its parent hands over, before its window opens and
// after (the tick stats of a run, the screenshot line at its end).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/names.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/build_paths.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct program_run {
  bool ended = false;
  int exit_code = -1;
  std::string output;  // standard output and error together
};

program_run run_assistant(const fs::path& folder, const std::vector<std::string>& args) {
  const std::string program = std::string(qa_binary_dir) + "/" + plat_name_assistant;
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const fs::path output = folder / "output.txt";
  program_run run;
  const int32_t id = plat_process_start(argv.data(), output.string().c_str());
  EXPECT_NE(id, 0) << program;
  if (id == 0) return run;
  // A headless run of a few ticks ends in seconds; a minute is a hang.
  for (int i = 0; i < 6000 && !run.ended; ++i) {
    run.ended = plat_process_done(id, run.exit_code);
    if (!run.ended) plat_sleep_ms(10);
  }
  if (!run.ended) plat_process_kill(id);
  std::ifstream in(output, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

}  // namespace

TEST(AssistantProgram, StandardStreamsReachTheParentBeforeAndAfterTheWindow) {
  const fs::path folder = fresh_temp_folder("qa-streams");
  const std::string root = (folder / "root").string();
  const std::string shot = (folder / "frame.png").string();
  // The run measures its ticks and says so on standard error at its end.
  plat_set_env("QUORVAN_TICK_STATS", "1");
  struct row {
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> said;
  } rows[] = {
      {{"--bogus"}, 2, {"quorvan-assistant: unknown option --bogus", "Usage: quorvan-assistant [options]"}},
      {{"--version"}, 0, {"Quorvan Assistant 4.01"}},
      {{"--headless", "--ticks", "5", "--root", root, "--server", "127.0.0.1:9", "--server-local-port", "0",
        "--sim-ports", "0:9", "--sim-host", "127.0.0.1", "--screenshot", shot},
       0,
       {"tick stats: ", "screenshot: " + shot}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.front());
    const program_run run = run_assistant(folder, r.args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exit_code, r.exit_code) << run.output;
    for (const std::string& text : r.said) EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  }
  plat_set_env("QUORVAN_TICK_STATS", nullptr);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
