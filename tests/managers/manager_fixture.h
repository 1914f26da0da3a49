// A booted assistant with a folder tree of real WAV and BMP files under its
// drive C:, and the moves a person makes on the Select File page and the
// managers: open a folder by its name, pick a file, dismiss a message.
#pragma once
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../media/media_inputs.h"
#include "../pages/page_fixture.h"
#include "pages/information.h"
#include "pages/picture_manager.h"
#include "pages/select_file.h"
#include "pages/sound_manager.h"

class manager_test : public page_test {
 protected:
  // The host folder of a Windows-style path below this test's drive C:.
  std::string host(const std::string& win) const { return h->host(win.c_str()); }

  // The names the column shows on its current screen.
  static std::vector<std::string> shown(const select_file_row* rows) {
    std::vector<std::string> out;
    for (int k = 0; k < select_file_row_count; ++k)
      if (rows[k].active) out.push_back(rows[k].name);
    return out;
  }
  static std::vector<std::string> shown_folders() { return shown(select_file.folder_rows); }
  static std::vector<std::string> shown_files() { return shown(select_file.file_rows); }

  void click_row(const select_file_row& row) { h->click(row.x + row.width / 2, row.y + row.height / 2); }

  // Clicks the row showing `name` in a column, paging forward through its
  // screens as a person would; false when no screen shows it.
  bool click_name(bool folders, const std::string& name) {
    const button_rec& next = select_file_buttons[folders ? 6 : 9];
    for (;;) {
      const select_file_row* rows = folders ? select_file.folder_rows : select_file.file_rows;
      for (int k = 0; k < select_file_row_count; ++k)
        if (rows[k].active && name == rows[k].name) {
          click_row(rows[k]);
          return true;
        }
      const uint32_t screen = folders ? select_file.folder_screen : select_file.file_screen;
      click_on(next);
      if ((folders ? select_file.folder_screen : select_file.file_screen) == screen) return false;
    }
  }

  // On the Select File page: Up to the drive's root, then down through the
  // folders of `win_folder` ("C:\Sounds\Horns"), then the file (none when
  // `file` is empty).
  void pick(const std::string& win_folder, const std::string& file) {
    ASSERT_EQ(h->page(), page_select_file);
    for (int i = 0; i < 20 && std::string(select_file_path) != "C:\\"; ++i) click_on(select_file_buttons[5]);
    ASSERT_STREQ(select_file_path, "C:\\");
    std::string rest = win_folder.substr(3);
    while (!rest.empty()) {
      const size_t cut = rest.find('\\');
      const std::string part = rest.substr(0, cut);
      ASSERT_TRUE(click_name(true, part)) << part;
      rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    if (!file.empty()) {
      ASSERT_TRUE(click_name(false, file)) << file;
    }
  }

  // Whether a text was drawn that begins with `start` and ends with `end`
  // (a name cut to its column).
  bool drawn_prefix(const std::string& start, const std::string& end) const {
    for (const auto& t : h->texts())
      if (t.text.size() >= start.size() + end.size() && t.text.compare(0, start.size(), start) == 0 &&
          t.text.compare(t.text.size() - end.size(), end.size(), end) == 0)
        return true;
    return false;
  }

  std::string message() const { return h->page() == page_information ? info_message : ""; }

  // Whether the message shown breaks into the Information page's three
  // lines without losing a word.
  static bool message_fits() {
    const int lines = info_break_lines();
    std::string joined;
    for (int l = 0; l < lines; ++l) joined += info_lines[l];
    return lines >= 1 && joined == info_message;
  }

  // Exit on the Information page.
  void dismiss() {
    ASSERT_EQ(h->page(), page_information);
    h->tick();
    click_on(button_pool[3]);
    h->tick();
  }

  // A pixel region of the frame, to tell whether a button is drawn there.
  std::vector<uint32_t> region(const button_rec& b) const {
    std::vector<uint32_t> v;
    for (int y = b.y; y < b.y + b.height; ++y)
      for (int x = b.x; x < b.x + b.width; ++x) v.push_back(h->pixel(x, y));
    return v;
  }

  // Files in the store besides the remembered folders of the Select File
  // page (one for sounds, one for pictures).
  static int stored_files() {
    return int(fs_header.file_count) - (fs_find("SelectFileLastPath") >= 0 ? 1 : 0) -
           (fs_find("SelectFilePicturePath") >= 0 ? 1 : 0);
  }

  // A file of the store in the given category, as a manager stores it.
  static void store_file(const std::string& name, const char* category) {
    const uint8_t data[8] = {2, 0, 1, 0, 1, 2, 3, 4};
    ASSERT_EQ(fs_write_file(name.c_str(), "", category, category[0] == 'S' ? "2.00" : "1.00", data, 8), fs_ok);
  }
};
