// The system's process list as the simulator link reads it: a process is
// known by the full name of its executable file (the kernel's short process
// name is cut at 15 characters), compared case-sensitively; a process that
// has ended is not found.
#include <algorithm>

#include "link_fixture.h"
#include "support/build_paths.h"

namespace {

namespace fs = std::filesystem;

bool listed(int32_t id, const char* name) {
  int32_t ids[64];
  const int n = plat_process_find_all(name, ids, 64);
  return std::find(ids, ids + n, id) != ids + n;
}

TEST(process_list, a_program_is_found_by_its_executable_file_name) {
  const fs::path dir = fs::temp_directory_path() / ("qa_process_" + std::to_string(plat_process_self()));
  fs::create_directories(dir);
  struct row {
    const char* file_name;  // the simulator program copied under this name
    bool found;
  } rows[] = {
      {"ZA Vivazedev.exe", true},
      {"ZA Vivazedev.exe.old", false},
      {"za vivazedev.exe", false},
      {"ZA Vivazedev", false},
  };
  for (const row& r : rows) {
    const fs::path program = dir / r.file_name;
    fs::copy_file(qa_tool_controller_sim, program, fs::copy_options::overwrite_existing);
    const std::string path = program.string();
    const char* argv[] = {path.c_str(), "--stay", "30", nullptr};
    const int32_t id = plat_process_start(argv, (dir / "out.txt").c_str());
    ASSERT_NE(id, 0);
    // Started, it shows within a generous bound, or never when its name
    // differs.
    bool seen = false;
    for (int i = 0; i < 400 && !seen; ++i) {
      seen = listed(id, sim_process_name);
      if (!seen && !r.found && i >= 40) break;  // 200 ms is plenty to be sure it runs
      if (!seen) plat_sleep_ms(5);
    }
    EXPECT_EQ(seen, r.found) << r.file_name;
    EXPECT_EQ(plat_process_system_backend.is(id, sim_process_name), r.found) << r.file_name;
    EXPECT_TRUE(plat_process_system_backend.is(id, r.file_name)) << "its own name: " << r.file_name;
    plat_process_kill(id);
    EXPECT_FALSE(plat_process_system_backend.is(id, r.file_name)) << "ended";
    EXPECT_FALSE(listed(id, r.file_name));
  }
  // Started through the link beside it, it is still known by the file the
  // link points to.
  const std::string link = (fs::path(qa_tool_controller_sim).parent_path() / "controller_sim").string();
  const char* argv[] = {link.c_str(), "--stay", "30", nullptr};
  const int32_t id = plat_process_start(argv, (dir / "out.txt").c_str());
  ASSERT_NE(id, 0);
  bool seen = false;
  for (int i = 0; i < 400 && !(seen = listed(id, sim_process_name)); ++i) plat_sleep_ms(5);
  EXPECT_TRUE(seen);
  plat_process_kill(id);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

namespace {

// A program of our own under a name no other test uses (tests of other
// checkouts may run simulators meanwhile), started from a folder of its own.
struct named_program {
  fs::path dir;
  std::string name;
  fs::path path;
  explicit named_program(const std::string& tag) {
    dir = fs::temp_directory_path() / ("qa_search_" + tag + "_" + std::to_string(plat_process_self()));
    fs::create_directories(dir);
    name = "QA Search " + tag + " " + std::to_string(plat_process_self()) + ".exe";
    path = dir / name;
    fs::copy_file(qa_tool_controller_sim, path, fs::copy_options::overwrite_existing);
  }
  ~named_program() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  int32_t start() const {
    const std::string p = path.string();
    const char* argv[] = {p.c_str(), "--stay", "30", nullptr};
    return plat_process_start(argv, (dir / "out.txt").c_str());
  }
  // A shell that waits for the word (become()), then becomes the program.
  int32_t start_shell() const {
    const std::string script = "while [ ! -e '" + (dir / "go").string() + "' ]; do sleep 0.01; done; exec '" +
                               path.string() + "' --stay 30";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    return plat_process_start(argv, (dir / "out.txt").c_str());
  }
  // Gives the shell `id` the word; whether it then runs the program.
  bool become(int32_t id) const;
};

// Whether the system's full list shows `id` running `name` (every process
// read anew: what the remembered search must agree with).
bool runs(int32_t id, const std::string& name) { return listed(id, name.c_str()); }

bool named_program::become(int32_t id) const {
  std::ofstream((dir / "go").string()) << "go";
  bool became = false;
  for (int i = 0; i < 1000 && !(became = runs(id, name)); ++i) plat_sleep_ms(5);
  return became;
}

// Ends a child at the end of a test that failed before ending it.
struct child_guard {
  int32_t id;
  ~child_guard() {
    if (id) plat_process_kill(id);
  }
  void kill() {
    plat_process_kill(id);
    id = 0;
  }
};

}  // namespace

TEST(process_search, a_program_started_between_two_searches_is_found_by_the_next) {
  named_program program("new");
  const auto& system = plat_process_system_backend;
  // A first search reads the whole list; nothing runs under the name yet.
  EXPECT_EQ(system.find(program.name.c_str()), 0);
  EXPECT_EQ(system.find(program.name.c_str()), 0);
  for (int round = 0; round < 3; ++round) {
    const int32_t id = program.start();
    ASSERT_NE(id, 0);
    child_guard guard{id};
    // Started (its program already runs when the start returns), it is
    // found by the very next search.
    ASSERT_TRUE(runs(id, program.name));
    EXPECT_EQ(system.find(program.name.c_str()), id) << "round " << round;
    EXPECT_TRUE(system.is(id, program.name.c_str()));
    guard.kill();
    // Its end is seen at once, by the watch and by the next search.
    EXPECT_FALSE(system.is(id, program.name.c_str())) << "round " << round;
    EXPECT_EQ(system.find(program.name.c_str()), 0) << "round " << round;
  }
}

// Moves the clock the search goes by, instead of waiting for real time to
// pass; back to the system's time when the object goes.
struct search_clock {
  uint64_t ahead = 0;
  search_clock() { plat_process_clock_ahead(0); }
  ~search_clock() { plat_process_clock_ahead(0); }
  void pass(uint64_t ms) {
    ahead += ms;
    plat_process_clock_ahead(ahead);
  }
};

// A shell, seen as the shell it is, that then executes the program: while it
// is young (a shell about to execute the program it was started for) the
// very next search finds it. Once old it is left alone by the searches
// that read only new and young processes, and found when the whole list is
// read again: after a pause of the search, or, searched twice a second, at
// the minute's complete read.
TEST(process_search, a_shell_that_becomes_the_program_is_found) {
  const auto& system = plat_process_system_backend;
  struct row {
    const char* what;
    uint64_t every_ms;      // the searches' pace (on the search's clock)
    uint64_t becomes_at;    // the shell's age when it becomes the program
    bool at_once;           // found by the first search after that
    uint64_t found_within;  // at the latest this long after that
  } rows[] = {
      {"young, searched twice a second", 500, 1000, true, 0},
      {"old, searched twice a second", 500, 6000, false, 60000 - 6000},
      {"old, searched again after a pause", 5300, 10600, false, 5300},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    named_program program("late" + std::to_string(n++));
    search_clock clock;
    const int32_t id = program.start_shell();
    ASSERT_NE(id, 0);
    child_guard guard{id};
    for (uint64_t age = 0;; age += r.every_ms) {
      EXPECT_EQ(system.find(program.name.c_str()), 0) << "the shell taken for the program at " << age << " ms";
      if (age >= r.becomes_at) break;
      clock.pass(r.every_ms);
    }
    ASSERT_TRUE(program.become(id)) << "the shell did not execute the program";
    int32_t found = system.find(program.name.c_str());
    EXPECT_EQ(found != 0, r.at_once) << (found ? "found" : "not found") << " by the first search after the change";
    uint64_t after = 0;
    while (found == 0 && after < r.found_within) {
      clock.pass(r.every_ms);
      after += r.every_ms;
      found = system.find(program.name.c_str());
    }
    EXPECT_EQ(found, id) << "not found " << after << " ms after it became the program";
    guard.kill();
    EXPECT_EQ(system.find(program.name.c_str()), 0);
  }
}

TEST(process_search, the_watch_follows_the_process_it_was_asked_about) {
  named_program a("watch_a");
  named_program b("watch_b");
  const auto& system = plat_process_system_backend;
  const int32_t first = a.start();
  const int32_t second = b.start();
  child_guard first_guard{first}, second_guard{second};
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  ASSERT_TRUE(runs(first, a.name) && runs(second, b.name));
  // Asked in turn about two processes and under the wrong name: each
  // answer is about the process and the name asked for.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(system.is(first, a.name.c_str()));
    EXPECT_FALSE(system.is(first, b.name.c_str()));
    EXPECT_TRUE(system.is(second, b.name.c_str()));
    EXPECT_FALSE(system.is(second, a.name.c_str()));
  }
  EXPECT_TRUE(system.is(first, a.name.c_str()));
  second_guard.kill();
  EXPECT_TRUE(system.is(first, a.name.c_str()));
  EXPECT_FALSE(system.is(second, b.name.c_str()));
  first_guard.kill();
  EXPECT_FALSE(system.is(first, a.name.c_str()));
  EXPECT_FALSE(system.is(0, a.name.c_str()));
}
