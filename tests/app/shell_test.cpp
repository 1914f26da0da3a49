#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"
#include "base/input.h"
#include "platform/files.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/harness.h"
#include "support/build_paths.h"
#include "support/temp_folder.h"
#include "support/program_process.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> message_texts(const harness& h) {
  std::vector<std::string> out;
  for (const auto& m : h.messages()) {
    EXPECT_EQ(m.caption, "Message");
    out.push_back(m.text);
  }
  return out;
}
}  // namespace

TEST(EndSequence, FreeSpaceDecidesWarningAndSave) {
  const std::string low = "Disk Memory is very low!";
  const std::string too_low = "Disk Memory too low to save error!";
  struct row {
    int64_t free_mib;  // negative: the query fails
    std::vector<std::string> messages;
    bool saved;
  } rows[] = {
      {2100, {}, true},
      {2089, {}, true},
      {2088, {}, true},  // the warning is for less than 2088
      {2087, {low}, true},
      {2080, {low}, true},
      {2069, {low}, true},
      {2068, {low, too_low}, false},  // saving needs more than 2068
      {2000, {low, too_low}, false},
      {0, {low, too_low}, false},
      {-1, {low, too_low}, false},
  };
  for (const row& r : rows) {
    // No resource files: their import would save the store at start-up.
    harness::options bare;
    bare.import_resources = false;
    harness h(bare);
    headless_clear_messages();
    plat_disk_free_fake(r.free_mib);
    h.close();
    EXPECT_EQ(message_texts(h), r.messages) << "free " << r.free_mib;
    EXPECT_EQ(fs::exists(h.host(storage_path)), r.saved) << "free " << r.free_mib;
    EXPECT_TRUE(app_ended());
    // A run whose changes were not saved says so in its exit status.
    EXPECT_EQ(app_exit_status(), r.saved ? 0 : 1) << "free " << r.free_mib;
  }
}

TEST(EndSequence, SavedStoreIsLoadedAtTheNextStart) {
  harness h;
  const char data[] = "kept between runs";
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", data, sizeof data), fs_ok);
  h.restart();
  EXPECT_TRUE(storage_loaded);
  const int16_t i = fs_find("Memo");
  ASSERT_GE(i, 0);
  char back[sizeof data] = {};
  fs_read(i, fs_data_offset(i), back, sizeof back);
  EXPECT_STREQ(back, data);
}

TEST(Startup, RevisionFileIsWrittenOnlyWhenMissingOrDifferent) {
  harness h;
  int16_t i = fs_find("Revision");
  ASSERT_GE(i, 0);
  char field[40];
  fs_field(i, 2, field);
  EXPECT_STREQ(field, "Revision");
  fs_field(i, 3, field);
  EXPECT_STREQ(field, "1.00");
  char data[5] = {};
  fs_read(i, fs_data_offset(i), data, 5);
  EXPECT_STREQ(data, "4.01");
  const uint32_t block = fs_first_block(i);

  // Left alone when it already says 4.01: not a byte of the store changes
  // (a delete and re-create would land on the same block, so the block
  // alone proves nothing).
  static int changes;
  changes = 0;
  storage_observer = [](int, uint32_t, const uint8_t*, uint32_t) { ++changes; };
  app_revision_check();
  storage_observer = nullptr;
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(fs_first_block(fs_find("Revision")), block);

  // Another text: rewritten.
  ASSERT_EQ(fs_write_file("Revision", "", "Revision", "1.00", "4.00\0\0\0", 7), fs_ok);
  app_revision_check();
  i = fs_find("Revision");
  fs_read(i, fs_data_offset(i), data, 5);
  EXPECT_STREQ(data, "4.01");
}

// Tests that start the real program through a POSIX shell stay on Linux
// (tests/app/CMakeLists.txt names them).
TEST(SecondInstance, RefusedWithoutTouchingTheStore) {
  harness h;
  h.close();  // the first run saves its store
  const std::string store = h.host(storage_path);
  ASSERT_TRUE(fs::exists(store));
  const auto saved_time = fs::last_write_time(store);
  h.restart();  // running again, holding the lock

  // A resource file waiting in the folder must stay for the running instance.
  const fs::path waiting = fs::path(h.data_folder()) / "Waiting.rsc";
  { std::FILE* f = std::fopen(waiting.string().c_str(), "wb"); ASSERT_TRUE(f); std::fputs("\x02x", f); std::fclose(f); }

  const std::string cmd = std::string("'") + qa_binary_dir + "/quorvan-assistant' --headless --ticks 20 --root '" +
                          h.root() + "' 2> '" + h.root() + "/second.err'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::FILE* f = std::fopen((h.root() + "/second.err").c_str(), "r");
  ASSERT_TRUE(f);
  char line[512] = {};
  std::fgets(line, sizeof line, f);
  std::fclose(f);
  EXPECT_STREQ(line,
               "[Message] Only one instance of this program is allowed to run at a time - Program already running!\n");
  EXPECT_TRUE(fs::exists(waiting));
  EXPECT_EQ(fs::last_write_time(store), saved_time);
}

namespace {
// Two recording pages: a press on the first switches to the second.
std::vector<std::string> log_calls;
bool ready_a = false, ready_b = false;
constexpr uint32_t page_a = page_select_file, page_b = page_sounds;

class two_pages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The harness registers the real pages; the recording pages take the
    // places of two of them afterwards.
    h = std::make_unique<harness>();
    saved_a = page_lookup(page_a);
    saved_b = page_lookup(page_b);
    page_ops a;
    a.init = [] { ready_a = true; };
    a.tick = [] { log_calls.push_back("a.tick"); };
    a.click = [] {
      log_calls.push_back(mouse_event == mouse_pressed ? "a.press" : "a.other");
      if (mouse_event == mouse_pressed) current_page = page_b;
    };
    a.draw = [](int) { log_calls.push_back("a.draw"); };
    a.ready = &ready_a;
    page_ops b;
    b.init = [] { ready_b = true; };
    b.tick = [] { log_calls.push_back("b.tick"); };
    b.click = [] { log_calls.push_back("b.click"); };
    b.draw = [](int) { log_calls.push_back("b.draw"); };
    b.ready = &ready_b;
    page_register(page_a, a);
    page_register(page_b, b);
  }
  void TearDown() override {
    page_register(page_a, saved_a);
    page_register(page_b, saved_b);
    h.reset();
  }
  page_ops saved_a, saved_b;
  std::unique_ptr<harness> h;
};
}  // namespace

TEST_F(two_pages, SwitchFromAClickIsDrawnNextTickAndTicksAfter) {
  current_page = page_a;
  h->tick();
  h->tick();
  log_calls.clear();
  h->press(10, 10);
  // The tick after the press runs the click, which switches; the same tick's
  // page step finds a new current page and draws it in full, without a tick.
  h->tick();
  EXPECT_EQ(log_calls, (std::vector<std::string>{"a.press", "b.draw"}));
  log_calls.clear();
  h->tick();  // its tick runs from the tick after
  EXPECT_EQ(log_calls, (std::vector<std::string>{"b.tick"}));
}

TEST_F(two_pages, PressAndReleaseInOneTickBothReachThePageOnePerTick) {
  current_page = page_a;
  h->tick(2);
  log_calls.clear();
  // A tap (a touchpad, a remote desktop, xdotool click): the press and its
  // release arrive before the same tick.
  h->press(10, 10);
  h->release();
  h->tick();
  // The press acts (and switches the page); the release waits for the next tick.
  EXPECT_EQ(log_calls, (std::vector<std::string>{"a.press", "b.draw"}));
  log_calls.clear();
  h->tick();
  EXPECT_EQ(log_calls, (std::vector<std::string>{"b.click", "b.tick"}));
  log_calls.clear();
  h->tick();
  EXPECT_EQ(log_calls, (std::vector<std::string>{"b.tick"}));
}

TEST(Refresh, DrawnFrameIsPresentedAtMostEveryHundredMs) {
  harness h;
  h.tick(10);  // the pacing counter has just wrapped
  const auto presented_red = [] {
    const auto& f = headless_presented();
    const size_t at = (size_t(5) * frame_width + 5) * 4;  // blue, green, red, 0
    return f.size() > at + 2 && f[at] == 0 && f[at + 1] == 0 && f[at + 2] == 0xFF;
  };
  draw_colour = 0x001F;  // pure red
  gfx_pixel(5, 5);
  h.tick(9);
  EXPECT_FALSE(presented_red());
  h.tick();
  EXPECT_TRUE(presented_red());
  EXPECT_FALSE(frame_dirty);
}

// The real program, run as a user would, through a POSIX shell: on Linux
// (tests/app/CMakeLists.txt names these tests). The tests below start it on roots of
// their own and read what it said on standard error.
namespace {
struct run_result {
  int status = -1;  // exit status; 124 when the deadline ended it
  std::string err;  // its standard error
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the assistant headless with `args` (and the environment variables
// `env`, "NAME=VALUE ..."), ended after `deadline_s` seconds at the latest
// (a run that should end by itself and does not shows as 124).
run_result run_assistant(const std::string& root, const std::string& args, int deadline_s = 120,
                         const std::string& env = "") {
  const std::string err_file = root + "/run.err";
  const std::string cmd = env + " timeout " + std::to_string(deadline_s) + " " +
                          quoted(std::string(qa_binary_dir) + "/quorvan-assistant") + " --headless --root " +
                          quoted(root) + " " + args + " 2> " + quoted(err_file) + " >/dev/null";
  const int raw = std::system(cmd.c_str());
  run_result r;
  r.status = shell_exit_code(raw);
  std::FILE* f = std::fopen(err_file.c_str(), "r");
  if (f) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.err.append(buf, n);
    std::fclose(f);
  }
  return r;
}

std::string fresh_dir(const char* what) { return fresh_temp_folder(std::string("qa-app-") + what).string(); }

// Whether some process holds the flock of `file`, read from the system's
// table of locks: taking it for a moment (flock -n) could make the
// assistant starting just then take itself for a second copy.
bool lock_held(const fs::path& file) { return lock_file_held(file.string()); }

const char* const one_instance =
    "[Message] Only one instance of this program is allowed to run at a time - Program already running!";
}  // namespace

TEST(SecondInstance, EndsBeforeItsFirstTickTouchingNothing) {
  // The running instance, holding the lock; without resource files to
  // import it has not saved a store yet.
  harness::options bare;
  bare.import_resources = false;
  harness h(bare);
  const fs::path store = fs::path(h.data_folder()) / "Quorvan Assistant Storage 400";
  ASSERT_FALSE(fs::exists(store));
  // A copy that got as far as ticking would, after its five ticks, say how
  // they went (QUORVAN_TICK_STATS), save the store and write its
  // screenshot. The second copy says why it ends, and nothing else.
  const fs::path shot = fs::path(h.root()) / "second.png";
  const run_result r =
      run_assistant(h.root(), "--ticks 5 --screenshot " + quoted(shot.string()), 120, "QUORVAN_TICK_STATS=1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, std::string(one_instance) + "\n");
  EXPECT_FALSE(fs::exists(shot)) << "the second copy ran to its end";
  EXPECT_FALSE(fs::exists(store)) << "the second copy saved the store";
}

TEST(SecondInstance, FirstStartOnANewRootKeepsASecondCopyOut) {
  // Not even the root's folder exists: the first copy must still hold the lock.
  const std::string base = fresh_dir("newroot");
  const std::string root = base + "/not/yet/there";
  const std::string first = "timeout 120 " + quoted(std::string(qa_binary_dir) + "/quorvan-assistant") +
                            " --headless --ticks 6000 --root " + quoted(root) + " 2>/dev/null >/dev/null & echo $! > " +
                            quoted(base + "/first.pid");
  ASSERT_EQ(std::system(first.c_str()), 0);
  // The lock lives beside the store, in the data folder the first copy made.
  const fs::path lock_file = fs::path(root) / "c/ProgramData/Tessaly Workshop/Quorvan Assistant/Quorvan Assistant.lock";
  bool held = false;
  for (int i = 0; i < 600 && !held; ++i) {  // up to a minute on a busy machine
    held = lock_held(lock_file);
    if (!held) plat_sleep_ms(100);
  }
  EXPECT_TRUE(held) << "the first copy runs without holding the instance lock";
  if (held) {
    const run_result second = run_assistant(root, "--ticks 100", 60);
    EXPECT_EQ(second.err.substr(0, std::strlen(one_instance)), one_instance) << second.err;
  }
  std::string pid;
  std::FILE* f = std::fopen((base + "/first.pid").c_str(), "r");
  if (f) {
    char buf[32] = {};
    if (std::fgets(buf, sizeof buf, f)) pid = buf;
    std::fclose(f);
  }
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  if (!pid.empty()) std::system(("kill " + pid + " 2>/dev/null; sleep 0.2; kill -9 " + pid + " 2>/dev/null").c_str());
  std::error_code ec;
  fs::remove_all(base, ec);
}

TEST(SecondInstance, LockThatCannotBeMadeTouchesNothing) {
  const std::string root = fresh_dir("nolock");
  // A folder where the lock file belongs: no lock can be made.
  const fs::path data = fs::path(root) / "c/ProgramData/Tessaly Workshop/Quorvan Assistant";
  fs::create_directories(data / "Quorvan Assistant.lock");
  const fs::path waiting = data / "Waiting.rsc";
  { std::FILE* f = std::fopen(waiting.string().c_str(), "wb"); ASSERT_TRUE(f); std::fputs("\x02Waiting", f); std::fputc(0, f); std::fputs("\x03xyz", f); std::fclose(f); }

  const run_result r = run_assistant(root, "--ticks 20", 60);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("single-instance lock cannot be made"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(waiting));  // not imported, not deleted
  EXPECT_FALSE(fs::exists(data / "Quorvan Assistant Storage 400"));  // nothing saved
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(ExitStatus, UnattendedRunSeesAFailedSaveAndBadTickCounts) {
  const std::string root = fresh_dir("status");
  // A folder where the storage file belongs: the end-of-run save fails.
  const fs::path store = fs::path(root) / "c/ProgramData/Tessaly Workshop/Quorvan Assistant/Quorvan Assistant Storage 400";
  fs::create_directories(store / "inside");
  struct row {
    const char* args;
    int status;
  } rows[] = {
      {"--ticks 5", 1},     // the save fails: the run's work is lost
      {"--ticks ''", 2},    // no number at all
      {"--ticks 5x", 2},
      {"--ticks -1", 2},
      {"--ticks 99999999999999999999", 2},
  };
  for (const row& r : rows) {
    const run_result got = run_assistant(root, r.args, 60);
    EXPECT_EQ(got.status, r.status) << r.args << "\n" << got.err;
  }
  // The same run with room for the store ends with 0.
  fs::remove_all(store);
  EXPECT_EQ(run_assistant(root, "--ticks 5", 60).status, 0);
  EXPECT_TRUE(fs::is_regular_file(store));
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(Startup, LeftoversOfAKilledSaveAreRemovedOnceTheLockIsHeld) {
  harness::options later;
  later.start = false;
  harness h(later);
  const fs::path data = h.data_folder();
  const std::vector<std::string> leftovers = {"Quorvan Assistant Storage 400.saving-Ab12Cd",
                                              "Quorvan Assistant Storage 400.saving-zzzzzz"};
  const std::vector<std::string> kept = {"Quorvan Assistant Storage 400.saving-notes.txt",
                                         "Quorvan Assistant Storage.saving-Ab12Cd", "Other.saving-Ab12Cd"};
  for (const auto& n : leftovers) { std::FILE* f = std::fopen((data / n).string().c_str(), "wb"); ASSERT_TRUE(f); std::fputs("junk", f); std::fclose(f); }
  for (const auto& n : kept) { std::FILE* f = std::fopen((data / n).string().c_str(), "wb"); ASSERT_TRUE(f); std::fputs("keep", f); std::fclose(f); }

  // A second copy (the lock is held by this process, as by a running
  // assistant) removes nothing.
  ASSERT_EQ(storage_lock(), plat_lock_result::taken);
  const run_result second = run_assistant(h.root(), "--ticks 10", 60);
  EXPECT_EQ(second.err.substr(0, std::strlen(one_instance)), one_instance) << second.err;
  for (const auto& n : leftovers) EXPECT_TRUE(fs::exists(data / n)) << n;
  plat_instance_unlock();

  h.start();  // the lock is this instance's now
  for (const auto& n : leftovers) EXPECT_FALSE(fs::exists(data / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(data / n)) << n;
}


namespace {
std::vector<std::string> trace;
void record_step(const char* step) { trace.push_back(step); }
}  // namespace

TEST(Tick, StepsRunInTheirFixedOrder) {
  harness h;
  trace.clear();
  shell_tick_trace = record_step;
  h.press(10, 10);  // a mouse event waits for the first tick
  h.tick();
  const std::vector<std::string> first = {
      "fs_step",           "timers_tick",       "page_dispatch(1)", "page_dispatch(0)",
      "server_link_start", "first_tick_hook",   "sim_link_start",   "local_host_lookup",
      "link_poll",         "server_reply_check", "server_retry_step"};
  EXPECT_EQ(trace, first);
  trace.clear();
  h.tick();  // an ordinary tick: no mouse event, no first-tick starts
  const std::vector<std::string> later = {"fs_step",   "timers_tick",        "page_dispatch(0)",
                                          "link_poll", "server_reply_check", "server_retry_step"};
  EXPECT_EQ(trace, later);
  shell_tick_trace = nullptr;
}
