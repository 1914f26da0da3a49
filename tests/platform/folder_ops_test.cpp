// The file and folder operations an installation leans on: "*.*" lists
// names without a dot, a copy keeps a program executable and appears whole
// or not at all, failures carry the system's error number, and the current
// folder is named only when it has a Windows-style name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/system.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Each test gets an empty Setup folder under the temporary root, which these tests reach as
// "c:\\Setup", and keeps the process's working folder so a test that moves it cannot carry that
// change into later tests.
class folder_ops : public temp_root {
 protected:
  void SetUp() override {
    temp_root::SetUp();
    fs::create_directories(root / "c" / "Setup");
    // Saved after the base set-up, because CurrentFolderOnlyInsideTheRoot moves the working folder
    // into and around the root.
    saved_cwd = fs::current_path();
  }
  void TearDown() override {
    // The working folder is put back before the base tear-down, since a test may have left it
    // inside the root.
    fs::current_path(saved_cwd);
    temp_root::TearDown();
  }
  fs::path saved_cwd;
};

// Returns the sorted names that plat_list gives for a Windows-style pattern, so rows can be
// compared whatever order the listing comes in; wildcard patterns also yield "." and "..".
std::vector<std::string> names(const char* pattern) {
  std::vector<std::string> out;
  for (const auto& e : plat_list(pattern)) out.push_back(e.name);
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST_F(folder_ops, StarDotStarListsNamesWithoutADot) {
  // Four files, each holding its own name, with and without a dot and in mixed case.
  for (const char* n : {"quorvan-assistant", "QvIcon.png", "A.rsc", "README"}) std::ofstream(root / "c" / "Setup" / n) << n;
  struct row {
    const char* pattern;
    std::vector<std::string> expected;
  } rows[] = {
      {"c:\\Setup\\*.*", {".", "..", "A.rsc", "QvIcon.png", "README", "quorvan-assistant"}},
      {"c:\\Setup\\*.", {".", "..", "README", "quorvan-assistant"}},
      {"c:\\Setup\\*.rsc", {"A.rsc"}},
      {"c:\\Setup\\*.RSC", {"A.rsc"}},
      {"c:\\Setup\\quorvan-*", {"quorvan-assistant"}},
      {"c:\\Setup\\?vIcon.*", {"QvIcon.png"}},
  };
  // "*.*" matches names without a dot too (README, quorvan-assistant), while "*." matches only
  // those; "*.RSC" finds "A.rsc", so extensions match whatever their case, and "?" stands for
  // exactly one character. "." and ".." come only with patterns that match them.
  for (const row& r : rows) EXPECT_EQ(names(r.pattern), r.expected) << r.pattern;
}

TEST_F(folder_ops, CopyKeepsPermissionsAndReplacesWhole) {
  const fs::path program = root / "c" / "Setup" / "tool";
  std::ofstream(program) << "#!/bin/sh\necho copied\n";
  // Permissions 0750: owner 0700, group read 0040, group execute 0010.
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // The target is longer than the source, so a copy that wrote over it in place without cutting it
  // short would leave old bytes behind, which the content check would show.
  std::ofstream(root / "c" / "Setup" / "old") << "an older and longer content";
  ASSERT_TRUE(plat_copy_file("c:\\Setup\\tool", "c:\\Setup\\old"));
  std::ifstream in(root / "c" / "Setup" / "old");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "#!/bin/sh\necho copied\n");
  EXPECT_EQ(fs::status(root / "c" / "Setup" / "old").permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // Nothing but the two files: no temporary left over.
  EXPECT_EQ(names("c:\\Setup\\*"), (std::vector<std::string>{".", "..", "old", "tool"}));
}

// Each row is a copy that must fail and the error number it must report.
TEST_F(folder_ops, FailuresLeaveNothingAndTellTheErrorNumber) {
  std::ofstream(root / "c" / "Setup" / "file") << "x";
  fs::create_directories(root / "c" / "Setup" / "folder" / "inner");
  std::ofstream(root / "c" / "NotAFolder") << "x";
  struct row {
    const char* from;
    const char* to;
    int error;
  } rows[] = {
      {"c:\\Setup\\missing", "c:\\Setup\\copy", ENOENT},
      {"c:\\Setup\\file", "c:\\NotAFolder\\copy", ENOTDIR},
      {"c:\\Setup\\file", "c:\\Missing\\copy", ENOENT},
      {"c:\\Setup\\folder", "c:\\Setup\\copy", EISDIR},
      {"c:\\Setup\\file", "c:\\Setup\\folder", EISDIR},
  };
  // The error number is read right after each copy, before another call can change it.
  for (const row& r : rows) {
    EXPECT_FALSE(plat_copy_file(r.from, r.to)) << r.from << " -> " << r.to;
    EXPECT_EQ(plat_last_error(), r.error) << r.from << " -> " << r.to;
  }
  // No failed copy leaves a "copy" file or a temporary, and the target folder is not replaced.
  EXPECT_EQ(names("c:\\Setup\\*"), (std::vector<std::string>{".", "..", "file", "folder"}));
  EXPECT_TRUE(fs::exists(root / "c" / "Setup" / "folder" / "inner"));

  EXPECT_FALSE(plat_delete_file("c:\\Setup\\missing"));
  EXPECT_EQ(plat_last_error(), ENOENT);
  EXPECT_FALSE(plat_create_folder("c:\\NotAFolder\\sub"));
  EXPECT_EQ(plat_last_error(), ENOTDIR);
  // Creating a folder whose name is taken by a plain file fails too; its error number is not
  // checked here.
  EXPECT_FALSE(plat_create_folder("c:\\NotAFolder"));
  EXPECT_FALSE(plat_remove_folder("c:\\Setup\\folder"));
  EXPECT_EQ(plat_last_error(), ENOTEMPTY);
}

TEST_F(folder_ops, CurrentFolderOnlyInsideTheRoot) {
  char buffer[256];
  fs::current_path(root / "c" / "Setup");
  // "c:\\Setup" has 8 characters; the count returned leaves out the terminator.
  EXPECT_EQ(plat_get_current_folder(buffer, sizeof buffer), 8u);
  EXPECT_STREQ(buffer, "c:\\Setup");
  // Too small a buffer: the size it needs, terminator included.
  EXPECT_EQ(plat_get_current_folder(buffer, 8), 9u);
  fs::current_path(root / "c");
  // The drive's own folder keeps its trailing backslash: "c:\\" is 3 characters.
  EXPECT_EQ(plat_get_current_folder(buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "c:\\");
  // Outside the sandboxed drive (even a folder whose name starts like it).
  fs::create_directories(root / "cx");
  fs::current_path(root / "cx");
  EXPECT_EQ(plat_get_current_folder(buffer, sizeof buffer), 0u);
  fs::current_path(root);
  // The root itself is no drive folder, so it has no Windows-style name either.
  EXPECT_EQ(plat_get_current_folder(buffer, sizeof buffer), 0u);
}

TEST(PathMapping, ApplicationsMenuFolder) {
  // QUORVAN_ROOT is unset so the default mapping through XDG_DATA_HOME is used.
  plat_set_env("QUORVAN_ROOT", nullptr);
  plat_set_env("XDG_DATA_HOME", "/home/u/.local/share");
  EXPECT_EQ(plat_host_path((std::string(plat_folder_menu) + plat_name_shortcut).c_str()),
            "/home/u/.local/share/applications/Quorvan Assistant.desktop");
  EXPECT_EQ(plat_host_path("c:\\ProgramData\\Microsoft\\Other"), "/home/u/.local/share/quorvan/ProgramData/Microsoft/Other");
  // Unset again so later tests do not inherit this data folder.
  plat_set_env("XDG_DATA_HOME", nullptr);
}
