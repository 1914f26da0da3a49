// The Select File page and the Sound Manager as the user sees them: the file
// column's icon names the kind of file being chosen, and the sound
// requirements are in the larger font, clear of the list and its buttons.
#include <map>

#include "manager_fixture.h"
#include "support/look.h"

using namespace media_inputs;

namespace {

using look_test = manager_test;

TEST_F(look_test, the_file_column_shows_the_kind_of_file_being_chosen) {
  for (const char* f : {"Signal box.bmp", "Yard at dusk.bmp", "Level crossing.bmp"})
    convert_bmp(host(std::string("C:\\Layout\\Pictures\\") + f), 24, 16,
                [](int x, int y) { return rgb{uint8_t(x * 10), uint8_t(y * 15), 200}; });
  std::filesystem::create_directories(host("C:\\Layout\\Pictures\\Old"));
  // The heading of the file column, where its icon stands.
  auto heading = [] {
    const button_rec& panel = select_file_buttons[2];
    return look::grab({panel.x, panel.y, 40, 30});
  };
  std::map<std::string, std::vector<uint32_t>> seen;
  for (const char* filter : {".wav", ".bmp", ".txt", ".BMP"}) {
    std::strcpy(select_file_filter, filter);
    select_file_return_page = page_pictures;
    enter(page_select_file);
    seen[filter] = heading();
    if (std::string(filter) == ".bmp") {
      pick("C:\\Layout\\Pictures", "");
      EXPECT_EQ(select_file.file_count, 3);
      EXPECT_FALSE(h->screenshot("select_file_bmp").empty());
    }
    click_on(select_file_buttons[3]);  // Cancel
    h->tick();
  }
  EXPECT_NE(seen[".bmp"], seen[".wav"]) << "choosing a BMP shows the sounds' note";
  EXPECT_NE(seen[".txt"], seen[".wav"]);
  EXPECT_NE(seen[".txt"], seen[".bmp"]);
  EXPECT_EQ(seen[".BMP"], seen[".bmp"]);
}

TEST_F(look_test, the_sound_requirements_are_in_the_larger_font_and_clear_of_the_list) {
  h->clear_texts();
  enter(page_sounds);
  const char* const lines[] = {"Sound files: WAV or OGG, any rate, mono or stereo", "Stored as 22 kHz, 10 bits, mono",
                               "Longest sound: about 76 seconds", "Raises a quiet recording",
                               "to full scale before storing"};
  std::vector<look::box> boxes;
  for (const char* line : lines) {
    const gfx_text_record* t = h->find_text(line);
    ASSERT_NE(t, nullptr) << line;
    EXPECT_NE(t->font, 1) << line << " is drawn in the 14-pixel font";
    const look::box b = look::of(*t);
    EXPECT_LE(b.bottom(), 600) << line;
    for (const look::box& other : boxes) EXPECT_FALSE(look::overlap(b, other)) << line;
    // Clear of the list's panel, its paging buttons and the page's buttons.
    for (int n = 1; n <= 9; ++n)
      EXPECT_FALSE(look::overlap(b, look::of(look::layout_record("QA SoundManager", n))))
          << line << " and button " << n;
    boxes.push_back(b);
  }
}

}  // namespace
