#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {
class temp_root : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("qa-plat-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    plat_set_env("QUORVAN_ROOT", root.c_str());
  }
  void TearDown() override {
    plat_set_env("QUORVAN_ROOT", nullptr);
    fs::remove_all(root);
  }
  fs::path root;
};
}  // namespace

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
              {(1 << 30) | 229, 16}, {(1 << 30) | 58, 112}, {'$', 0}};
  for (const row& r : rows) EXPECT_EQ(sdl_key_to_vk(r.sdl), r.vk) << r.sdl;
}
