// The Select File page worked with the mouse on a real folder tree: the two
// columns and their screens, the filter, hidden folders, Up, Cancel, a
// choice, and the folder remembered in the store across a restart.
// (select_file_folders_test.cpp has the folders of real users: hundreds of
// files, long names, letters outside ASCII, every ending, a folder per kind.)
#include <fstream>

#include "manager_fixture.h"

using namespace media_inputs;

namespace {

class select_file_test : public manager_test {
 protected:
  void touch(const std::string& win) {
    std::filesystem::create_directories(std::filesystem::path(host(win)).parent_path());
    std::ofstream(host(win)) << "x";
  }
  void call(const char* filter) {
    std::strcpy(select_file_filter, filter);
    select_file_return_page = page_sounds;
    enter(page_select_file);
  }
  static std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }
  static std::string stored_path() {
    const std::vector<uint8_t> data = stored_data("SelectFileLastPath");
    if (data.size() != 128) return "<" + std::to_string(data.size()) + " bytes>";
    return std::string(reinterpret_cast<const char*>(data.data()));
  }
};

TEST_F(select_file_test, first_run_lists_the_root_with_the_filter_and_without_hidden_folders) {
  std::filesystem::create_directories(host("C:\\Sounds"));
  std::filesystem::create_directories(host("C:\\.cache"));
  std::filesystem::create_directories(host("C:\\.hidden.wav"));
  std::filesystem::create_directories(host("C:\\Folder.wav"));
  std::filesystem::create_directories(host("C:\\Station announcements of the year 1998"));
  for (const char* f : {"C:\\horn.wav", "C:\\.wav", "C:\\.quiet.wav", "C:\\X.WAV", "C:\\bell.Wav", "C:\\notes.txt",
                        "C:\\wav", "C:\\A long recording of the eleven o'clock train.wav"})
    touch(f);
  call(".wav");
  EXPECT_STREQ(select_file_path, "C:\\");
  EXPECT_TRUE(drawn("C:\\"));
  EXPECT_EQ(as_set(shown_folders()), (std::set<std::string>{"ProgramData", "Sounds", "Folder.wav",
                                                            "Station announcements of the year 1998"}));
  // Hidden files are listed, hidden folders are not; the ending is compared
  // without regard to case, as Windows matches "*.wav"; long names are
  // listed whole.
  EXPECT_EQ(as_set(shown_files()), (std::set<std::string>{"horn.wav", ".wav", ".quiet.wav", "X.WAV", "bell.Wav",
                                                          "A long recording of the eleven o'clock train.wav"}));
  EXPECT_EQ(select_file.folder_count, 4);
  EXPECT_EQ(select_file.file_count, 6);
  EXPECT_TRUE(drawn("horn.wav"));
  // Nothing of the first run is stored until the folder changes.
  EXPECT_EQ(fs_find("SelectFileLastPath"), -1);

  // Up from the root does nothing; the long folder name leads into it.
  click_on(select_file_buttons[5]);
  EXPECT_STREQ(select_file_path, "C:\\");
  EXPECT_EQ(fs_find("SelectFileLastPath"), -1);
  touch("C:\\Station announcements of the year 1998\\noon.wav");
  ASSERT_TRUE(click_name(true, "Station announcements of the year 1998"));
  EXPECT_STREQ(select_file_path, "C:\\Station announcements of the year 1998\\");
  EXPECT_TRUE(shown_folders().empty());
  EXPECT_EQ(shown_files(), std::vector<std::string>{"noon.wav"});
  EXPECT_EQ(stored_path(), "C:\\Station announcements of the year 1998\\");
  click_on(select_file_buttons[5]);
  EXPECT_STREQ(select_file_path, "C:\\");
  EXPECT_EQ(h->page(), page_select_file);
}

// Windows lists a folder in the order of the names upper-cased and matches
// "*.wav" whatever the case: the columns show the same names in the same
// order, and the 100 entries looked at are the first 100 by name.
TEST_F(select_file_test, the_columns_list_by_name_and_match_the_ending_in_any_case) {
  for (const char* f : {"recorder.wav", "RECORDER2.WAV", "Bell.Wav", "a_horn.wav", "aB.wav", "zz.WAV", "notes.txt"})
    touch(std::string("C:\\Mixed\\") + f);
  for (const char* d : {"gamma", "Beta", "alpha", "_under", "Zeta"})
    std::filesystem::create_directories(host(std::string("C:\\Mixed\\") + d));
  call(".wav");
  ASSERT_TRUE(click_name(true, "Mixed"));
  // Upper-cased, "_" (0x5F) comes behind the letters, "B" of "aB" before
  // the "_" of "a_horn".
  EXPECT_EQ(shown_folders(), (std::vector<std::string>{"alpha", "Beta", "gamma", "Zeta", "_under"}));
  EXPECT_EQ(shown_files(),
            (std::vector<std::string>{"aB.wav", "a_horn.wav", "Bell.Wav", "recorder.wav", "RECORDER2.WAV", "zz.WAV"}));
  EXPECT_TRUE(drawn("RECORDER2.WAV"));

  // 202 entries, made in an order of their own: all of them are listed,
  // by name, not only the first 100.
  for (int i = 159; i >= 0; i -= 2) touch("C:\\Many\\take_" + std::to_string(1000 + i) + ".wav");
  for (int i = 0; i < 160; i += 2) touch("C:\\Many\\take_" + std::to_string(1000 + i) + ".wav");
  for (int i = 39; i >= 0; --i) std::filesystem::create_directories(host("C:\\Many\\Set " + std::to_string(10 + i)));
  click_on(select_file_buttons[5]);
  ASSERT_TRUE(click_name(true, "Many"));
  ASSERT_EQ(select_file.folder_count, 40u);
  ASSERT_EQ(select_file.file_count, 160u);
  std::vector<std::string> folders, files;
  for (int i = 0; i < 16; ++i) folders.push_back("Set " + std::to_string(10 + i));
  for (int i = 0; i < 16; ++i) files.push_back("take_" + std::to_string(1000 + i) + ".wav");
  EXPECT_EQ(shown_folders(), folders);
  EXPECT_EQ(shown_files(), files);
  for (int screen = 0; screen < 3; ++screen) click_on(select_file_buttons[9]);
  ASSERT_EQ(select_file.file_screen, 3u);
  EXPECT_EQ(shown_files().back(), "take_1063.wav");
}

// A click that cannot be taken says why: a file or a folder whose path
// would pass 1023 characters. Each limit is tried at 1023 and 1024. The
// store remembers such a deep folder by the deepest of its parents whose
// path fits the record's 127 characters.
TEST_F(select_file_test, a_path_that_would_pass_1023_characters_is_refused_with_a_message) {
  const std::string a250(250, 'a');
  // C:\Deep\ + four folders of 250 characters: 3 + 5 + 4 * 251 = 1012.
  std::string deep = "C:\\Deep\\";
  for (int i = 0; i < 4; ++i) deep += a250 + "\\";
  ASSERT_EQ(deep.size(), 1012u);
  const std::string file_fits = std::string(7, 'f') + ".wav";    // 1023
  const std::string file_longer = std::string(8, 'g') + ".wav";  // 1024
  touch(deep + file_fits);
  touch(deep + file_longer);
  std::filesystem::create_directories(host(deep + std::string(10, 'c')));  // 1023 with its "\"
  std::filesystem::create_directories(host(deep + std::string(11, 'd')));  // 1024
  call(".wav");
  ASSERT_TRUE(click_name(true, "Deep"));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(click_name(true, a250)) << i;
  ASSERT_EQ(std::string(select_file_path), deep);
  EXPECT_EQ(stored_path(), "C:\\Deep\\");

  ASSERT_TRUE(click_name(false, file_longer));
  EXPECT_EQ(message(), "Error - Path too long! This file's path would have more than 1023 characters.");
  EXPECT_TRUE(message_fits());
  dismiss();
  EXPECT_EQ(h->page(), page_select_file);
  EXPECT_EQ(std::string(select_file_path), deep);
  EXPECT_EQ(select_file.file_count, 2u);

  ASSERT_TRUE(click_name(true, std::string(11, 'd')));
  EXPECT_EQ(message(), "Error - Path too long! This folder's path would have more than 1023 characters.");
  EXPECT_TRUE(message_fits());
  dismiss();
  EXPECT_EQ(std::string(select_file_path), deep);

  ASSERT_TRUE(click_name(true, std::string(10, 'c')));
  EXPECT_EQ(h->page(), page_select_file);
  EXPECT_EQ(std::string(select_file_path).size(), 1023u);
  click_on(select_file_buttons[5]);
  ASSERT_TRUE(click_name(false, file_fits));
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(std::string(select_file_path), deep + file_fits);
  EXPECT_EQ(std::string(select_file_path).size(), 1023u);
  // The remembered folder is still the record of 128 bytes it always was.
  EXPECT_EQ(stored_data("SelectFileLastPath").size(), 128u);
  EXPECT_EQ(stored_path(), "C:\\Deep\\");
}

// Names wider than their column are drawn only as far as the column goes,
// so a change of folder, which redraws the columns only, leaves nothing of
// the names before beside them.
TEST_F(select_file_test, long_names_stay_inside_their_columns_when_the_folder_changes) {
  const std::string wide(31, 'W');
  std::filesystem::create_directories(host("C:\\Wide\\" + wide));
  std::filesystem::create_directories(host("C:\\Wide\\Next"));
  touch("C:\\Wide\\" + std::string(27, 'W') + ".wav");
  call(".wav");
  ASSERT_TRUE(click_name(true, "Wide"));
  ASSERT_EQ(select_file.folder_count, 2);
  ASSERT_EQ(select_file.file_count, 1);
  auto beside_columns_white = [&] {
    int dark = 0;
    for (int y = 125; y < 125 + 21 * 16; ++y) {
      for (int x = 374; x < 444; ++x) dark += h->pixel(x, y) != 0xFFFFFF;  // between the panels
      for (int x = 738; x < 800; ++x) dark += h->pixel(x, y) != 0xFFFFFF;  // right of the file column
    }
    return dark;
  };
  EXPECT_EQ(beside_columns_white(), 0);
  ASSERT_TRUE(click_name(true, "Next"));
  EXPECT_EQ(beside_columns_white(), 0);
  // The frame is the one a fresh visit of that folder draws.
  std::vector<uint32_t> after_change;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) after_change.push_back(h->pixel(x, y));
  click_on(select_file_buttons[3]);  // Cancel, then the page anew
  h->tick(2);
  ASSERT_EQ(h->page(), page_sounds);
  call(".wav");
  ASSERT_STREQ(select_file_path, "C:\\Wide\\Next\\");
  std::vector<uint32_t> fresh;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) fresh.push_back(h->pixel(x, y));
  EXPECT_TRUE(after_change == fresh);
}

TEST_F(select_file_test, forty_files_and_twenty_folders_page_by_sixteen) {
  std::set<std::string> files, folders;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "horn_" + std::to_string(100 + i) + ".wav";
    touch("C:\\Sounds\\" + name);
    files.insert(name);
  }
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Set " + std::to_string(i);
    std::filesystem::create_directories(host("C:\\Sounds\\" + name));
    folders.insert(name);
  }
  touch("C:\\Sounds\\cover.bmp");
  call(".wav");
  ASSERT_TRUE(click_name(true, "Sounds"));
  ASSERT_STREQ(select_file_path, "C:\\Sounds\\");
  ASSERT_EQ(select_file.file_count, 40);
  ASSERT_EQ(select_file.folder_count, 20);

  const button_rec& files_next = select_file_buttons[9];
  const button_rec& files_previous = select_file_buttons[8];
  std::set<std::string> seen;
  std::vector<std::vector<uint32_t>> next_area, previous_area;
  const size_t per_screen[] = {16, 16, 8};
  for (int screen = 0; screen < 3; ++screen) {
    SCOPED_TRACE(screen);
    EXPECT_EQ(select_file.file_screen, screen);
    const auto names = shown_files();
    EXPECT_EQ(names.size(), per_screen[screen]);
    seen.insert(names.begin(), names.end());
    next_area.push_back(region(files_next));
    previous_area.push_back(region(files_previous));
    click_on(files_next);
  }
  EXPECT_EQ(seen, files);
  // Next is drawn on screens 0 and 1 only, Previous on 1 and 2 only.
  EXPECT_EQ(next_area[0], next_area[1]);
  EXPECT_NE(next_area[1], next_area[2]);
  EXPECT_EQ(previous_area[1], previous_area[2]);
  EXPECT_NE(previous_area[0], previous_area[1]);
  // Next on the last screen stays there; Previous walks back.
  EXPECT_EQ(select_file.file_screen, 2);
  click_on(files_previous);
  click_on(files_previous);
  click_on(files_previous);
  EXPECT_EQ(select_file.file_screen, 0);

  // The folder column pages on its own.
  EXPECT_EQ(shown_folders().size(), 16u);
  click_on(select_file_buttons[6]);
  EXPECT_EQ(select_file.folder_screen, 1);
  std::set<std::string> all_folders = as_set(shown_folders());
  EXPECT_EQ(all_folders.size(), 4u);
  click_on(select_file_buttons[7]);
  for (const auto& n : shown_folders()) all_folders.insert(n);
  EXPECT_EQ(all_folders, folders);
  EXPECT_EQ(select_file.file_screen, 0);
}

TEST_F(select_file_test, choosing_cancelling_and_the_folder_remembered_across_a_restart) {
  touch("C:\\Sounds\\Horns\\deep horn.wav");
  touch("C:\\Sounds\\whistle.wav");
  call(".wav");
  ASSERT_TRUE(click_name(true, "Sounds"));
  ASSERT_TRUE(click_name(true, "Horns"));
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\Horns\\");
  EXPECT_TRUE(drawn("C:\\Sounds\\Horns\\"));
  EXPECT_EQ(stored_path(), "C:\\Sounds\\Horns\\");
  EXPECT_EQ(stored_field("SelectFileLastPath", 2), "Text");
  EXPECT_EQ(stored_field("SelectFileLastPath", 3), "1.00");
  click_on(select_file_buttons[5]);
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\");
  EXPECT_EQ(stored_path(), "C:\\Sounds\\");
  ASSERT_EQ(shown_files(), std::vector<std::string>{"whistle.wav"});

  ASSERT_TRUE(click_name(false, "whistle.wav"));
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(select_file_cancelled, 0);
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\whistle.wav");
  // The choice itself is not remembered, only the folder.
  EXPECT_EQ(stored_path(), "C:\\Sounds\\");

  call(".wav");
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\");
  click_on(select_file_buttons[3]);
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_EQ(select_file_cancelled, 1);
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\");

  // The store goes to disk at the end and comes back at the next start.
  h->restart();
  h->tick(2);
  call(".wav");
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\");
  EXPECT_EQ(select_file_cancelled, 0);
  EXPECT_EQ(shown_files(), std::vector<std::string>{"whistle.wav"});
}

TEST_F(select_file_test, a_full_store_is_reported_and_browsing_goes_on) {
  std::filesystem::create_directories(host("C:\\Sounds\\Horns"));
  call(".wav");
  fill_store(0);
  ASSERT_TRUE(click_name(true, "Sounds"));
  EXPECT_EQ(message(), "Error - Storage full! Delete some files and try again.");
  EXPECT_TRUE(message_fits());
  EXPECT_EQ(fs_find("SelectFileLastPath"), -1);
  dismiss();
  EXPECT_EQ(h->page(), page_select_file);
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\");
  EXPECT_EQ(shown_folders(), std::vector<std::string>{"Horns"});
  // With room again the folder is saved as before.
  fs_delete(fs_find("Filler"));
  fs_run();
  ASSERT_TRUE(click_name(true, "Horns"));
  EXPECT_EQ(h->page(), page_select_file);
  EXPECT_EQ(stored_path(), "C:\\Sounds\\Horns\\");
}

}  // namespace
