// The shell's side of an installation: a shortcut that starts the program
// it names from that program's folder (whatever characters the folders
// hold), made by the finisher when the installation files bring none, and
// deletion "at restart" that takes now what the system lets go.
#include "install_fixture.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::string value_of(const std::string& entry, const std::string& key) {
  for (const std::string& line : lines_of(entry))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "\x01 missing";
}

// A desktop entry's value as a desktop reads it: the key-file escapes
// (\\ \n \r) first, then for Exec the one quoted argument (\" \` \$ \\) and
// the field code escape %%.
std::string unescape_value(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}
std::string exec_program(const std::string& exec_value) {
  const std::string v = unescape_value(exec_value);
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return "\x01 not one quoted argument: " + v;
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '\\' && i + 2 < v.size()) {
      out += v[++i];
    } else if (v[i] == '"' || v[i] == '`' || v[i] == '$' || v[i] == '\\') {
      // A shell would act on these: inside the quotes they must be escaped.
      return std::string("\x01 unescaped ") + v[i] + " in " + v;
    } else if (v[i] == '%' && i + 2 < v.size() && v[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += v[i];
    }
  }
  return out;
}

}  // namespace

TEST_F(install_fixture, ShortcutStartsTheProgramFromItsFolderWhateverItsPathHolds) {
  if (plat_shortcut_made != plat_shortcut_kind::desktop_entry) GTEST_SKIP() << "the system makes shell links";
  // Folder names with the characters the entry's quoting reserves (a
  // backslash cannot be named: it separates a Windows-style path).
  const char* const folders[] = {"Quorvan Assistant", "Tess $HOME `id` \"q\" 100%"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const std::string win_folder = std::string("c:\\Apps\\") + folder + "\\";
    fs::create_directories(root / "c" / "Apps" / folder);
    const std::string link = "c:\\Users\\Public\\Desktop\\Quorvan Assistant.desktop";
    fs::create_directories(desktop);
    ASSERT_TRUE(plat_shortcut_write(link.c_str(), (win_folder + "quorvan-assistant").c_str(),
                                    (win_folder + "QvIcon.png").c_str(), "A comment"));
    const std::string entry = read(desktop / "Quorvan Assistant.desktop");
    const fs::path installed = root / "c" / "Apps" / folder;
    EXPECT_EQ(lines_of(entry).front(), "[Desktop Entry]");
    EXPECT_EQ(value_of(entry, "Name"), "Quorvan Assistant");
    EXPECT_EQ(value_of(entry, "Comment"), "A comment");
    EXPECT_EQ(exec_program(value_of(entry, "Exec")), (installed / "quorvan-assistant").string());
    EXPECT_EQ(unescape_value(value_of(entry, "Path")), installed.string());
    EXPECT_EQ(unescape_value(value_of(entry, "Icon")), (installed / "QvIcon.png").string());
    EXPECT_NE(fs::status(desktop / "Quorvan Assistant.desktop").permissions() & fs::perms::owner_exec,
              fs::perms::none);
  }
  // A folder that cannot take the entry: no shortcut, and the caller hears of it.
  EXPECT_FALSE(plat_shortcut_write("c:\\Users\\Public\\Desktop\\Quorvan Assistant.desktop\\x.desktop", "c:\\a", "",
                                   ""));
}

TEST_F(install_fixture, DeleteAtRestartTakesNowWhatCanGo) {
  write(program / "file", "x");
  fs::create_directories(program / "empty");
  write(program / "full" / "inside", "x");
  const std::string base = std::string(finish_program_folder);
  EXPECT_TRUE(plat_delete_at_restart((base + "file").c_str()));
  EXPECT_FALSE(fs::exists(program / "file"));
  EXPECT_TRUE(plat_delete_at_restart((base + "empty").c_str()));
  EXPECT_FALSE(fs::exists(program / "empty"));
  EXPECT_TRUE(plat_delete_at_restart((base + "missing").c_str()));
  // A folder that is not empty is marked for the next restart where the
  // system can wait for one; elsewhere it stays, and the caller hears so.
  EXPECT_EQ(plat_delete_at_restart((base + "full").c_str()), plat_delete_waits_for_restart);
  EXPECT_TRUE(fs::exists(program / "full" / "inside"));
}

TEST_F(install_fixture, FinisherMakesTheShortcutWhenTheInstallationFilesBringNone) {
  make_setup(1);
  fs::remove(setup / plat_name_shortcut);
  run_finisher();
  EXPECT_FALSE(finish.failed);
  ASSERT_TRUE(fs::exists(program / plat_name_shortcut));
  EXPECT_EQ(read(desktop / plat_name_shortcut), read(program / plat_name_shortcut));
  if (plat_shortcut_made == plat_shortcut_kind::desktop_entry) {
    const std::string entry = read(program / plat_name_shortcut);
    EXPECT_EQ(exec_program(value_of(entry, "Exec")), (program / plat_name_assistant).string());
    EXPECT_EQ(unescape_value(value_of(entry, "Icon")), (program / plat_name_icon).string());
  } else {
    // A shell link: its header's size and the shell link class.
    const std::string link = read(program / plat_name_shortcut);
    ASSERT_GE(link.size(), 20u);
    EXPECT_EQ(link.substr(0, 4), std::string("\x4c\0\0\0", 4));
    EXPECT_NE(link.find(plat_name_assistant), std::string::npos);
  }
  // A shipped shortcut is taken as it is.
  make_setup(1);
  run_finisher();
  EXPECT_EQ(read(desktop / plat_name_shortcut), std::string("content of ") + plat_name_shortcut);
}
