// The Picture Manager worked with the mouse: a BMP chosen on the Select File
// page becomes a stored picture, the view button shows it, refusals are
// explained, and the list pages and deletes.
#include "manager_fixture.h"
#include "media/picture.h"

using namespace media_inputs;

namespace {

enum { b_back = 2, b_next = 3, b_previous = 4, b_convert = 5 };

rgb scene(int x, int y) {
  // Sky over a green field with a red signal: colours that differ by channel.
  if (x >= 300 && x < 320 && y >= 60 && y < 120) return {220, 30, 20};
  if (y < 100) return {uint8_t(90 + y / 2), uint8_t(140 + y / 3), 230};
  return {uint8_t(40 + x / 12), uint8_t(150 + (y - 100) / 2), uint8_t(50 + x % 7)};
}

uint32_t rgb_of(uint16_t colour) {
  uint8_t c[3];
  gfx_expand(colour, c);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

uint16_t expected_pixel(int X, int Y) {
  int r = 0, g = 0, b = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const rgb c = scene(2 * X + dx, 2 * Y + dy);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  return expected_colour(r / 4, g / 4, b / 4);
}

class picture_manager_test : public manager_test {
 protected:
  void choose(const std::string& win_folder, const std::string& file) {
    click_on(picture_buttons[b_convert]);
    h->tick();
    ASSERT_EQ(h->page(), page_select_file);
    EXPECT_STREQ(select_file_filter, select_file_picture_endings);
    pick(win_folder, file);
    h->tick(2);
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> v;
    for (const auto& r : picture_rows)
      if (r.used) v.push_back(r.name);
    return v;
  }
};

TEST_F(picture_manager_test, a_bmp_chosen_with_the_mouse_is_stored_and_viewed) {
  convert_bmp(host("C:\\Pictures\\Station.bmp"), 480, 180, scene);
  enter(page_pictures);
  EXPECT_TRUE(drawn("Picture Manager"));
  EXPECT_TRUE(drawn("Picture Files"));
  choose("C:\\Pictures", "Station.bmp");
  ASSERT_EQ(h->page(), page_pictures) << message();
  const std::vector<uint8_t> data = stored_data("Station~");
  ASSERT_EQ(data.size(), 43204u);
  EXPECT_EQ(listed(), std::vector<std::string>{"Station~"});
  const gfx_text_record* row = h->find_text("Station~");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->x, 115);
  EXPECT_EQ(row->y, 112);

  // The view button draws the stored picture at (470, 160).
  click_on(picture_rows[0].view_button);
  int wrong = 0;
  for (int Y = 0; Y < 90; Y += 7)
    for (int X = 0; X < 240; X += 5)
      if (h->pixel(470 + X, 160 + Y) != rgb_of(expected_pixel(X, Y))) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(h->pixel(470 + 155, 160 + 45), rgb_of(expected_pixel(155, 45)));  // the signal
  h->screenshot("managers_picture_manager");

  // ImageMagick's default BMP of the same scene (124-byte header, pixels at
  // 138) gives the same picture.
  convert_default_bmp(host("C:\\Pictures\\Station2.bmp"), 480, 180, scene);
  ASSERT_EQ(le_u32(read_bytes(host("C:\\Pictures\\Station2.bmp")), 10), 138u);
  choose("C:\\Pictures", "Station2.bmp");
  ASSERT_EQ(h->page(), page_pictures) << message();
  EXPECT_EQ(stored_data("Station2~"), data);

  // The same file again: its name is taken, the store stays as it is.
  const int files = stored_files();
  choose("C:\\Pictures", "Station.bmp");
  EXPECT_EQ(message(), "Select a different file name - Name already in use");
  EXPECT_EQ(info_return_page, uint32_t(page_pictures));
  dismiss();
  EXPECT_EQ(h->page(), page_pictures);
  EXPECT_EQ(stored_files(), files);
  click_on(picture_buttons[b_back]);
  EXPECT_EQ(h->page(), page_main);
}

TEST_F(picture_manager_test, refused_files_are_explained_and_store_nothing) {
  convert_bmp(host("C:\\Pictures\\Photo.bmp"), 640, 480, scene);
  convert_bmp(host("C:\\Pictures\\Banner.bmp"), 480, 90, scene);
  convert_bmp(host("C:\\Pictures\\Layered.bmp"), 480, 180, scene, "-alpha set BMP:");
  convert_bmp(host("C:\\Pictures\\Gone.bmp"), 480, 180, scene);
  // ImageMagick's default BMP with its pixel-offset field pointing behind
  // the file's end, and into its header.
  convert_default_bmp(host("C:\\Pictures\\Behind.bmp"), 480, 180, scene);
  patch_u16(host("C:\\Pictures\\Behind.bmp"), 12, 0x7FFF);
  convert_default_bmp(host("C:\\Pictures\\Inside.bmp"), 480, 180, scene);
  patch_u16(host("C:\\Pictures\\Inside.bmp"), 10, 20);
  struct row {
    const char* file;
    const char* message;
  } rows[] = {
      {"Photo.bmp", "Error - BMP width must be 480!"},
      {"Banner.bmp", "Error - BMP height must be 180!"},
      {"Layered.bmp", "Error - BMP color data must be 24 bits per pixel!"},
      {"Gone.bmp", "Error Opening BMP File!"},
      {"Behind.bmp", "Error - BMP file damaged - pixel data offset outside the file!"},
      {"Inside.bmp", "Error - BMP file damaged - pixel data offset inside the header!"},
  };
  enter(page_pictures);
  const int files = stored_files();
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    click_on(picture_buttons[b_convert]);
    h->tick();
    pick("C:\\Pictures", "");  // to the folder
    // A file removed between the listing and the click cannot be opened.
    if (std::string(r.file) == "Gone.bmp") std::filesystem::remove(host("C:\\Pictures\\Gone.bmp"));
    ASSERT_TRUE(click_name(false, r.file));
    h->tick(2);
    EXPECT_EQ(message(), r.message);
    EXPECT_TRUE(message_fits());
    dismiss();
    EXPECT_EQ(h->page(), page_pictures);
    EXPECT_EQ(stored_files(), files);
  }
  EXPECT_TRUE(listed().empty());
  // Cancel changes nothing either.
  click_on(picture_buttons[b_convert]);
  h->tick();
  click_on(select_file_buttons[3]);
  h->tick(2);
  EXPECT_EQ(h->page(), page_pictures);
  EXPECT_EQ(stored_files(), files);
}

TEST_F(picture_manager_test, a_full_store_is_reported) {
  convert_bmp(host("C:\\Pictures\\Yard.bmp"), 480, 180, scene);
  enter(page_pictures);
  fill_store(5);
  const int files = stored_files();
  choose("C:\\Pictures", "Yard.bmp");
  EXPECT_EQ(message(), "Error - Storage full! Delete some files and try again.");
  EXPECT_EQ(stored_files(), files);
  EXPECT_EQ(fs_find("Yard~"), -1);
}

TEST_F(picture_manager_test, the_list_pages_by_17_and_deletes) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Scene " + std::to_string(10 + i) + "~";
    store_file(name, "Picture");
    pictures.push_back(name);
    if (i % 4 == 0) store_file("Sound " + std::to_string(i) + "~", "Sound");
  }
  enter(page_pictures);
  EXPECT_EQ(picture_count, 20);
  EXPECT_EQ(listed(), std::vector<std::string>(pictures.begin(), pictures.begin() + 17));
  click_on(picture_buttons[b_next]);
  EXPECT_EQ(listed(), std::vector<std::string>(pictures.begin() + 17, pictures.end()));
  click_on(picture_rows[1].delete_button);
  h->tick();
  EXPECT_STREQ(info_message, "Delete Scene 28~? It cannot be undone.");
  answer_question(true);
  EXPECT_EQ(h->page(), page_pictures);
  EXPECT_EQ(fs_find("Scene 28~"), -1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Scene 27~", "Scene 29~"}));
  click_on(picture_buttons[b_next]);
  EXPECT_EQ(picture_list_page, 1);
  click_on(picture_buttons[b_previous]);
  EXPECT_EQ(picture_list_page, 0);
  EXPECT_EQ(picture_count, 19);
}

}  // namespace
