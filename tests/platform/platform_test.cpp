#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/system.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

TEST(PathMapping, DefaultTable) {
  plat_set_env("QUORVAN_ROOT", nullptr);
  plat_set_env("XDG_DATA_HOME", "/home/u/.local/share");
  plat_set_env("XDG_DESKTOP_DIR", "/home/u/Desktop");
  struct row {
    const char* win;
    const char* host;
  } rows[] = {
      {"c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\x.rsc",
       "/home/u/.local/share/quorvan/ProgramData/Tessaly Workshop/Quorvan Assistant/x.rsc"},
      {"C:\\PROGRAMDATA\\a", "/home/u/.local/share/quorvan/ProgramData/a"},
      {"c:\\Program Files\\Tessaly Workshop\\q.exe", "/home/u/.local/share/quorvan/Program Files/Tessaly Workshop/q.exe"},
      {"c:\\Users\\Public\\Desktop\\Quorvan.lnk", "/home/u/Desktop/Quorvan.lnk"},
      {"c:\\home\\u\\music\\a.wav", "/home/u/music/a.wav"},
      {"c:\\", "/"},
      {"c:\\ProgramData", "/home/u/.local/share/quorvan/ProgramData"},
  };
  for (const row& r : rows) EXPECT_EQ(plat_host_path(r.win), r.host) << r.win;
  plat_set_env("XDG_DATA_HOME", nullptr);
  plat_set_env("XDG_DESKTOP_DIR", nullptr);
}

TEST_F(temp_root, RootMapsTheWholeDrive) {
  EXPECT_EQ(plat_host_path("c:\\ProgramData\\x"), (root / "c" / "ProgramData" / "x").string());
  EXPECT_EQ(plat_host_path("C:\\"), (root / "c").string());
}

TEST_F(temp_root, FilesAndFolders) {
  ASSERT_TRUE(plat_create_folder("c:\\Data\\Sub"));
  EXPECT_EQ(plat_attributes("c:\\Data\\Sub") & plat_attr_folder, plat_attr_folder);
  EXPECT_EQ(plat_attributes("c:\\Data\\missing"), 0xFFFFFFFFu);

  const char text[] = "hello";
  ASSERT_EQ(plat_write_file_atomic("c:\\Data\\a.RSC", text, 5), 0);
  EXPECT_EQ(plat_file_size("c:\\Data\\a.RSC"), 5);
  ASSERT_TRUE(plat_copy_file("c:\\Data\\a.RSC", "c:\\Data\\b.rsc"));
  std::ofstream(root / "c" / "Data" / ".hidden") << "x";

  auto names = [](const char* pattern) {
    std::vector<std::string> out;
    for (const auto& e : plat_list(pattern)) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names("c:\\Data\\*.rsc"), (std::vector<std::string>{"a.RSC", "b.rsc"}));
  EXPECT_EQ(names("c:\\Data\\*"), (std::vector<std::string>{".", "..", ".hidden", "Sub", "a.RSC", "b.rsc"}));
  for (const auto& e : plat_list("c:\\Data\\*")) {
    if (e.name == ".hidden") {
      EXPECT_TRUE(e.attributes & plat_attr_hidden);
    }
    if (e.name == "Sub") {
      EXPECT_TRUE(e.attributes & plat_attr_folder);
    }
  }

  // The atomic write leaves no temporary file behind and replaces the old content.
  ASSERT_EQ(plat_write_file_atomic("c:\\Data\\a.RSC", "xy", 2), 0);
  EXPECT_EQ(plat_file_size("c:\\Data\\a.RSC"), 2);
  EXPECT_EQ(names("c:\\Data\\a*").size(), 1u);

  EXPECT_TRUE(plat_delete_file("c:\\Data\\b.rsc"));
  EXPECT_FALSE(plat_delete_file("c:\\Data\\b.rsc"));
  EXPECT_FALSE(plat_remove_folder("c:\\Data"));  // not empty
  EXPECT_TRUE(plat_remove_folder("c:\\Data\\Sub"));
}

TEST_F(temp_root, AtomicWriteFailureKeepsOldFile) {
  ASSERT_EQ(plat_write_file_atomic("c:\\Data\\store", "old", 3), 0);
  // A folder in place of the target: the rename fails, the folder stays, no temporary is left.
  ASSERT_TRUE(plat_create_folder("c:\\Data\\dir\\inner"));
  EXPECT_NE(plat_write_file_atomic("c:\\Data\\dir", "new", 3), 0);
  EXPECT_TRUE(plat_attributes("c:\\Data\\dir") & plat_attr_folder);
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(root / "c" / "Data")) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 2u);  // "store" and "dir"
  EXPECT_EQ(plat_file_size("c:\\Data\\store"), 3);
}

TEST_F(temp_root, DiskFreeRealAndFaked) {
  uint64_t mib = 0;
  EXPECT_TRUE(plat_disk_free_mib("C:\\", mib));
  EXPECT_GT(mib, 0u);
  plat_disk_free_fake(2080);
  EXPECT_TRUE(plat_disk_free_mib("C:\\", mib));
  EXPECT_EQ(mib, 2080u);
  plat_disk_free_fake(-1);
  EXPECT_FALSE(plat_disk_free_mib("C:\\", mib));
  plat_disk_free_fake_clear();
}

TEST(SdlKeys, TranslationTable) {
  // SDL key codes as numbers: letters and digits are their lower-case ASCII
  // codes; the other keys carry the scancode flag 1 << 30.
  struct row {
    int32_t sdl;
    uint32_t vk;
  } rows[] = {{'a', 65},  {'z', 90},  {'0', 48},  {'9', 57},  {'\b', 8},   {'\r', 13},  {27, 27},
              {' ', 32},  {';', 186}, {'=', 187}, {',', 188}, {'-', 189},  {'.', 190},  {'/', 191},
              {'`', 192}, {'[', 219}, {'\\', 220}, {']', 221}, {'\'', 222}, {(1 << 30) | 225, 16},
              {(1 << 30) | 229, 16}, {(1 << 30) | 58, 112}, {'$', 0},
              // Alt (left, right) and F10 are system keys: never taken.
              {(1 << 30) | 226, 0}, {(1 << 30) | 230, 0}, {(1 << 30) | 67, 0},
              {(1 << 30) | 66, 120}, {(1 << 30) | 68, 122}};
  for (const row& r : rows) EXPECT_EQ(sdl_key_to_vk(r.sdl), r.vk) << r.sdl;
}

namespace {
// Whether another process can take the lock file right now (flock(1)).
bool others_can_lock(const fs::path& lock_file) {
  const std::string cmd = "flock -n '" + lock_file.string() + "' true";
  return std::system(cmd.c_str()) == 0;
}
}  // namespace

TEST_F(temp_root, InstanceLockOnARootThatDoesNotExistYet) {
  // A first start on a new machine: not even the root's folder is there.
  const fs::path fresh = root / "new" / "deeper";
  plat_set_env("QUORVAN_ROOT", fresh.string().c_str());
  std::string problem;
  ASSERT_EQ(plat_instance_lock("QaLockTest", "c:\\Data\\Qa.lock", &problem), plat_lock_result::taken) << problem;
  const fs::path lock_file = fresh / "c" / "Data" / "Qa.lock";
  ASSERT_TRUE(fs::exists(lock_file));
  EXPECT_FALSE(others_can_lock(lock_file));  // a second copy is kept out
  EXPECT_TRUE(plat_instance_lock_held("QaLockTest", "c:\\Data\\Qa.lock"));
  plat_instance_unlock();
  // The lock file goes with the lock: nothing is left beside the data.
  EXPECT_FALSE(fs::exists(lock_file));
  EXPECT_FALSE(plat_instance_lock_held("QaLockTest", "c:\\Data\\Qa.lock"));
  EXPECT_TRUE(others_can_lock(lock_file));
}

// The lock file was removed from outside while the lock was held, and a
// later start made and locked a new one: letting go of the old lock must
// not remove the new holder's file, or a third start would run beside it.
TEST_F(temp_root, LettingGoLeavesAnotherHoldersLockFile) {
  plat_set_env("QUORVAN_ROOT", root.string().c_str());
  ASSERT_EQ(plat_instance_lock("QaLockTest", "c:\\Data\\Qa.lock"), plat_lock_result::taken);
  const fs::path lock_file = root / "c" / "Data" / "Qa.lock";
  fs::remove(lock_file);
  // Another process makes the file anew and holds it.
  const std::string hold = "flock -F '" + lock_file.string() + "' sleep 30 >/dev/null 2>&1 & echo $! > '" +
                           (root / "holder.pid").string() + "'";
  ASSERT_EQ(std::system(hold.c_str()), 0);
  for (int i = 0; i < 200 && others_can_lock(lock_file); ++i) plat_sleep_ms(20);
  ASSERT_FALSE(others_can_lock(lock_file)) << "the other holder did not take the new file";
  plat_instance_unlock();
  EXPECT_TRUE(fs::exists(lock_file));
  EXPECT_TRUE(plat_instance_lock_held("QaLockTest", "c:\\Data\\Qa.lock"));
  std::ifstream pid_file(root / "holder.pid");
  std::string pid;
  pid_file >> pid;
  if (!pid.empty()) std::system(("kill " + pid + " 2>/dev/null").c_str());
}

TEST_F(temp_root, InstanceLockThatCannotBeMadeIsNotTaken) {
  struct row {
    const char* what;
    void (*prepare)(const fs::path& root);
    const char* root_below;  // the root, relative to the test's folder
  } rows[] = {
      // The lock's own name is taken by a folder.
      {"folder in the way", [](const fs::path& r) { fs::create_directories(r / "c" / "Data" / "Qa.lock"); }, ""},
      // The lock's folder lies below a plain file: no folder can be made there.
      {"root below a file", [](const fs::path& r) { std::ofstream(r / "plain") << "x"; }, "plain/sub"},
  };
  for (const row& r : rows) {
    r.prepare(root);
    const fs::path lock_root = root / r.root_below;
    plat_set_env("QUORVAN_ROOT", lock_root.string().c_str());
    std::string problem;
    EXPECT_EQ(plat_instance_lock("QaLockTest", "c:\\Data\\Qa.lock", &problem), plat_lock_result::failed) << r.what;
    EXPECT_FALSE(problem.empty()) << r.what;
    plat_instance_unlock();
  }
}

TEST_F(temp_root, InstanceLockHeldByAnotherProcess) {
  const fs::path lock_file = root / "c" / "Data" / "Qa.lock";
  fs::create_directories(lock_file.parent_path());
  std::ofstream(lock_file) << "";
  // Another process holds the lock for a while; this one is refused meanwhile.
  const std::string hold = "flock -n -F '" + lock_file.string() + "' sleep 30 & echo $! > '" +
                           (root / "holder.pid").string() + "'";
  ASSERT_EQ(std::system(hold.c_str()), 0);
  bool refused = false;
  for (int i = 0; i < 200 && !refused; ++i) {
    if (plat_instance_lock("QaLockTest", "c:\\Data\\Qa.lock") == plat_lock_result::busy) refused = true;
    else {
      plat_instance_unlock();
      plat_sleep_ms(50);
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(plat_instance_lock_held("QaLockTest", "c:\\Data\\Qa.lock"));
  std::ifstream pid_file(root / "holder.pid");
  std::string pid;
  pid_file >> pid;
  if (!pid.empty()) std::system(("kill " + pid + " 2>/dev/null").c_str());
}
