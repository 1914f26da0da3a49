// The real programs, headless, on an installation staged by the build's
// install rules: the finisher installs, the installed assistant takes the
// resource files into its store, the installed uninstaller removes it all.
#include <cstdio>
#include <cstdlib>

#include "install_fixture.h"
#include "support/build_paths.h"
#include "support/program_process.h"

// The programs are started through a POSIX shell here, on Linux
// (tests/installer/CMakeLists.txt names these tests); on Windows the setup
// program's run under Wine (tests/windows/setup_e2e.sh) installs, starts
// and removes them.
namespace {

// Runs a shell command line; its exit code (-1 when it did not end normally).
int run(const std::string& command) { return shell_exit_code(std::system(command.c_str())); }

std::string quote(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace

class programs : public install_fixture {
 protected:
  // The installation files, as `cmake --install` stages them.
  void stage(const fs::path& where) {
    fs::create_directories(where);
    ASSERT_EQ(run(std::string(qa_cmake_path) + " --install " + quote(qa_binary_dir) + " --prefix " + quote(where) +
                  " >/dev/null"),
              0);
  }
  // Runs `program` in `folder` with the given environment and arguments;
  // its exit code, standard error in `err`.
  int start(const std::string& env, const fs::path& folder, const fs::path& program, const std::string& args) {
    const fs::path err_file = root / "stderr.txt";
    const int code = run("cd " + quote(folder) + " && env " + env + " " + quote(program) + " " + args + " 2> " +
                         quote(err_file) + " >/dev/null");
    err = read(err_file);
    return code;
  }
  std::string sandbox() const { return "QUORVAN_ROOT=" + quote(root); }
  std::string err;
};

TEST_F(programs, StagedInstallationFilesCarryThePlatformNames) {
  stage(setup);
  std::set<std::string> expected{plat_name_assistant, plat_name_finisher, plat_name_uninstaller, plat_name_shortcut,
                                 plat_name_icon};
  for (const auto& e : fs::directory_iterator(fs::path(qa_binary_dir) / "resources" / "rsc"))
    if (e.path().extension() == ".rsc") expected.insert(e.path().filename().string());
  EXPECT_GT(expected.size(), 10u);
  EXPECT_EQ(names(setup), expected);
  for (const char* program : {plat_name_assistant, plat_name_finisher, plat_name_uninstaller})
    EXPECT_NE(fs::status(setup / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  const std::string entry = read(setup / plat_name_shortcut);
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("Name=Quorvan Assistant\n"), std::string::npos);
}

TEST_F(programs, InstallRunImportAndUninstall) {
  stage(setup);
  const std::vector<std::string> finished{
      std::string("[") + finish_title + "] " + finish_text_wait,
      std::string("[") + finish_title + "] " + finish_text_done,
  };
  // Twice: the second run replaces everything without complaint.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--headless"), 0) << err;
    EXPECT_EQ(lines_of(err), finished);
  }
  const std::set<std::string> resources = [&] {
    std::set<std::string> out;
    for (const std::string& n : names(setup))
      if (n.size() > 4 && n.substr(n.size() - 4) == ".rsc") out.insert(n);
    return out;
  }();
  EXPECT_EQ(names(data), resources);
  EXPECT_EQ(names(program), (std::set<std::string>{plat_name_assistant, plat_name_uninstaller, plat_name_shortcut,
                                                   plat_name_icon}));
  EXPECT_EQ(uninstall_lines(), expected_uninstall_lines());

  // The installed assistant takes the moved resource files into its store.
  ASSERT_EQ(start(sandbox(), program, program / plat_name_assistant,
                  "--headless --ticks 30 --server 127.0.0.1:9 --server-local-port 0 --sim-ports 0:9 "
                  "--sim-host 127.0.0.1"),
            0)
      << err;
  const fs::path store = data / "Quorvan Assistant Storage 400";
  ASSERT_TRUE(fs::exists(store));
  EXPECT_EQ(names(data), (std::set<std::string>{"Quorvan Assistant Storage 400"}));
#ifdef QA_HAVE_QSTORE
  const fs::path listing = root / "listing.txt";
  ASSERT_EQ(run(quote(qa_tool_qstore) + " --file " + quote(store) + " ls > " + quote(listing)), 0);
  const std::string stored = read(listing);
  for (const std::string& r : resources) {
    const std::string name = r.substr(0, r.size() - 4);
    EXPECT_NE(stored.find(name), std::string::npos) << name << " not in the store:\n" << stored;
  }
#endif

  // The uninstaller: without --continue it only asks.
  const std::string uninstaller = (program / plat_name_uninstaller).string();
  EXPECT_EQ(start(sandbox(), root, uninstaller, "--headless"), 1);
  EXPECT_EQ(lines_of(err).back(), "[Quorvan Assistant Uninstaller] pressed: Cancel");
  EXPECT_TRUE(fs::exists(store));
  EXPECT_TRUE(key_exists(finish_uninstall_key));

  EXPECT_EQ(start(sandbox(), root, uninstaller, "--headless --continue"), 0) << err;
  EXPECT_EQ(lines_of(err), (std::vector<std::string>{
                               std::string("[Quorvan Assistant Uninstaller] ") + uninstall_text_question,
                               "[Quorvan Assistant Uninstaller] buttons: Continue, Cancel",
                               "[Quorvan Assistant Uninstaller] pressed: Continue",
                               std::string("[") + uninstall_title + "] " + uninstall_text_removed,
                           }));
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(desktop / plat_name_shortcut));
  EXPECT_FALSE(fs::exists(menu / plat_name_shortcut));
  EXPECT_FALSE(key_exists(finish_uninstall_key));
}

TEST_F(programs, ProgressFileFollowsTheWorkPartByPart) {
  // What an installation package reads: the finisher's texts and a line as
  // each part of the work starts, in the file named, none on standard error.
  stage(setup);
  std::vector<std::string> parts;
  for (int i = 0; i < finish_step_count; ++i)
    parts.push_back("[progress] " + std::to_string(i + 1) + "/" + std::to_string(finish_step_count) + " " +
                    finish_step_texts[i]);
  const std::string wait = std::string("[") + finish_title + "] " + finish_text_wait;
  const std::string done = std::string("[") + finish_title + "] " + finish_text_done;
  const fs::path progress = root / "progress.log";
  std::vector<std::string> expected{wait};
  expected.insert(expected.end(), parts.begin(), parts.end());
  expected.push_back(done);
  ASSERT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--headless --progress " + quote(progress)), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(lines_of(read(progress)), expected);

  // A failure: the parts up to the one that failed, then its message; the
  // file is added to, not replaced.
  fs::remove_all(desktop);
  write(desktop, "not a folder");
  ASSERT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--headless --progress " + quote(progress)), 1) << err;
  expected.push_back(wait);
  expected.insert(expected.end(), parts.begin(), parts.begin() + 3);
  expected.push_back(std::string("[") + finish_title + "] Error - Could not create shortcut! Code:20");
  EXPECT_EQ(lines_of(read(progress)), expected);

  // Without the option nothing of it shows.
  fs::remove(desktop);
  ASSERT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--headless"), 0) << err;
  EXPECT_EQ(lines_of(err), (std::vector<std::string>{wait, done}));
  // A file that cannot be written: the finisher says so and does nothing.
  EXPECT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--headless --progress " + quote(root / "no" / "x")), 2);
}

TEST_F(programs, DesktopEntryStartsTheInstalledAssistantOfTheUser) {
  // No sandboxed drive: the user's own folders, all inside the test's folder.
  stage(root / "setup");
  const fs::path home = root / "home";
  const fs::path share = home / "share";
  fs::create_directories(home);
  const std::string env = "-u QUORVAN_ROOT HOME=" + quote(home) + " XDG_DATA_HOME=" + quote(share) +
                          " XDG_DESKTOP_DIR=" + quote(home / "Desktop");
  // Only the user's folders are touched: no "c:\Users" at the file system's root.
  const bool had_users = fs::exists("/Users");
  ASSERT_EQ(start(env, root / "setup", root / "setup" / plat_name_finisher, "--headless"), 0) << err;
  EXPECT_EQ(fs::exists("/Users"), had_users);
  EXPECT_EQ(names(home), (std::set<std::string>{"Desktop", "share"}));
  EXPECT_EQ(names(share), (std::set<std::string>{"applications", "quorvan"}));
  EXPECT_EQ(names(share / "quorvan" / "ProgramData"), (std::set<std::string>{"Tessaly Workshop"}));
  const fs::path installed = share / "quorvan" / "Program Files" / "Tessaly Workshop" / "Quorvan Assistant";
  EXPECT_TRUE(fs::exists(installed / plat_name_assistant));
  EXPECT_TRUE(fs::exists(share / "applications" / plat_name_shortcut));
  EXPECT_TRUE(fs::exists(home / "Desktop" / plat_name_shortcut));
  EXPECT_TRUE(fs::exists(share / "quorvan" / "system.reg"));

  // The entry's command line, unescaped as a desktop reads it: a key-file
  // string first (\\ -> \), then the quoted argument (\" \$ \\ -> " $ \).
  std::string exec;
  for (const std::string& line : lines_of(read(home / "Desktop" / plat_name_shortcut)))
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  std::string unescaped;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') ++i;
    unescaped += exec[i];
  }
  const std::string prefix = "sh -c \"";
  ASSERT_EQ(unescaped.rfind(prefix, 0), 0u) << unescaped;
  ASSERT_EQ(unescaped.back(), '"');
  std::string script;
  for (size_t i = prefix.size(); i + 1 < unescaped.size(); ++i) {
    if (unescaped[i] == '\\' && i + 2 < unescaped.size()) ++i;
    script += unescaped[i];
  }
  // The assistant it starts answers for itself.
  const fs::path out = root / "version.txt";
  ASSERT_EQ(run("env " + env + " sh -c " + quote(script + " --version") + " > " + quote(out)), 0) << script;
  EXPECT_EQ(read(out), "Quorvan Assistant 4.01\n");

  ASSERT_EQ(start(env, root, installed / plat_name_uninstaller, "--headless --continue"), 0) << err;
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(share / "applications" / plat_name_shortcut));
  EXPECT_FALSE(fs::exists(home / "Desktop" / plat_name_shortcut));
  EXPECT_EQ(read(share / "quorvan" / "system.reg").find("QuorvanAssistant]"), std::string::npos);
}

// Uninstalling while the assistant runs: the uninstaller sees it and asks
// for it to be closed first, removing nothing. Once the assistant has ended
// (here at the end of the session, which saves), the uninstall goes through
// and nothing comes back.
TEST_F(programs, UninstallWaitsForTheRunningAssistant) {
  stage(setup);
  ASSERT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--headless"), 0) << err;
  const fs::path installed = program / plat_name_assistant;
  program_process app({"QUORVAN_ROOT=" + root.string(), installed.string(), "--headless", "--server", "127.0.0.1:9",
                       "--server-local-port", "0", "--sim-ports", "0:9", "--sim-host", "127.0.0.1"},
                      (root / "app.txt").string());
  // Running: its import has saved the store and removed the resource files.
  const fs::path store = data / "Quorvan Assistant Storage 400";
  const auto imported = [&] {
    for (const std::string& n : names(data))
      if (n.size() > 4 && n.substr(n.size() - 4) == ".rsc") return false;
    return fs::exists(store);
  };
  ASSERT_TRUE(program_process::wait_for([&] { return imported() || app.ended(); }));
  ASSERT_FALSE(app.ended()) << app.output();

  const std::string uninstaller = (program / plat_name_uninstaller).string();
  EXPECT_EQ(start(sandbox(), root, uninstaller, "--headless --continue"), 1) << err;
  // Asked to close the assistant; with no more answers (--continue was the
  // only one) the headless dialog ends as Cancel does.
  const std::vector<std::string> said = lines_of(err);
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[said.size() - 2], std::string("[") + uninstall_title + "] " + uninstall_text_running) << err;
  EXPECT_EQ(said.back(), "[Quorvan Assistant Uninstaller] pressed: Cancel");
  EXPECT_TRUE(fs::exists(store));
  EXPECT_TRUE(fs::exists(program / plat_name_assistant));
  EXPECT_TRUE(key_exists(finish_uninstall_key));

  app.signal("TERM");
  ASSERT_TRUE(app.wait_end());
  EXPECT_EQ(app.exit_code(), 0) << app.output();
  EXPECT_EQ(start(sandbox(), root, uninstaller, "--headless --continue"), 0) << err;
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(key_exists(finish_uninstall_key));
}

TEST_F(programs, UnknownOptionsAreRefused) {
  stage(setup);
  EXPECT_EQ(start(sandbox(), setup, setup / plat_name_finisher, "--bogus"), 2);
  EXPECT_NE(err.find("unknown option --bogus"), std::string::npos);
  EXPECT_FALSE(fs::exists(program));
  EXPECT_EQ(start(sandbox(), setup, setup / plat_name_uninstaller, "--continue --bogus"), 2);
}
