// The user's store across the program's life: the single-instance lock
// follows the data folder, and a data folder removed during the run is not
// made again.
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
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/build_paths.h"
#include "support/harness.h"

#ifndef _WIN32
#include "support/program_process.h"
#endif

namespace fs = std::filesystem;

namespace {

std::string all_messages(const harness& h) {
  std::string out;
  for (const auto& m : h.messages()) out += "[" + m.caption + "] " + m.text + "\n";
  return out;
}

}  // namespace

// The uninstaller removed the data folder while the program ran: the save
// at the end does not make it again (nothing would ever remove it then).
TEST(VanishedDataFolder, IsNotMadeAgainAtTheEnd) {
  harness h;
  const char memo[] = "made after the uninstall";
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", memo, sizeof memo), fs_ok);
  std::error_code ec;
  fs::remove_all(h.data_folder(), ec);
#ifdef _WIN32
  // Here the lock file, open for the running program alone, keeps the
  // folder from being removed at all.
  EXPECT_TRUE(ec);
  ASSERT_TRUE(fs::exists(fs::path(h.data_folder()) / plat_name_lock_file));
  GTEST_SKIP() << "the data folder cannot be removed while the program runs";
#endif
  ASSERT_FALSE(ec) << ec.message();
  h.close();
  EXPECT_FALSE(fs::exists(h.data_folder()));
  EXPECT_EQ(app_exit_status(), 1);
  ASSERT_EQ(h.messages().size(), 1u) << all_messages(h);
  const std::string& text = h.messages()[0].text;
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find(h.data_folder()), std::string::npos) << text;
}

#ifndef _WIN32
// The real program as a desktop session runs it.
namespace {

std::string assistant() { return std::string(qa_binary_dir) + "/quorvan-assistant"; }

fs::path fresh_folder(const char* what) {
  const fs::path p = fs::temp_directory_path() /
                     (std::string("qa-life-") + what + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                      "-" + std::to_string(std::rand()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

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

#endif
