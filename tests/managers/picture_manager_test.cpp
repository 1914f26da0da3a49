// The Picture Manager worked with the mouse and keys: a picture chosen on
// the Select File page becomes a stored picture (at once when it is 480 x
// 180, after a preview in the framing the user chooses when not), the view
// button shows it, refusals are explained, the list pages and deletes, and
// pictures dropped on the window are stored.
#include "manager_fixture.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "pages/drop.h"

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

class picture_manager_test : public manager_test {
 protected:
  void choose(const std::string& win_folder, const std::string& file) {
    click_on(picture_buttons[b_convert]);
    h->tick();
    ASSERT_EQ(h->page(), page_select_file);
    EXPECT_STREQ(select_file_filter, picture_file_kinds);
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
      if (h->pixel(470 + X, 160 + Y) != rgb_of(expected_pixel(scene, X, Y))) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(h->pixel(470 + 155, 160 + 45), rgb_of(expected_pixel(scene, 155, 45)));  // the signal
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
  convert_bmp(host("C:\\Pictures\\Gone.bmp"), 480, 180, scene);
  convert_bmp(host("C:\\Pictures\\Gone.png"), 640, 180, scene, "PNG:");
  write_bytes(host("C:\\Pictures\\Notes.png"), std::vector<uint8_t>(300, 'x'));
  convert_bmp(host("C:\\Pictures\\Cut.png"), 640, 180, scene, "PNG:");
  std::filesystem::resize_file(host("C:\\Pictures\\Cut.png"), std::filesystem::file_size(host("C:\\Pictures\\Cut.png")) / 2);
  // A JPEG whose frame header claims 65,535 x 65,535 pixels.
  convert_bmp(host("C:\\Pictures\\Huge.jpg"), 64, 32, scene, "JPG:");
  {
    std::vector<uint8_t> jpg = read_bytes(host("C:\\Pictures\\Huge.jpg"));
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
      if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
        for (size_t k = 5; k < 9; ++k) jpg[i + k] = 0xFF;
        break;
      }
    write_bytes(host("C:\\Pictures\\Huge.jpg"), jpg);
  }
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
      {"Gone.bmp", "Error Opening BMP File!"},
      {"Gone.png", "Error Opening Picture File!"},
      {"Notes.png", "Error - This is not a picture the assistant can read!"},
      {"Cut.png", "Error - The picture file is damaged!"},
      {"Huge.jpg", "Error - The picture is larger than 16,000 x 16,000 pixels!"},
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
    if (std::string(r.file).rfind("Gone", 0) == 0) std::filesystem::remove(host("C:\\Pictures\\" + std::string(r.file)));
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

// A smooth photo-like picture of any size.
rgb photo(int x, int y, int w, int hgt) {
  return {uint8_t(40 + 200 * x / w), uint8_t(60 + 150 * y / hgt), uint8_t(200 - 120 * (x + y) / (w + hgt))};
}

class picture_preview_test : public picture_manager_test {
 protected:
  // The words the page shows at (x0, y0), `scale` frame pixels each.
  std::vector<uint16_t> shown_words(int x0, int y0, int scale) const {
    std::vector<uint16_t> v;
    for (int Y = 0; Y < 90; ++Y)
      for (int X = 0; X < 240; ++X) {
        const uint32_t c = h->pixel(x0 + X * scale, y0 + Y * scale);
        v.push_back(expected_colour(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)));
      }
    return v;
  }
  static std::vector<uint16_t> words_of(const std::vector<uint8_t>& data) {
    std::vector<uint16_t> v;
    for (size_t at = 4; at + 1 < data.size(); at += 2) v.push_back(uint16_t(data[at] | data[at + 1] << 8));
    return v;
  }
  // What the media layer stores for the file with a framing, on its own.
  std::vector<uint16_t> reference(const std::string& win_path, uint8_t framing) {
    EXPECT_EQ(picture_import_file(win_path.c_str(), "Reference~", framing), picture_stored);
    std::vector<uint16_t> v = words_of(stored_data("Reference~"));
    fs_delete(fs_find("Reference~"));
    fs_run();
    return v;
  }
};

// A picture of another size is shown as it will be stored, in each framing,
// at its real size and enlarged; Enter stores the framing shown, Escape and
// Cancel store nothing, the Store button stores too.
TEST_F(picture_preview_test, another_size_is_previewed_in_each_framing_and_stored_as_shown) {
  const std::string png = "C:\\Pictures\\Yard.png";
  convert_bmp(host(png), 1200, 900, [](int x, int y) { return photo(x, y, 1200, 900); }, "PNG:");
  const std::vector<uint16_t> fill = reference(png, picture_fill), fit = reference(png, picture_fit),
                              stretch = reference(png, picture_stretch);
  ASSERT_NE(fill, fit);
  ASSERT_NE(fill, stretch);
  enter(page_pictures);
  const int files = stored_files();
  h->clear_texts();
  choose("C:\\Pictures", "Yard.png");
  ASSERT_EQ(h->page(), page_pictures) << message();
  ASSERT_EQ(picture_previewing, 1);
  EXPECT_EQ(stored_files(), files);
  EXPECT_TRUE(drawn("Preview: Yard~"));
  EXPECT_TRUE(drawn("From 1200 x 900 pixels"));
  EXPECT_TRUE(drawn("Enter: Store      Escape: Cancel"));

  struct row {
    uint8_t framing;
    const std::vector<uint16_t>& words;
    const char* text;
  } rows[] = {{picture_fit, fit, "Fit: the whole picture inside the frame, the rest black"},
              {picture_stretch, stretch, "Stretch: the whole picture pulled to the frame's shape"},
              {picture_fill, fill, "Fill: covers the whole frame, the overhang is cut off evenly"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    h->clear_texts();
    click_on(picture_buttons[7 + r.framing]);
    EXPECT_EQ(picture_framing, r.framing);
    EXPECT_TRUE(drawn(r.text));
    EXPECT_EQ(shown_words(picture_stored_view_x, picture_stored_view_y, 1), r.words);
    EXPECT_EQ(shown_words(picture_enlarged_x, picture_enlarged_y, 2), r.words);
    EXPECT_EQ(shown_words(picture_enlarged_x + 1, picture_enlarged_y + 1, 2), r.words);
  }
  // Escape: nothing stored, the list is back.
  h->key(27);
  h->tick();
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(stored_files(), files);
  EXPECT_EQ(fs_find("Yard~"), -1);

  // Enter stores the framing shown: Stretch.
  choose("C:\\Pictures", "Yard.png");
  ASSERT_EQ(picture_previewing, 1);
  EXPECT_EQ(picture_framing, picture_fill);  // each preview starts with Fill
  click_on(picture_buttons[9]);
  h->key(13);
  h->tick();
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(h->page(), page_pictures);
  EXPECT_EQ(words_of(stored_data("Yard~")), stretch);
  EXPECT_EQ(listed(), std::vector<std::string>{"Yard~"});

  // Cancel and Store with the mouse, on a JPEG of its own.
  const std::string jpg = "C:\\Pictures\\Signal box.jpg";
  convert_bmp(host(jpg), 300, 300, [](int x, int y) { return photo(x, y, 300, 300); }, "JPG:");
  choose("C:\\Pictures", "Signal box.jpg");
  ASSERT_EQ(picture_previewing, 1);
  click_on(picture_buttons[11]);  // Cancel
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(fs_find("Signal box~"), -1);
  choose("C:\\Pictures", "Signal box.jpg");
  click_on(picture_buttons[8]);   // Fit
  click_on(picture_buttons[10]);  // Store
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(words_of(stored_data("Signal box~")), reference(jpg, picture_fit));
  EXPECT_EQ(stored_files(), files + 2);
}

// A picture of exactly 480 x 180 needs no framing: it is stored at once,
// whatever its kind, and a 24-bit BMP by the path it always took.
TEST_F(picture_preview_test, an_exact_picture_is_stored_at_once) {
  convert_bmp(host("C:\\Pictures\\Platform.png"), 480, 180, scene, "PNG:");
  convert_bmp(host("C:\\Pictures\\Platform.bmp"), 480, 180, scene);
  enter(page_pictures);
  choose("C:\\Pictures", "Platform.png");
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(h->page(), page_pictures) << message();
  const std::vector<uint8_t> png = stored_data("Platform~");
  ASSERT_EQ(png.size(), 43204u);
  click_on(picture_rows[0].delete_button);
  h->tick();
  answer_question(true);
  ASSERT_EQ(fs_find("Platform~"), -1);
  choose("C:\\Pictures", "Platform.bmp");
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(stored_data("Platform~"), png);
  int wrong = 0;
  for (int Y = 0; Y < 90; ++Y)
    for (int X = 0; X < 240; ++X) {
      const size_t at = 4 + 2 * (size_t(Y) * 240 + size_t(X));
      if (uint16_t(png[at] | png[at + 1] << 8) != expected_pixel(scene, X, Y)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// Several pictures dropped at once are all stored by Fill, with no preview,
// and one message says how many and which were refused and why; a single
// dropped picture is previewed like a chosen one.
TEST_F(picture_preview_test, dropped_pictures_are_all_stored_and_refusals_named) {
  auto make = [&](const char* file, int w, int hgt, const char* format) {
    convert_bmp(host(std::string("C:\\Drop\\") + file), w, hgt, [&](int x, int y) { return photo(x, y, w, hgt); },
                format);
    return std::string("C:\\Drop\\") + file;
  };
  const std::string a = make("Engine shed.jpg", 1600, 900, "JPG:");
  const std::string b = make("Turntable.gif", 300, 300, "GIF:");
  const std::string c = make("Crane.BMP", 480, 180, "-type TrueColor BMP3:");
  const std::string d = make("Crane.png", 640, 240, "PNG:");  // the same name as Crane.BMP
  write_bytes(host("C:\\Drop\\Broken.png"), std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
  write_bytes(host("C:\\Drop\\notes.txt"), std::vector<uint8_t>(10, 'n'));
  const std::vector<uint16_t> want_a = reference(a, picture_fill), want_b = reference(b, picture_fill);
  enter(page_main);
  const int files = stored_files();
  h->drop({a, b, c, "C:\\Drop\\Broken.png", "C:\\Drop\\notes.txt", d, ""});
  h->tick();
  ASSERT_EQ(h->page(), page_information);
  EXPECT_EQ(message(), "Stored 3 of 7 files. Refused: Broken.png (damaged), notes.txt (not a picture) and 2 more.");
  EXPECT_TRUE(message_fits());
  EXPECT_EQ(stored_files(), files + 3);
  EXPECT_EQ(words_of(stored_data("Engine shed~")), want_a);
  EXPECT_EQ(words_of(stored_data("Turntable~")), want_b);
  EXPECT_EQ(stored_data("Crane~").size(), 43204u);
  dismiss();
  EXPECT_EQ(h->page(), page_pictures);
  EXPECT_EQ(picture_previewing, 0);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Engine shed~", "Turntable~", "Crane~"}));

  // All of them again: every name is taken now.
  h->drop({a, b});
  h->tick();
  EXPECT_EQ(message(), "Stored 0 of 2 files. Refused: Engine shed.jpg (name in use), Turntable.gif (name in use).");
  EXPECT_TRUE(message_fits());
  dismiss();

  // One picture alone is previewed.
  const std::string e = make("Water tower.jpg", 200, 600, "JPG:");
  h->drop({e});
  h->tick(2);
  EXPECT_EQ(h->page(), page_pictures);
  EXPECT_EQ(picture_previewing, 1);
  EXPECT_STREQ(picture_preview_name, "Water tower~");
  h->key(13);
  h->tick();
  EXPECT_EQ(words_of(stored_data("Water tower~")), reference(e, picture_fill));

  // A recording first: the Sound Manager takes it alone, as before.
  h->drop({"C:\\Drop\\Horn.wav", a, b});
  h->tick();
  EXPECT_EQ(message(), "3 files were dropped: only the first, Horn.wav, was taken.");
}

// The message after a drop names as many refusals as the Information page
// shows whole, and counts the rest.
TEST(drop_summary, names_what_fits_and_counts_the_rest) {
  const char* names[] = {"A.png", "Very long name of a pi...", "C.jpg", "D.gif", "E.tga", "F.bmp"};
  const char* reasons[] = {"damaged", "too large", "not a picture", "name in use", "damaged", "storage full"};
  struct row {
    uint32_t stored, dropped, refused;
    const char* text;
  } rows[] = {
      {4, 4, 0, "Stored all 4 pictures."},
      {3, 4, 1, "Stored 3 of 4 files. Refused: A.png (damaged)."},
      {0, 2, 2, "Stored 0 of 2 files. Refused: A.png (damaged), Very long name of a pi... (too large)."},
      {1, 7, 6, "Stored 1 of 7 files. Refused: A.png (damaged), Very long name of a pi... (too large) and 4 more."},
  };
  for (const row& r : rows) {
    char out[info_message_size];
    drop_summary(r.stored, r.dropped, names, reasons, r.refused, out, sizeof out);
    EXPECT_STREQ(out, r.text);
    info_show(out);
    const int lines = info_break_lines();
    std::string joined;
    for (int l = 0; l < lines; ++l) joined += info_lines[l];
    EXPECT_EQ(joined, out);
  }
}

// The preview of ImageMagick's own sample picture (640 x 480) in each
// framing, written for a person to look at (build folder, screenshots/).
TEST_F(picture_preview_test, the_preview_in_each_framing_is_written_for_review) {
  std::filesystem::create_directories(host("C:\\Pictures"));
  run("convert logo: -quality 90 " + quoted(host("C:\\Pictures\\Wizard.jpg")));
  enter(page_pictures);
  choose("C:\\Pictures", "Wizard.jpg");
  ASSERT_EQ(picture_previewing, 1);
  const char* shots[picture_framing_count] = {"picture_preview_fill", "picture_preview_fit", "picture_preview_stretch"};
  for (uint8_t f : {picture_fill, picture_fit, picture_stretch}) {
    click_on(picture_buttons[7 + f]);
    EXPECT_FALSE(h->screenshot(shots[f]).empty());
  }
}

}  // namespace
