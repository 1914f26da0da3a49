// The installation finisher in a sandboxed drive: what lands where, the
// uninstall entry, the closing delay, and every failure of its table.
#include "install_fixture.h"

#include "platform/files.h"

namespace {
const std::string wait_line = std::string("[") + finish_title + "] " + finish_text_wait;
std::string said(const std::string& text) { return std::string("[") + finish_title + "] " + text; }

// The system's numbers for a file in use (a sharing violation), a file
// locked, and no permission.
const int error_in_use = plat_error_in_use, error_locked = plat_error_locked, error_denied = plat_error_access_denied;

// Copies to one target fail the way another program holding the file
// makes them fail, for the first `failures` attempts (-1: every attempt).
struct copy_fault_plan {
  std::string target;
  int error = 0;
  int failures = 0;
  std::vector<uint64_t> attempts;  // when each copy to the target was tried
};
copy_fault_plan fault_plan;

int planned_copy_fault(const char*, const char* to) {
  if (fault_plan.target != to) return 0;
  fault_plan.attempts.push_back(plat_now_ms());
  if (fault_plan.failures >= 0 && int(fault_plan.attempts.size()) > fault_plan.failures) return 0;
  return fault_plan.error;
}
}  // namespace

TEST_F(install_fixture, InstallsEveryFileButItselfAndMovesTheResourceFiles) {
  make_setup(3);
  fs::create_directories(setup / "sub folder");  // not a file: not copied
  const int ticks = run_finisher();

  // The whole work in the first tick, the message on the 21st tick after it.
  EXPECT_EQ(ticks, 22);
  EXPECT_EQ(log, (std::vector<std::string>{wait_line, said(finish_text_done)}));
  EXPECT_FALSE(finish.failed);

  EXPECT_EQ(names(program), (std::set<std::string>{plat_name_assistant, plat_name_uninstaller, plat_name_shortcut,
                                                   plat_name_icon}));
  EXPECT_EQ(read(program / plat_name_assistant), std::string("content of ") + plat_name_assistant);
  EXPECT_EQ(names(data), (std::set<std::string>{rsc_name(0), rsc_name(1), rsc_name(2)}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(data / rsc_name(i)), "resource " + std::to_string(i));
  EXPECT_EQ(read(desktop / plat_name_shortcut), std::string("content of ") + plat_name_shortcut);
  // The applications menu gets the entry where the system has such a folder.
  if (*plat_folder_menu) {
    EXPECT_EQ(read(menu / plat_name_shortcut), std::string("content of ") + plat_name_shortcut);
  }
  // The installation folder is left as it was.
  EXPECT_EQ(names(setup).size(), 9u);

  EXPECT_EQ(uninstall_lines(), expected_uninstall_lines());
  plat_reg_key key;
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, finish_uninstall_key, key), plat_reg_ok);
  // Every text with its terminating NUL: readers of the entry take a text's
  // end from it ("DisplayName" is 17 characters, 36 bytes).
  const std::string program_folder = std::string(finish_program_folder);
  struct row {
    const char* name;
    uint32_t type;
    std::string text;  // the text value; "" for a number
    uint32_t size;
  } rows[] = {
      {"DisplayName", plat_reg_sz, "Quorvan Assistant", 36},
      {"DisplayIcon", plat_reg_sz, program_folder + plat_name_icon, 0},
      {"DisplayVersion", plat_reg_sz, "3.21", 10},
      {"InstallLocation", plat_reg_sz, finish_install_location, 104},
      {"Publisher", plat_reg_sz, "Tessaly Workshop Inc.", 44},
      {"UninstallString", plat_reg_sz, program_folder + plat_name_uninstaller, 0},
      {"URLInfoAbout", plat_reg_sz, finish_url_info, 0},
      {"NoModify", plat_reg_dword, "", 4},
      {"MinorVersion", plat_reg_dword, "", 4},
  };
  for (const row& r : rows) {
    uint32_t type = 0, size = 0;
    EXPECT_EQ(plat_reg_query_value(key, r.name, &type, nullptr, &size), plat_reg_ok) << r.name;
    EXPECT_EQ(type, r.type) << r.name;
    if (r.type != plat_reg_sz) {
      EXPECT_EQ(size, r.size) << r.name;
      continue;
    }
    EXPECT_EQ(size, 2 * (r.text.size() + 1)) << r.name;
    if (r.size) {
      EXPECT_EQ(size, r.size) << r.name;
    }
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(plat_reg_query_value(key, r.name, nullptr, bytes.data(), &size), plat_reg_ok) << r.name;
    std::vector<uint8_t> expected;
    for (char c : r.text) expected.insert(expected.end(), {uint8_t(c), 0});
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(bytes, expected) << r.name;
  }
  uint32_t minor = 0, size = 4;
  EXPECT_EQ(plat_reg_query_value(key, "MinorVersion", nullptr, &minor, &size), plat_reg_ok);
  EXPECT_EQ(minor, 21u);
}

TEST_F(install_fixture, SecondRunReplacesFilesAndValues) {
  make_setup(2);
  run_finisher();
  // The installed copies and the entry go stale; the new installation files differ.
  write(program / plat_name_assistant, "stale");
  write(desktop / plat_name_shortcut, "stale");
  write(data / rsc_name(0), "stale");
  write(data / "Quorvan Assistant Storage 400", "the store");
  plat_reg_key key;
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, finish_uninstall_key, key), plat_reg_ok);
  ASSERT_EQ(plat_reg_set_text(key, "DisplayVersion", "0.1"), plat_reg_ok);
  ASSERT_EQ(plat_reg_delete_value(key, "NoRepair"), plat_reg_ok);
  write(setup / plat_name_uninstaller, "new uninstaller");
  write(setup / rsc_name(0), "new resource");

  EXPECT_EQ(run_finisher(), 22);
  EXPECT_EQ(log, (std::vector<std::string>{wait_line, said(finish_text_done)}));
  EXPECT_EQ(read(program / plat_name_assistant), std::string("content of ") + plat_name_assistant);
  EXPECT_EQ(read(program / plat_name_uninstaller), "new uninstaller");
  EXPECT_EQ(read(desktop / plat_name_shortcut), std::string("content of ") + plat_name_shortcut);
  EXPECT_EQ(read(data / rsc_name(0)), "new resource");
  EXPECT_EQ(read(data / "Quorvan Assistant Storage 400"), "the store");
  EXPECT_EQ(names(program).count(rsc_name(0)), 0u);
  // Every value once, in place, in the table's order (the one deleted comes last).
  std::vector<std::string> lines = uninstall_lines();
  std::vector<std::string> expected = expected_uninstall_lines();
  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_EQ(lines.back(), expected[8]);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(install_fixture, AtMostAHundredResourceFilesAreMoved) {
  // The copy from the installation folder lists at most a hundred entries
  // too, so the 101 resource files wait in the program folder already.
  make_setup(0);
  for (int i = 0; i < 101; ++i) write(program / rsc_name(i), "resource " + std::to_string(i));
  run_finisher();
  EXPECT_EQ(names(data).size(), 100u);
  // The one left over stays in the program folder, whole.
  std::set<std::string> left;
  for (const std::string& n : names(program))
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rsc") == 0) left.insert(n);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(names(data).count(*left.begin()), 0u);
  EXPECT_EQ(log.back(), said(finish_text_done));
}

TEST_F(install_fixture, FailuresStopWhereTheyShould) {
  struct row {
    const char* what;
    void (*arrange)(install_fixture&);
    std::vector<std::string> messages;  // after the wait text
    bool program_files;                 // the program folder got the files
    bool resources_moved;
    bool entry_written;
  };
  const row rows[] = {
      {"program folder cannot be made",
       [](install_fixture& f) { write(f.root / "c" / "Program Files", "a file"); },
       {finish_text_no_folders},
       false, false, false},
      {"desktop is not a folder",
       [](install_fixture& f) { write(f.desktop, "a file"); },
       // The system's number for "a part of the path is not a folder".
       {"Error - Could not create shortcut! Code:" + std::to_string(plat_error_not_a_folder)},
       true, false, false},
      {"data folder cannot be made",
       [](install_fixture& f) { write(f.root / "c" / "ProgramData" / "Tessaly Workshop", "a file"); },
       {finish_text_no_folders},
       true, false, false},
      {"registry file damaged",
       [](install_fixture& f) { write(f.root / "system.reg", "not a registry\n"); },
       {finish_text_done},
       true, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    make_setup(2);
    r.arrange(*this);
    const int ticks = run_finisher();
    std::vector<std::string> expected{wait_line};
    for (const std::string& m : r.messages) expected.push_back(said(m));
    EXPECT_EQ(log, expected);
    // An error ends the work in the first tick.
    EXPECT_EQ(ticks, r.messages.back() == finish_text_done ? 22 : 1);
    EXPECT_EQ(names(program).count(plat_name_assistant), r.program_files ? 1u : 0u);
    EXPECT_EQ(names(data).count(rsc_name(0)), r.resources_moved ? 1u : 0u);
    if (r.program_files) {
      EXPECT_EQ(names(program).count(rsc_name(0)), r.resources_moved ? 0u : 1u);
    }
    EXPECT_EQ(key_exists(finish_uninstall_key), r.entry_written);
  }
}

TEST_F(install_fixture, DesktopWithoutWriteAccessNamesAccessDenied) {
  if (!permissions_stop_us()) GTEST_SKIP() << "permission bits do not stop this user (root)";
  make_setup(1);
  fs::create_directories(desktop);
  fs::permissions(desktop, fs::perms::owner_read | fs::perms::owner_exec);
  run_finisher();
  EXPECT_EQ(log, (std::vector<std::string>{wait_line, said("Error - Could not create shortcut! Code:13")}));
  EXPECT_FALSE(key_exists(finish_uninstall_key));
  EXPECT_TRUE(names(data).empty());
}

TEST_F(install_fixture, CurrentFolderTooLongCopiesNothingButGoesOn) {
  // A folder of 260 characters as drive C: names it.
  fs::path deep = setup;
  while (deep.string().size() - (root / "c").string().size() + 2 < 260) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  make_setup(1);
  write(deep / plat_name_assistant, "from the deep folder");
  run_finisher(deep);
  // No files copied, so no shortcut to place: that message ends it.
  EXPECT_EQ(log, (std::vector<std::string>{wait_line, said(finish_text_path_long),
                                           said("Error - Could not create shortcut! Code:2")}));
  EXPECT_TRUE(names(program).empty());
  EXPECT_TRUE(finish.failed);
}

TEST_F(install_fixture, ResourceFileThatCannotBeCopiedStaysInPlace) {
  make_setup(3);
  fs::create_directories(data / rsc_name(1) / "in the way");
  run_finisher();
  EXPECT_EQ(log.back(), said(finish_text_done));
  EXPECT_EQ(read(data / rsc_name(0)), "resource 0");
  EXPECT_EQ(read(data / rsc_name(2)), "resource 2");
  // Not lost: the source stays where the copy could not be made.
  EXPECT_EQ(read(program / rsc_name(1)), "resource 1");
}

TEST_F(install_fixture, MakeFoldersCreatesEachFolderBeforeTheLastBackslash) {
  write(root / "c" / "File", "x");
  struct row {
    const char* path;
    int result;
    const char* made;  // a folder that must exist afterwards (host path below c/)
    const char* not_made;
  } rows[] = {
      {"c:\\A\\B\\dummy.txt", 1, "A/B", "A/B/dummy.txt"},
      {"c:\\A\\C\\\\Dummy.txt", 1, "A/C", "A/C/Dummy.txt"},
      {"c:\\A\\B\\dummy.txt", 1, "A/B", nullptr},  // already there
      {"c:\\D", 1, nullptr, "D"},
      {"c:\\File\\E\\dummy.txt", 0, nullptr, "File/E"},
      {"no backslash", 1, nullptr, nullptr},
  };
  for (const row& r : rows) {
    EXPECT_EQ(finish_make_folders(r.path), r.result) << r.path;
    if (r.made) {
      EXPECT_TRUE(fs::is_directory(root / "c" / r.made)) << r.path;
    }
    if (r.not_made) {
      EXPECT_FALSE(fs::exists(root / "c" / r.not_made)) << r.path;
    }
  }
}

TEST_F(install_fixture, CopiesHeldForAMomentAreTriedAgainAfterAPause) {
  const std::string program_folder = finish_program_folder;
  const std::string data_folder = finish_data_folder;
  struct row {
    const char* what;
    std::string target;
    int error;
    int failures;
    size_t attempts;
    std::string message;  // the last thing said
    bool entry_written;
  };
  const row rows[] = {
      {"the desktop shortcut, in use twice", finish_desktop_shortcut, error_in_use, 2, 3, finish_text_done, true},
      {"the desktop shortcut, locked throughout", finish_desktop_shortcut, error_locked, -1,
       size_t(finish_copy_attempts), "Error - Could not create shortcut! Code:" + std::to_string(error_locked), false},
      // Not a failure that passes: no second attempt.
      {"the desktop shortcut, no permission", finish_desktop_shortcut, error_denied, -1, 1,
       "Error - Could not create shortcut! Code:" + std::to_string(error_denied), false},
      {"the assistant's copy, in use once", program_folder + "\\" + plat_name_assistant, error_in_use, 1, 2,
       finish_text_done, true},
      {"a resource file's move, in use once", data_folder + rsc_name(0), error_in_use, 1, 2, finish_text_done, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    make_setup(2);
    fault_plan = copy_fault_plan{r.target, r.error, r.failures, {}};
    plat_copy_fault_hook(planned_copy_fault);
    const int ticks = run_finisher();
    plat_copy_fault_hook(nullptr);
    EXPECT_EQ(fault_plan.attempts.size(), r.attempts);
    EXPECT_EQ(log.back(), said(r.message));
    EXPECT_EQ(ticks, r.entry_written ? 22 : 1);
    EXPECT_EQ(key_exists(finish_uninstall_key), r.entry_written);
    // Each attempt waits its pause, doubled each time, after the one before.
    uint64_t pause = finish_retry_pause_ms;
    for (size_t i = 1; i < fault_plan.attempts.size(); ++i, pause *= 2)
      EXPECT_GE(fault_plan.attempts[i] - fault_plan.attempts[i - 1], pause - 5) << "attempt " << i + 1;
    if (!r.entry_written) continue;
    // Whatever was held came through whole.
    EXPECT_EQ(read(desktop / plat_name_shortcut), std::string("content of ") + plat_name_shortcut);
    EXPECT_EQ(read(program / plat_name_assistant), std::string("content of ") + plat_name_assistant);
    EXPECT_EQ(read(data / rsc_name(0)), "resource 0");
    EXPECT_EQ(names(program).count(rsc_name(0)), 0u);
  }
}
