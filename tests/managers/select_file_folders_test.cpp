// Select File on the folders users really have: a folder of 250 files (every
// one reachable with the arrows, the wheel and Page Up / Page Down), names
// of 60 characters and names in other scripts (listed, drawn cut or with
// stand-in glyphs, picked, and opened by the managers), every ending the
// managers take in any case, and one remembered folder per kind of file.
#include <fstream>

#include "base/input.h"
#include "display/name_text.h"
#include "manager_fixture.h"
#include "media/picture.h"
#include "media/sound.h"
#include "media/sound_source.h"

using namespace media_inputs;

namespace {

enum { b_convert = 5 };      // the Picture Manager's Convert
enum { b_single = 5 };       // the Sound Manager's Single

media_inputs::rgb scene(int x, int y) {
  return {uint8_t(x * 255 / 479), uint8_t(y * 255 / 179), uint8_t((x + y) & 0xFF)};
}

class select_file_folders_test : public manager_test {
 protected:
  void touch(const std::string& win) {
    std::filesystem::create_directories(std::filesystem::path(host(win)).parent_path());
    std::ofstream(host(win)) << "x";
  }
  void call(const char* filter, uint32_t return_page = page_sounds) {
    std::strcpy(select_file_filter, filter);
    select_file_return_page = return_page;
    enter(page_select_file);
  }
  static std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }
  static std::string record(const char* name) {
    const std::vector<uint8_t> data = stored_data(name);
    if (data.size() != 128) return "<" + std::to_string(data.size()) + " bytes>";
    return std::string(reinterpret_cast<const char*>(data.data()));
  }
  // The middle of a column's panel (where its names are), and of the path
  // line below both.
  static std::pair<int, int> middle(const button_rec& b) { return {b.x + b.width / 2, b.y + b.height / 2}; }
  void wheel_over(const button_rec& b, int notches) {
    const auto [x, y] = middle(b);
    h->wheel(x, y, notches);
  }
  void page_key_over(const button_rec& b, uint32_t vk) {
    const auto [x, y] = middle(b);
    h->move(x, y);
    h->tick();
    h->key(vk);
    h->tick();
  }
  // The Select File page as a manager opens it.
  void open_from_pictures() {
    enter(page_pictures);
    click_on(picture_buttons[b_convert]);
    h->tick();
    ASSERT_EQ(h->page(), page_select_file);
  }
  void open_from_sounds() {
    sound_mode = 0;
    enter(page_sounds);
    click_on(sound_buttons[b_single]);
    click_on(sound_sources[0].button);
    h->tick();
    ASSERT_EQ(h->page(), page_select_file);
  }
};

TEST_F(select_file_folders_test, every_one_of_250_files_is_reached_by_arrows_wheel_and_page_keys_and_picked) {
  // Made in an order of their own; listed by name.
  std::vector<std::string> files;
  for (int i = 0; i < 250; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip_%03d.wav", i);
    files.push_back(name);
  }
  for (int i = 249; i >= 0; i -= 2) touch("C:\\Big\\" + files[size_t(i)]);
  for (int i = 0; i < 250; i += 2) touch("C:\\Big\\" + files[size_t(i)]);
  for (int i = 0; i < 30; ++i) std::filesystem::create_directories(host("C:\\Big\\Set " + std::to_string(10 + i)));
  for (int i = 0; i < 40; ++i) touch("C:\\Big\\notes_" + std::to_string(i) + ".txt");
  call(sound_source_kinds);
  ASSERT_TRUE(click_name(true, "Big"));
  ASSERT_EQ(select_file.file_count, 250u);
  ASSERT_EQ(select_file.folder_count, 30u);

  // The Next arrow walks 16 screens (the last holds 10 files): every file,
  // in name order, once.
  const button_rec& files_next = select_file_buttons[9];
  std::vector<std::string> seen;
  for (int screen = 0; screen < 16; ++screen) {
    ASSERT_EQ(select_file.file_screen, uint32_t(screen));
    const auto names = shown_files();
    EXPECT_EQ(names.size(), screen < 15 ? 16u : 10u) << screen;
    seen.insert(seen.end(), names.begin(), names.end());
    click_on(files_next);
  }
  EXPECT_EQ(select_file.file_screen, 15u);
  EXPECT_EQ(seen, files);

  // The wheel over the file column steps its screens as the arrows do, one
  // a notch, and stops at either end; the folder column is not touched.
  const button_rec& file_panel = select_file_buttons[2];
  const button_rec& folder_panel = select_file_buttons[1];
  wheel_over(file_panel, 20);  // away from the user: towards the start
  EXPECT_EQ(select_file.file_screen, 0u);
  wheel_over(file_panel, -3);
  EXPECT_EQ(select_file.file_screen, 3u);
  EXPECT_EQ(shown_files().front(), "clip_048.wav");
  EXPECT_EQ(select_file.folder_screen, 0u);
  // Over the folder column it steps the folders only.
  wheel_over(folder_panel, -5);
  EXPECT_EQ(select_file.folder_screen, 1u);
  EXPECT_EQ(shown_folders().size(), 14u);
  EXPECT_EQ(select_file.file_screen, 3u);
  // Elsewhere (the path line) it scrolls nothing.
  wheel_over(select_file_buttons[4], -1);
  EXPECT_EQ(select_file.file_screen, 3u);
  EXPECT_EQ(select_file.folder_screen, 1u);

  // Page Down and Page Up act on the list under the pointer, and type
  // nothing.
  page_key_over(file_panel, vk_page_down);
  EXPECT_EQ(select_file.file_screen, 4u);
  page_key_over(file_panel, vk_page_down);
  EXPECT_EQ(select_file.file_screen, 5u);
  page_key_over(file_panel, vk_page_up);
  EXPECT_EQ(select_file.file_screen, 4u);
  page_key_over(folder_panel, vk_page_up);
  EXPECT_EQ(select_file.folder_screen, 0u);
  EXPECT_EQ(select_file.file_screen, 4u);
  EXPECT_EQ(h->page(), page_select_file);

  // The last file of all is picked like any other.
  ASSERT_TRUE(click_name(false, "clip_249.wav"));
  EXPECT_EQ(h->page(), page_sounds);
  EXPECT_STREQ(select_file_path, "C:\\Big\\clip_249.wav");
}

// A 60-character name and names in other scripts: listed whole, drawn cut
// with "..." or with a stand-in for each letter the font lacks, picked
// whole, and opened by both managers; the stored picture's name is cut to
// its field as always.
TEST_F(select_file_folders_test, long_names_and_names_in_other_scripts_are_shown_picked_and_opened) {
  const std::string long_base = "Signal box at the north end of the station on a winter's day";
  ASSERT_EQ(long_base.size(), 60u);
  const std::string long_bmp = long_base + ".bmp";
  const std::string german = "Gr\xC3\xB6\xC3\x9F" "e Dampflok.bmp";      // "Größe Dampflok.bmp"
  const std::string japanese = "\xE9\xA7\x85\xE3\x81\xAE\xE5\x86\x99.bmp";  // three letters: station, of, photo
  // A byte that is no UTF-8 at all (a Latin-1 "é" from an old disk).
  const std::string latin1 = "Caf\xE9 corner.bmp";
  for (const std::string& name : {long_bmp, german, japanese, latin1})
    convert_bmp(host("C:\\Pictures\\" + name), 480, 180, scene);

  open_from_pictures();
  pick("C:\\Pictures", "");
  EXPECT_EQ(as_set(shown_files()), (std::set<std::string>{long_bmp, german, japanese, latin1}));

  // How each row is drawn: the long name cut with "..." inside its
  // column; each letter the font lacks as one stand-in.
  char shown[512];
  gfx_name_fit(0, long_bmp.c_str(), 274, shown, sizeof shown);
  const std::string long_shown = shown;
  ASSERT_GT(long_shown.size(), 4u);
  EXPECT_EQ(long_shown.substr(long_shown.size() - 3), "...");
  EXPECT_EQ(long_bmp.compare(0, long_shown.size() - 3, long_shown, 0, long_shown.size() - 3), 0);
  EXPECT_LE(gfx_name_width(0, shown), 274);
  EXPECT_TRUE(drawn(long_shown));
  gfx_name_fit(0, japanese.c_str(), 274, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), "\x7F\x7F\x7F.bmp");
  gfx_name_fit(0, german.c_str(), 274, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), "Gr\x7F\x7F" "e Dampflok.bmp");
  gfx_name_fit(0, latin1.c_str(), 274, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), "Caf\x7F corner.bmp");
  // The row of the Japanese name: three boxes (ink in each glyph's place),
  // then ".bmp" drawn behind them.
  const select_file_row* row = nullptr;
  for (const select_file_row& r : select_file.file_rows)
    if (r.active && japanese == r.name) row = &r;
  ASSERT_NE(row, nullptr);
  const gfx_text_record* ending = nullptr;
  for (const gfx_text_record& t : h->texts())
    if (t.text == ".bmp" && t.y == row->y) ending = &t;
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(ending->x, row->x + 3 * 9);
  for (int k = 0; k < 3; ++k) {
    int ink = 0;
    for (int y = row->y; y < row->y + 19; ++y)
      for (int x = row->x + 9 * k; x < row->x + 9 * (k + 1); ++x) ink += h->pixel(x, y) == 0x000000;
    EXPECT_GT(ink, 10) << "stand-in " << k;
  }
  h->screenshot("select_file_long_and_other_scripts");

  // A deep folder named in other scripts: the path line shows "..." and as
  // much of the path's end as fits, the folder the user is in whole.
  const std::string deep = "C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE \xD0\xBF\xD0\xBE\xD0\xB5\xD0\xB7\xD0\xB4\xD0\xBE\xD0\xB2\\"
                           "Dampflokomotiven der Baureihe 01 im Bahnbetriebswerk Hamburg-Altona\\"
                           "Aufnahmen vom Sommer \xE2\x80\x93 1972";
  for (const std::string& name : {long_bmp, japanese, std::string("Lok 01 118 \xE2\x80\x93 Ausfahrt.bmp")})
    convert_bmp(host(deep + "\\" + name), 480, 180, scene);
  click_on(select_file_buttons[5]);  // Up to C:\ and down again
  h->clear_texts();
  pick(deep, "");
  EXPECT_EQ(std::string(select_file_path), deep + "\\");
  const gfx_text_record* path_start = nullptr;
  for (const gfx_text_record& t : h->texts())
    if (t.y == 516 && t.x == 142) path_start = &t;
  ASSERT_NE(path_start, nullptr);
  EXPECT_EQ(path_start->text.substr(0, 3), "...");
  EXPECT_TRUE(drawn(" 1972\\"));  // behind the stand-in of its dash
  h->screenshot("select_file_deep_path_in_other_scripts");
  click_on(select_file_buttons[3]);  // Cancel
  h->tick(2);
  click_on(picture_buttons[b_convert]);
  h->tick();
  pick("C:\\Pictures", "");

  // Each is picked whole and stored under its name cut to the field.
  click_name(false, long_bmp);
  ASSERT_EQ(h->page(), page_pictures) << message();
  EXPECT_EQ(stored_data((long_base.substr(0, 23) + "~").c_str()).size(), 43204u);
  for (const std::string& name : {german, japanese, latin1}) {
    SCOPED_TRACE(name);
    click_on(picture_buttons[b_convert]);
    h->tick();
    ASSERT_EQ(h->page(), page_select_file);
    ASSERT_TRUE(click_name(false, name));
    h->tick(2);
    ASSERT_EQ(h->page(), page_pictures) << message();
    char stored[fs_name_size];
    picture_name_of(("C:\\Pictures\\" + name).c_str(), stored);
    EXPECT_EQ(stored_data(stored).size(), 43204u);
  }

  // The Sound Manager makes a sound of a recording named in Cyrillic.
  const std::string russian = "\xD0\x9F\xD0\xBE\xD0\xB5\xD0\xB7\xD0\xB4 at platform two.wav";  // "Поезд ..."
  sox_wav(host("C:\\Sounds\\" + russian), {100, 200, 300, 400, 500, 600, 700, 800});
  open_from_sounds();
  pick("C:\\Sounds", russian);
  h->tick(2);
  ASSERT_EQ(h->page(), page_sounds);
  EXPECT_EQ(std::string(sound_sources[0].base_name), russian.substr(0, russian.size() - 4));
  click_on(sound_buttons[7]);  // the name
  h->tick();
  type("Arrival\n");
  h->tick(2);
  click_on(sound_buttons[8]);  // Create
  h->tick();
  ASSERT_EQ(h->page(), page_sounds) << message();
  EXPECT_EQ(stored_data("Arrival~"), expected_sound({{100, 200, 300, 400, 500, 600, 700, 800}}));
}

// Every ending each manager takes, in any case, and nothing else.
TEST_F(select_file_folders_test, each_manager_lists_every_ending_it_takes_in_any_case) {
  for (const char* f : {"a.png", "b.PNG", "c.jpg", "d.JPEG", "e.gif", "f.Bmp", "g.tga", "h.TGA", ".png", "i.wav",
                        "j.OGG", "k.Wav", "l.txt", "m.jpe", "n.pngx", "o.ogg.txt", "png", "jpeg"})
    touch(std::string("C:\\Mixed\\") + f);
  open_from_pictures();
  pick("C:\\Mixed", "");
  EXPECT_EQ(as_set(shown_files()),
            (std::set<std::string>{"a.png", "b.PNG", "c.jpg", "d.JPEG", "e.gif", "f.Bmp", "g.tga", "h.TGA", ".png"}));
  EXPECT_EQ(select_file_buttons[2].picture, 3);  // the pictures' panel
  click_on(select_file_buttons[3]);              // Cancel
  h->tick(2);
  open_from_sounds();
  pick("C:\\Mixed", "");
  EXPECT_EQ(as_set(shown_files()), (std::set<std::string>{"i.wav", "j.OGG", "k.Wav"}));
  EXPECT_EQ(select_file_buttons[2].picture, 1);  // the sounds' note
}

// Pictures and sounds each come back to their own folder; the sounds'
// record is the one earlier versions kept (128 bytes, "Text", "1.00"), and
// pictures start from it until they have a folder of their own.
TEST_F(select_file_folders_test, pictures_and_sounds_each_remember_their_own_folder) {
  std::filesystem::create_directories(host("C:\\Sounds\\Horns"));
  std::filesystem::create_directories(host("C:\\Pictures\\Engines"));
  open_from_sounds();
  pick("C:\\Sounds\\Horns", "");
  click_on(select_file_buttons[3]);
  h->tick(2);
  EXPECT_EQ(record("SelectFileLastPath"), "C:\\Sounds\\Horns\\");
  EXPECT_EQ(fs_find("SelectFilePicturePath"), -1);

  // Pictures have no folder yet: they start where the older record is.
  open_from_pictures();
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\Horns\\");
  pick("C:\\Pictures\\Engines", "");
  click_on(select_file_buttons[3]);
  h->tick(2);
  EXPECT_EQ(record("SelectFilePicturePath"), "C:\\Pictures\\Engines\\");
  EXPECT_EQ(stored_field("SelectFilePicturePath", 2), "Text");
  EXPECT_EQ(stored_field("SelectFilePicturePath", 3), "1.00");
  EXPECT_EQ(record("SelectFileLastPath"), "C:\\Sounds\\Horns\\");

  open_from_sounds();
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\Horns\\");
  click_on(select_file_buttons[3]);
  h->tick(2);
  open_from_pictures();
  EXPECT_STREQ(select_file_path, "C:\\Pictures\\Engines\\");
  click_on(select_file_buttons[3]);
  h->tick(2);

  // Both records reach the disk and come back.
  h->restart();
  h->tick(2);
  open_from_sounds();
  EXPECT_STREQ(select_file_path, "C:\\Sounds\\Horns\\");
  click_on(select_file_buttons[3]);
  h->tick(2);
  open_from_pictures();
  EXPECT_STREQ(select_file_path, "C:\\Pictures\\Engines\\");
}

}  // namespace
