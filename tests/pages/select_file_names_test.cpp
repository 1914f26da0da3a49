// Names in other scripts on the Select File page, on either system (this
// suite also runs under Wine): letters outside the ANSI code page, a name of
// 60 characters, a folder named in Greek. Each is listed as its UTF-8
// bytes, picked, and then opened, sized, found and deleted through the
// platform's file calls by the path the page gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "pages/select_file.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// The names as UTF-8 bytes.
const std::vector<std::string> names = {
    "\xE9\xA7\x85.wav",                                  // a CJK letter
    "\xCE\xA9mega.wav",                                  // Greek capital omega
    "Gr\xC3\xB6\xC3\x9F" "e.wav",                        // letters in the ANSI code page too
    "\xD0\x9F\xD0\xBE\xD0\xB5\xD0\xB7\xD0\xB4.wav",      // Cyrillic
    "A recording of sixty characters for the Select File page.wav",
};
const std::string greek_folder = "Ordner \xCE\xA9";

class select_file_names_test : public page_test {
 protected:
  fs::path host_path(const std::string& win_folder, const std::string& name) const {
    return fs::u8path(h->host(win_folder.c_str())) / fs::u8path(name);
  }
  void write(const std::string& win_folder, const std::string& name) {
    fs::create_directories(fs::u8path(h->host(win_folder.c_str())));
    std::ofstream(host_path(win_folder, name), std::ios::binary) << name;
  }
  void open_page() {
    std::strcpy(select_file_filter, ".wav");
    select_file_return_page = page_sounds;
    enter(page_select_file);
  }
  std::set<std::string> shown(const select_file_row* rows) const {
    std::set<std::string> out;
    for (int k = 0; k < select_file_row_count; ++k)
      if (rows[k].active) out.insert(rows[k].name);
    return out;
  }
  bool click_name(const select_file_row* rows, const std::string& name) {
    for (int k = 0; k < select_file_row_count; ++k)
      if (rows[k].active && name == rows[k].name) {
        h->click(rows[k].x + 5, rows[k].y + 5);
        return true;
      }
    return false;
  }
};

TEST_F(select_file_names_test, names_outside_the_code_page_are_listed_picked_and_opened) {
  ASSERT_EQ(names.back().size(), 60u);
  for (const std::string& n : names) write("C:\\Names", n);
  write("C:\\Names\\" + greek_folder, "inside.wav");
  open_page();
  ASSERT_TRUE(click_name(select_file.folder_rows, "Names"));
  ASSERT_STREQ(select_file_path, "C:\\Names\\");
  EXPECT_EQ(shown(select_file.file_rows), std::set<std::string>(names.begin(), names.end()));
  EXPECT_EQ(shown(select_file.folder_rows), std::set<std::string>{greek_folder});

  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    open_page();
    ASSERT_STREQ(select_file_path, "C:\\Names\\");
    ASSERT_TRUE(click_name(select_file.file_rows, n));
    h->tick();
    ASSERT_EQ(h->page(), page_sounds);
    const std::string path = "C:\\Names\\" + n;
    ASSERT_EQ(std::string(select_file_path), path);
    // The file the path names is the one that was listed.
    std::FILE* f = plat_fopen(select_file_path, "rb");
    ASSERT_NE(f, nullptr);
    char content[128] = {};
    const size_t got = std::fread(content, 1, sizeof content - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(content, got), n);
    EXPECT_EQ(plat_file_size(select_file_path), int64_t(n.size()));
    EXPECT_EQ(plat_attributes(select_file_path) & plat_attr_folder, 0u);
  }

  // Into the folder named in Greek, and its file opened too.
  open_page();
  ASSERT_TRUE(click_name(select_file.folder_rows, greek_folder));
  EXPECT_EQ(std::string(select_file_path), "C:\\Names\\" + greek_folder + "\\");
  EXPECT_EQ(shown(select_file.file_rows), std::set<std::string>{"inside.wav"});
  ASSERT_TRUE(click_name(select_file.file_rows, "inside.wav"));
  h->tick();
  std::FILE* f = plat_fopen(select_file_path, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // The other file calls take such names as well.
  const std::string copy = "C:\\Names\\" + greek_folder + "\\" + names[0];
  ASSERT_TRUE(plat_copy_file(("C:\\Names\\" + names[0]).c_str(), copy.c_str()));
  EXPECT_TRUE(fs::exists(host_path("C:\\Names\\" + greek_folder, names[0])));
  EXPECT_TRUE(plat_delete_file(copy.c_str()));
  EXPECT_FALSE(fs::exists(host_path("C:\\Names\\" + greek_folder, names[0])));
}

}  // namespace
