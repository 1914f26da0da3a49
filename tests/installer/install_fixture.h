// A sandboxed drive C: with a folder of installation files, and the
// finisher and uninstaller run in-process on the headless dialogs (their
// timer periods pass at once, so the ticks are counted, not waited for).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/finisher.h"
#include "platform/dialog.h"
#include "platform/names.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "uninstaller/uninstaller.h"

namespace fs = std::filesystem;

class install_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A root of its own for every set-up, also within one test: under Wine
    // the shell's change notification starts a helper process in the
    // finisher's current folder, which keeps that folder from being removed
    // for a while.
    static int set_ups = 0;
    root = fs::temp_directory_path() / ("qa-inst-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                        std::to_string(++set_ups));
    fs::remove_all(root);
    fs::create_directories(root / "c");
    plat_set_env("QUORVAN_ROOT", root.string().c_str());
    saved_cwd = fs::current_path();
    setup = root / "c" / "Setup";
    program = root / "c" / "Program Files" / "Tessaly Workshop" / "Quorvan Assistant";
    data = root / "c" / "ProgramData" / "Tessaly Workshop" / "Quorvan Assistant";
    desktop = root / "c" / "Users" / "Public" / "Desktop";
    menu = root / "c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs";
  }
  void TearDown() override {
    fs::current_path(saved_cwd);
    plat_set_env("QUORVAN_ROOT", nullptr);
    plat_dialog_reset();
    std::error_code ec;
    fs::permissions(desktop, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }

  static void write(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in a folder (no "." or ".."), sorted; empty when it is missing.
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }

  // The installation files: the three programs, the shortcut, the icon and
  // `resources` resource files, each with a content of its own.
  void make_setup(int resources = 3) {
    for (const char* n : {plat_name_finisher, plat_name_assistant, plat_name_uninstaller, plat_name_shortcut,
                          plat_name_icon})
      write(setup / n, std::string("content of ") + n);
    for (int i = 0; i < resources; ++i) write(setup / rsc_name(i), "resource " + std::to_string(i));
  }
  static std::string rsc_name(int i) { return "QA Resource " + std::to_string(i) + ".rsc"; }

  // Runs the finisher from the installation folder (or `from`) to its end;
  // the number of timer ticks it took.
  int run_finisher(const fs::path& from = {}) {
    fs::current_path(from.empty() ? setup : from);
    plat_dialog_reset();
    std::string error;
    plat_dialog_start(finish_title, true, error);
    plat_dialog_headless_real_time(false);
    finish_reset();
    finish_init(nullptr, 0);
    int ticks = 0;
    plat_dialog_event event;
    while (!finish.ended && plat_dialog_next_event(event) && ticks < 1000)
      if (event.kind == plat_dialog_event_kind::timer) {
        ++ticks;
        finish_tick();
      }
    fs::current_path(saved_cwd);
    log = plat_dialog_log();
    return ticks;
  }

  // Runs the uninstaller with the given answers; its result (0 removed, 1 not).
  int run_uninstaller(const std::vector<plat_dialog_event>& answers) {
    plat_dialog_reset();
    std::string error;
    plat_dialog_start(uninstall_title, true, error);
    for (const plat_dialog_event& a : answers) plat_dialog_headless_push(a);
    const int result = uninstall_run(nullptr, 0);
    log = plat_dialog_log();
    return result;
  }

  // The values of the uninstall key as they stand in the registry file, in
  // order: name=value lines.
  std::vector<std::string> uninstall_lines() const {
    std::vector<std::string> out;
    std::istringstream in(read(root / "system.reg"));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') {
        inside = line == "[HKEY_LOCAL_MACHINE\\" + std::string(finish_uninstall_key) + "]";
        continue;
      }
      if (inside && !line.empty()) out.push_back(line);
    }
    return out;
  }

  bool key_exists(const char* sub_key) const {
    plat_reg_key key;
    return plat_reg_open_key(plat_hkey_local_machine, sub_key, key) == plat_reg_ok;
  }

  // What a root user is allowed: the permission bits do not stop it.
  bool permissions_stop_us() const {
    const fs::path probe = root / "probe";
    fs::create_directories(probe);
    fs::permissions(probe, fs::perms::owner_read | fs::perms::owner_exec);
    std::ofstream(probe / "x") << "x";
    const bool stopped = !fs::exists(probe / "x");
    fs::permissions(probe, fs::perms::owner_all);
    return stopped;
  }

public:
  fs::path root, saved_cwd, setup, program, data, desktop, menu;
  std::vector<std::string> log;
};

// The eleven values of the uninstall entry as the file shows them, in order.
inline std::vector<std::string> expected_uninstall_lines() {
  return {
      "\"DisplayName\"=\"Quorvan Assistant\"",
      "\"DisplayIcon\"=\"c:\\\\Program Files\\\\Tessaly Workshop\\\\Quorvan Assistant\\\\" PLAT_NAME_ICON "\"",
      "\"DisplayVersion\"=\"3.21\"",
      "\"InstallLocation\"=\"C:\\\\Program Files\\\\Tessaly Workshop\\\\Quorvan Assistant\"",
      "\"Publisher\"=\"Tessaly Workshop Inc.\"",
      "\"UninstallString\"=\"c:\\\\Program Files\\\\Tessaly Workshop\\\\Quorvan Assistant\\\\" PLAT_NAME_UNINSTALLER "\"",
      "\"URLInfoAbout\"=\"http://www.tessalyworkshop.com/\"",
      "\"NoModify\"=dword:00000001",
      "\"NoRepair\"=dword:00000001",
      "\"MajorVersion\"=dword:00000003",
      "\"MinorVersion\"=dword:00000015",
  };
}
