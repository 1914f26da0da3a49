// The uninstaller in a sandboxed drive: Continue removes the installation,
// every other answer leaves it whole.
#include "install_fixture.h"

#include "platform/files.h"

namespace {
const std::string removed_line = std::string("[") + uninstall_title + "] " + uninstall_text_removed;
const std::string question_line = std::string("[") + uninstall_caption + "] " + uninstall_text_question;
constexpr const char* neighbour = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherProgram";

plat_dialog_event command(int id) { return {plat_dialog_event_kind::command, id}; }
}  // namespace

class uninstall_fixture : public install_fixture {
 protected:
  // An installation, a store in the data folder and another program's entry.
  void install() {
    make_setup(2);
    run_finisher();
    write(data / "Quorvan Assistant Storage 400", "the store");
    plat_reg_key key;
    ASSERT_EQ(plat_reg_create_key(plat_hkey_local_machine, neighbour, key), plat_reg_ok);
    ASSERT_EQ(plat_reg_set_text(key, "DisplayName", "Other Program"), plat_reg_ok);
  }
  // Everything an installation leaves, as one text to compare.
  std::string snapshot() const {
    std::string out;
    for (const fs::path& folder : {program, data, desktop, menu})
      for (const std::string& n : names(folder)) out += n + "=" + read(folder / n) + "\n";
    return out + read(root / "system.reg");
  }
};

TEST_F(uninstall_fixture, OnlyContinueRemoves) {
  install();
  const std::string before = snapshot();
  struct row {
    const char* what;
    std::vector<plat_dialog_event> answers;
    const char* pressed;
  } rows[] = {
      {"no answer: Cancel", {}, "Cancel"},
      {"Cancel", {command(plat_id_cancel)}, "Cancel"},
      {"Enter", {command(plat_id_ok)}, "OK (Enter)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(run_uninstaller(r.answers), 1);
    EXPECT_EQ(log, (std::vector<std::string>{question_line, "[Quorvan Assistant Uninstaller] buttons: Continue, Cancel",
                                             std::string("[Quorvan Assistant Uninstaller] pressed: ") + r.pressed}));
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(uninstall_fixture, ContinueRemovesTheInstallationAndItsEntry) {
  install();
  ASSERT_TRUE(key_exists(finish_uninstall_key));
  EXPECT_EQ(run_uninstaller({{plat_dialog_event_kind::system_command, plat_sys_about},
                             command(uninstall_id_continue)}),
            0);
  EXPECT_EQ(log, (std::vector<std::string>{
                     question_line,
                     "[Quorvan Assistant Uninstaller] buttons: Continue, Cancel",
                     "[Quorvan Assistant Uninstaller] menu: About QuorvanAssistantUninstall...",
                     "[About QuorvanAssistantUninstall] QuorvanAssistantUninstall Version 1.0",
                     "[About QuorvanAssistantUninstall] buttons: OK",
                     "[About QuorvanAssistantUninstall] pressed: OK",
                     "[Quorvan Assistant Uninstaller] pressed: Continue",
                     removed_line,
                 }));
  // The running uninstaller's file goes at once here: nothing waits for a restart.
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(desktop / plat_name_shortcut));
  EXPECT_FALSE(fs::exists(menu / plat_name_shortcut));
  EXPECT_FALSE(key_exists(finish_uninstall_key));
  // The key above and another program's entry stay.
  EXPECT_TRUE(key_exists("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
  ASSERT_TRUE(key_exists(neighbour));
  plat_reg_key other;
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, neighbour, other), plat_reg_ok);
  uint32_t size = 0;
  EXPECT_EQ(plat_reg_query_value(other, "DisplayName", nullptr, nullptr, &size), plat_reg_ok);
  EXPECT_EQ(size, 28u);  // "Other Program" and its NUL
}

TEST_F(uninstall_fixture, SecondRunAndAMissingEntryAreHarmless) {
  install();
  ASSERT_EQ(run_uninstaller({command(uninstall_id_continue)}), 0);
  const std::string registry_after = read(root / "system.reg");
  // Nothing left to remove: the same message, the registry file untouched.
  EXPECT_EQ(run_uninstaller({command(uninstall_id_continue)}), 0);
  EXPECT_EQ(log.back(), removed_line);
  EXPECT_EQ(read(root / "system.reg"), registry_after);

  // An entry that has "InstallDate" (never written by the finisher) and a
  // value of its own goes all the same.
  plat_reg_key key;
  ASSERT_EQ(plat_reg_create_key(plat_hkey_local_machine, finish_uninstall_key, key), plat_reg_ok);
  ASSERT_EQ(plat_reg_set_text(key, "InstallDate", "20240101"), plat_reg_ok);
  ASSERT_EQ(plat_reg_set_text(key, "Comments", "kept by no one"), plat_reg_ok);
  EXPECT_EQ(run_uninstaller({command(uninstall_id_continue)}), 0);
  EXPECT_FALSE(key_exists(finish_uninstall_key));
}

TEST_F(uninstall_fixture, FolderOfMoreThanAHundredEntriesStaysWithTheRest) {
  install();
  for (int i = 0; i < 101; ++i) write(data / ("picture " + std::to_string(i)), "p");
  fs::create_directories(data / "Sub" / "Inner");
  write(data / "Sub" / "kept", "k");
  // The first hundred entries the listing gives are the ones deleted; the
  // listing counts "." and "..".
  std::set<std::string> survivors;
  int n = 0;
  for (const plat_dir_entry& e : plat_list((std::string(uninstall_data_folder) + "\\*.*").c_str()))
    if (n++ >= 100 && e.name != "." && e.name != "..") survivors.insert(e.name);
  survivors.insert("Sub");
  ASSERT_GE(survivors.size(), 4u);  // 104 files and a folder: at least 4 beyond the hundred

  EXPECT_EQ(run_uninstaller({command(uninstall_id_continue)}), 0);
  EXPECT_EQ(names(data), survivors);
  EXPECT_EQ(read(data / "Sub" / "kept"), "k");
  EXPECT_TRUE(fs::is_directory(data / "Sub" / "Inner"));
  // The rest still goes.
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(key_exists(finish_uninstall_key));
  EXPECT_EQ(log.back(), removed_line);
}

// While the assistant runs (it holds its lock), Continue removes nothing:
// the user is asked to close it first, and may press Continue again once it
// has ended. A lock file left by an assistant that was killed is no
// running assistant, and goes with the rest of the data folder.
TEST_F(uninstall_fixture, ContinueWhileTheAssistantRunsRemovesNothing) {
  install();
  const std::string before = snapshot();
  const std::string running_line = std::string("[") + uninstall_title + "] " + uninstall_text_running;
  // This process holds the assistant's lock, as the running assistant does.
  std::string problem;
  ASSERT_EQ(plat_instance_lock(plat_name_instance_lock, uninstall_lock_file, &problem), plat_lock_result::taken)
      << problem;
  EXPECT_TRUE(uninstall_assistant_running());
  EXPECT_EQ(run_uninstaller({command(uninstall_id_continue), command(uninstall_id_continue)}), 1);
  EXPECT_EQ(log, (std::vector<std::string>{question_line, "[Quorvan Assistant Uninstaller] buttons: Continue, Cancel",
                                           "[Quorvan Assistant Uninstaller] pressed: Continue", running_line,
                                           "[Quorvan Assistant Uninstaller] pressed: Continue", running_line,
                                           "[Quorvan Assistant Uninstaller] pressed: Cancel"}));
  plat_instance_unlock();
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(key_exists(finish_uninstall_key));

  // The assistant has ended; one killed before left its lock file behind.
  write(data / plat_name_lock_file, "");
  EXPECT_FALSE(uninstall_assistant_running());
  EXPECT_EQ(run_uninstaller({command(uninstall_id_continue)}), 0);
  EXPECT_EQ(log.back(), removed_line);
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(key_exists(finish_uninstall_key));
}
