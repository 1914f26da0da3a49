// The run's work and the user's store across the program's life: a store
// that cannot be read is never replaced, the end of the desktop session
// saves as Exit does, a data folder removed during the run is not made
// again, a read-only store stays as it is, leftovers of a killed save go at
// the next start, and the single-instance lock follows the data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/shell.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/system.h"
#include "platform/window.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/build_paths.h"
#include "support/hang_guard.h"
#include "support/harness.h"
#include "support/temp_folder.h"
#include "support/program_process.h"
#include "support/simulator_process.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

bool any_message_has(const harness& h, const std::string& part) {
  for (const auto& m : h.messages())
    if (m.text.find(part) != std::string::npos) return true;
  return false;
}

std::string all_messages(const harness& h) {
  std::string out;
  for (const auto& m : h.messages()) out += "[" + m.caption + "] " + m.text + "\n";
  return out;
}

void run_event(plat_event_kind kind) {
  plat_event e;
  e.kind = kind;
  app_handle_event(e);
}

}  // namespace

// A storage file that is there but cannot be read is the user's store all
// the same: the run says which file and why, and ends touching nothing (no
// empty store in its place, no import, no save over it).
TEST(UnreadableStore, TheRunSaysWhyAndEndsTouchingNothing) {
  struct row {
    const char* what;
    const char* file;            // the storage file made unreadable
    bool (*make)(const fs::path&);  // makes it so
    const char* reason;          // in the message
    bool here;                   // the system has such a thing
  } rows[] = {
      {"the store is a folder", storage_path, [](const fs::path& p) { return fs::create_directories(p / "inside"); },
       "(", true},
      {"the older store is a folder, the current one missing", storage_legacy_path,
       [](const fs::path& p) { return fs::create_directories(p); }, "(", true},
      {"the store is a pipe", storage_path,
       [](const fs::path& p) { return std::system(("mkfifo '" + p.string() + "'").c_str()) == 0; },
       "not a regular file", plat_folders_hold_special_files},
      // A file whose reading fails half-way (here at once: the first page of
      // this process's memory is not mapped).
      {"the store cannot be read", storage_path,
       [](const fs::path& p) {
         std::error_code ec;
         fs::create_symlink("/proc/self/mem", p, ec);
         return !ec;
       },
       "Input/output error", plat_folders_hold_special_files},
  };
  for (const row& r : rows) {
    if (!r.here) continue;
    SCOPED_TRACE(r.what);
    harness::options later;
    later.start = false;
    harness h(later);
    const fs::path file = h.host(r.file);
    ASSERT_TRUE(r.make(file));
    const std::set<std::string> before = names(h.data_folder());
    const fs::file_type kind = fs::symlink_status(h.host(storage_path)).type();
    {
      hang_guard guard(std::string("starting when ") + r.what);
      h.start();
      h.tick(3);
    }
    ASSERT_EQ(h.messages().size(), 1u) << all_messages(h);
    const std::string& text = h.messages()[0].text;
    EXPECT_EQ(h.messages()[0].caption, "Message");
    EXPECT_NE(text.find("cannot be read"), std::string::npos) << text;
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;
    EXPECT_NE(text.find(r.reason), std::string::npos) << text;
    EXPECT_TRUE(app_ended());
    EXPECT_EQ(app_exit_status(), 1);
    // Not a file more or less: the resource files wait, nothing was saved.
    EXPECT_EQ(names(h.data_folder()), before);
    EXPECT_EQ(fs::symlink_status(h.host(storage_path)).type(), kind);
  }
}

// The desktop session ends (log-off, shut-down; SIGTERM or SIGHUP on
// Linux): the run ends as Exit ends it, saving, and no message box waits for
// an answer no one will give.
TEST(SessionEnd, EndsTheRunAsExitDoesAndSaves) {
  harness h;
  const char memo[] = "written just before the log-off";
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", memo, sizeof memo), fs_ok);
  // Little room on the disk: the warning is shown, and does not hold the end up.
  plat_disk_free_fake(2080);
  h.clear_texts();
  run_event(plat_event_kind::end_session);
  EXPECT_TRUE(app_ended());
  EXPECT_EQ(app_exit_status(), 0);
  EXPECT_TRUE(any_message_has(h, "Disk Memory is very low!"));
  plat_message_box_auto(false);
  h.restart();
  EXPECT_GE(fs_find("Memo"), 0);

  // A second end (the session's end after Exit) changes nothing.
  run_event(plat_event_kind::close);
  ASSERT_TRUE(app_ended());
  app_session_end();
  EXPECT_EQ(app_exit_status(), 0);
}

// The uninstaller removed the data folder while the program ran: the save
// at the end does not make it again (nothing would ever remove it then).
TEST(VanishedDataFolder, IsNotMadeAgainAtTheEnd) {
  harness h;
  const char memo[] = "made after the uninstall";
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", memo, sizeof memo), fs_ok);
  std::error_code ec;
  fs::remove_all(h.data_folder(), ec);
  if (plat_open_files_keep_folders) {
    // The lock file, open for the running program alone, keeps the folder
    // from being removed at all.
    EXPECT_TRUE(ec);
    ASSERT_TRUE(fs::exists(fs::path(h.data_folder()) / plat_name_lock_file));
    GTEST_SKIP() << "the data folder cannot be removed while the program runs";
  }
  ASSERT_FALSE(ec) << ec.message();
  h.close();
  EXPECT_FALSE(fs::exists(h.data_folder()));
  EXPECT_EQ(app_exit_status(), 1);
  ASSERT_EQ(h.messages().size(), 1u) << all_messages(h);
  const std::string& text = h.messages()[0].text;
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find(h.data_folder()), std::string::npos) << text;
}

// A storage file the user marked read-only stays as it is: the end says the
// store could not be saved, and why.
TEST(ReadOnlyStore, IsLeftUnwritten) {
  harness h;
  h.restart();  // the store is on disk now
  const fs::path store = h.host(storage_path);
  ASSERT_TRUE(fs::is_regular_file(store));
  const auto saved = read_all(store);
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(store, writable, fs::perm_options::remove);
  const fs::perms marked = fs::status(store).permissions();
  ASSERT_TRUE(plat_file_read_only(storage_path));

  const char memo[] = "a change that cannot be kept";
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", memo, sizeof memo), fs_ok);
  headless_clear_messages();
  h.close();
  EXPECT_EQ(app_exit_status(), 1);
  ASSERT_EQ(h.messages().size(), 1u) << all_messages(h);
  const std::string& text = h.messages()[0].text;
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find("read-only"), std::string::npos) << text;
  EXPECT_NE(text.find(store.string()), std::string::npos) << text;
  EXPECT_EQ(read_all(store), saved);
  EXPECT_EQ(fs::status(store).permissions(), marked);  // still marked
  // Nothing was left beside it either.
  for (const std::string& n : names(h.data_folder())) EXPECT_EQ(n.find(".saving-"), std::string::npos) << n;
  fs::permissions(store, fs::perms::owner_write, fs::perm_options::add);
}

// A save killed half-way leaves its temporary file beside the store: the
// next start that holds the lock removes it, in the form either system
// names it, and nothing else.
TEST(Startup, LeftoversOfAKilledSaveOfEitherSystemAreRemoved) {
  harness::options later;
  later.start = false;
  harness h(later);
  const fs::path data = h.data_folder();
  const std::vector<std::string> leftovers = {
      "Quorvan Assistant Storage 400.saving-Ab12Cd",   // mkstemp's six characters
      "Quorvan Assistant Storage 400.saving-312-1",    // Windows: process and serial number
      "Quorvan Assistant Storage 400.saving-40312-17",
  };
  const std::vector<std::string> kept = {
      "Quorvan Assistant Storage 400.saving-notes.txt", "Quorvan Assistant Storage 400.saving-12-",
      "Quorvan Assistant Storage 400.saving--12", "Quorvan Assistant Storage.saving-312-1",
      "Other.saving-Ab12Cd",
  };
  for (const auto& n : leftovers) std::ofstream(data / n) << "junk";
  for (const auto& n : kept) std::ofstream(data / n) << "keep";
  h.start();
  for (const auto& n : leftovers) EXPECT_FALSE(fs::exists(data / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(data / n)) << n;
}

// The real program as a desktop session runs it, through a POSIX shell: on
// Linux (tests/app/CMakeLists.txt names these tests).
namespace {

std::string assistant() { return std::string(qa_binary_dir) + "/quorvan-assistant"; }

fs::path fresh_folder(const char* what) { return fresh_temp_folder(std::string("qa-life-") + what); }

// Links that meet no one: no server, no simulator of another test.
const std::vector<std::string> quiet_links = {"--server", "127.0.0.1:9", "--server-local-port", "0",
                                              "--sim-ports", "0:9", "--sim-host", "127.0.0.1"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const char* const one_instance =
    "[Message] Only one instance of this program is allowed to run at a time - Program already running!";

// The data folder of a user with this home folder (no QUORVAN_ROOT).
fs::path users_data(const fs::path& data_home) {
  return data_home / "quorvan" / "ProgramData" / "Tessaly Workshop" / "Quorvan Assistant";
}

// A resource file for the data folder: once it is gone, the assistant has
// started (holding its lock) and imported it, saving the store.
void place_resource(const fs::path& data, const std::string& name) {
  fs::create_directories(data);
  const fs::path file = data / (name + ".rsc");
  std::ofstream(file, std::ios::binary) << '\x02' << name << '\0' << '\0' << "Text" << '\0' << "1.00" << '\0'
                                        << '\0' << '\x03' << "resource";
}

// A store file of one stored file, made by qstore, for the simulator's put.
fs::path store_file(const fs::path& folder, const std::string& name) {
  const fs::path data = folder / (name + ".data"), out = folder / (name + ".qsf");
  std::ofstream(data, std::ios::binary) << "the content of " << name;
  const std::string cmd = shell_quoted(qa_tool_qstore) + " rsc --name " + shell_quoted(name) +
                          " --category Text --version 1.00 " + shell_quoted(data.string()) + " " +
                          shell_quoted(out.string());
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return out;
}

std::string store_listing(const fs::path& store) {
  const fs::path out = store.parent_path().parent_path() / "listing.txt";
  std::system((shell_quoted(qa_tool_qstore) + " --file " + shell_quoted(store.string()) + " ls > " +
               shell_quoted(out.string()) + " 2>&1")
                  .c_str());
  return read_host_text(out.string());
}

}  // namespace

// Without --root the lock lives beside the store: two assistants with
// different runtime folders (another login, a session without
// XDG_RUNTIME_DIR) still share one store and so exclude each other; two
// with different data folders share nothing and both run.
TEST(InstanceLock, FollowsTheDataFolderWhateverTheEnvironment) {
  const fs::path base = fresh_folder("lock");
  const fs::path home = base / "home";
  fs::create_directories(base / "run1");
  fs::create_directories(base / "run2");
  const auto env = [&](const fs::path& data_home, const fs::path& run) {
    return std::vector<std::string>{"-u", "QUORVAN_ROOT", "HOME=" + home.string(), "XDG_DATA_HOME=" + data_home.string(),
                                    "XDG_RUNTIME_DIR=" + run.string()};
  };
  const fs::path share = home / ".local" / "share";
  place_resource(users_data(share), "Started");
  program_process first(joined(joined(env(share, base / "run1"), {assistant(), "--headless", "--ticks", "60000"}),
                               quiet_links),
                        (base / "first.txt").string());
  ASSERT_TRUE(program_process::wait_for(
      [&] { return !fs::exists(users_data(share) / "Started.rsc") || first.ended(); }))
      << first.output();
  ASSERT_FALSE(first.ended()) << first.output();
  EXPECT_TRUE(lock_file_held((users_data(share) / plat_name_lock_file).string()));

  // Another runtime folder, the same store: refused.
  {
    program_process second(joined(joined(env(share, base / "run2"), {assistant(), "--headless", "--ticks", "300"}),
                                  quiet_links),
                           (base / "second.txt").string());
    ASSERT_TRUE(second.wait_end());
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_EQ(second.output().rfind(one_instance, 0), 0u) << second.output();
  }
  // The same runtime folder, another user's data: runs on its own store.
  {
    const fs::path other = base / "other-share";
    program_process third(joined(joined(env(other, base / "run1"), {assistant(), "--headless", "--ticks", "30"}),
                                 quiet_links),
                          (base / "third.txt").string());
    ASSERT_TRUE(third.wait_end());
    EXPECT_EQ(third.exit_code(), 0) << third.output();
    EXPECT_EQ(third.output().find("Only one instance"), std::string::npos) << third.output();
    EXPECT_TRUE(fs::is_regular_file(users_data(other) / "Quorvan Assistant Storage 400"));
    EXPECT_FALSE(fs::exists(users_data(other) / plat_name_lock_file));  // gone with its holder
  }
  first.signal("TERM");
  EXPECT_TRUE(first.wait_end());
  std::error_code ec;
  fs::remove_all(base, ec);
}

// SIGTERM (a desktop session's end) and SIGHUP (its terminal gone) end the
// assistant as Exit does: what a controller wrote into its store during
// the run is in the storage file afterwards.
TEST(SessionEnd, SignalsOfTheSessionSaveTheRunsWork) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    const fs::path root = fresh_folder("signal");
    const uint16_t in = free_udp_port(), out = free_udp_port();
    ASSERT_NE(in, 0);
    ASSERT_NE(out, 0);
    const std::string ports = std::to_string(in) + ":" + std::to_string(out);
    place_resource(root / "c/ProgramData/Tessaly Workshop/Quorvan Assistant", "Started");
    program_process app({assistant(), "--headless", "--root", root.string(), "--server", "127.0.0.1:9",
                         "--server-local-port", "0", "--sim-ports", ports, "--sim-host", "127.0.0.1"},
                        (root / "app.txt").string());
    const fs::path store = root / "c/ProgramData/Tessaly Workshop/Quorvan Assistant/Quorvan Assistant Storage 400";
    ASSERT_TRUE(program_process::wait_for(
        [&] { return !fs::exists(store.parent_path() / "Started.rsc") || app.ended(); }));
    const fs::path file = store_file(root, std::string("Sent before ") + signal);
    program_process sim({qa_tool_controller_sim, "--sim-ports", ports, "--sim-host", "127.0.0.1", "--timeout", "30",
                         "put", file.string()},
                        (root / "sim.txt").string());
    ASSERT_TRUE(sim.wait_end());
    ASSERT_EQ(sim.exit_code(), 0) << sim.output();
    ASSERT_FALSE(app.ended()) << app.output();
    app.signal(signal);
    ASSERT_TRUE(app.wait_end()) << "the assistant did not end";
    EXPECT_EQ(app.exit_code(), 0) << app.output();
    EXPECT_NE(store_listing(store).find(std::string("Sent before ") + signal), std::string::npos)
        << store_listing(store) << app.output();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

// A store owned by another user, which this user may not read (mode 600):
// the run says so and ends; the store is not replaced by an empty one,
// although the folder would let this user replace it.
TEST(UnreadableStore, AnotherUsersStoreIsNotReplaced) {
  if (std::system("[ \"$(id -u)\" = 0 ] && id nobody >/dev/null 2>&1 && getent group nogroup >/dev/null && "
                  "command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root, the user nobody and setpriv, to run the assistant as another user";
  const fs::path root = fresh_folder("owner");
  fs::permissions(root, fs::perms::all);
  {
    // A store of a few files, as the owner left it.
    harness::options opt;
    opt.import_resources = false;
    harness h(opt);
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Work " + std::to_string(i);
      ASSERT_EQ(fs_write_file(name.c_str(), "", "Text", "1.00", name.c_str(), uint32_t(name.size())), fs_ok);
    }
    h.close();
    fs::create_directories(root / "c/ProgramData");
    fs::rename(fs::path(h.host("c:\\ProgramData\\Tessaly Workshop")), root / "c/ProgramData/Tessaly Workshop");
  }
  const fs::path data = root / "c/ProgramData/Tessaly Workshop/Quorvan Assistant";
  const fs::path store = data / "Quorvan Assistant Storage 400";
  ASSERT_TRUE(fs::is_regular_file(store));
  // The folders are nobody's; the store stays root's, readable by root alone.
  ASSERT_EQ(std::system(("chown -R nobody " + shell_quoted((root / "c").string()) + " && chown root " +
                         shell_quoted(store.string()) + " && chmod 600 " + shell_quoted(store.string()))
                            .c_str()),
            0);
  const auto before = read_all(store);
  program_process app({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                       assistant(), "--headless", "--ticks", "30", "--root", root.string(), "--server", "127.0.0.1:9",
                       "--server-local-port", "0", "--sim-ports", "0:9", "--sim-host", "127.0.0.1"},
                      (root / "app.txt").string());
  ASSERT_TRUE(app.wait_end());
  EXPECT_EQ(app.exit_code(), 1) << app.output();
  EXPECT_NE(app.output().find("cannot be read (Permission denied)"), std::string::npos) << app.output();
  EXPECT_NE(app.output().find(store.string()), std::string::npos) << app.output();
  EXPECT_EQ(read_all(store), before);
  EXPECT_EQ(names(data), (std::set<std::string>{"Quorvan Assistant Storage 400"}));
  std::error_code ec;
  fs::remove_all(root, ec);
}
