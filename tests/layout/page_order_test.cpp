// The shipped layout pack as the pages' own code draws it. Each page is
// brought to a typical state on the headless harness with the draw log on;
// the log's calls, replayed, tell for every pixel which call set it last, so
// the checks can tell:
// - a button is still visible at the end: where its picture lies, the frame
//   shows its own picture or what was drawn on it afterwards (a caption, a
//   value, samples), not something else drawn later across it;
// - a button the user can press lies inside the frame, and its picture is
//   no larger than the place it can be pressed;
// - a text keeps all of its ink, in its colour, on a background of another
//   colour, unless the page drew it again or blanked it on purpose;
// - marks that change (message lines, strips, sample bars, a path) are
//   wiped by what the page redraws: the part of the frame a redraw changed
//   is what a fresh drawing of the page shows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/pages.h"
#include "pages/information.h"
#include "pages/light_effect_manager.h"
#include "pages/main_page.h"
#include "pages/page_fixture.h"
#include "pages/select_button.h"
#include "pages/select_file.h"
#include "pages/select_text.h"
#include "pages/sound_manager.h"
#include "media/light_effect.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/look.h"

namespace {

using look::box;

box inside_frame(box b) {
  const int right = std::min(b.right(), frame_width), bottom = std::min(b.bottom(), frame_height);
  b.x = std::max(b.x, 0);
  b.y = std::max(b.y, 0);
  b.w = std::max(right - b.x, 0);
  b.h = std::max(bottom - b.y, 0);
  return b;
}

bool within(const box& inner, const box& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

uint32_t rgb(uint16_t word) {
  uint8_t c[3];
  gfx_expand(word, c);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

uint16_t word_at(uint32_t address) { return uint16_t(storage_read(address) | storage_read(address + 1) << 8); }

// What the log says the page drew, replayed: for every pixel the call that
// set it last (-1: none since the log was switched on).
class drawing {
 public:
  drawing() : calls_(gfx_draw_log), ink_(gfx_draw_log.size()), owner_(size_t(frame_width) * frame_height, -1) {
    // Texts are drawn again on a blank frame to find their ink: the page's
    // frame and logs are kept aside meanwhile.
    std::vector<uint8_t> frame(sizeof frame_pixels);
    std::memcpy(frame.data(), frame_pixels, sizeof frame_pixels);
    const bool dirty = frame_dirty;
    const gfx_rect rect = dirty_rect;
    const uint16_t colour = draw_colour;
    const bool texts = gfx_text_log_on, draws = gfx_draw_log_on;
    gfx_text_log_on = gfx_draw_log_on = false;
    for (int i = 0; i < int(calls_.size()); ++i) {
      if (calls_[size_t(i)].kind == gfx_call::text) ink_[size_t(i)] = text_ink(calls_[size_t(i)]);
      for (const auto& [x, y] : pixels_of(i)) owner_[size_t(y) * frame_width + size_t(x)] = i;
    }
    std::memcpy(frame_pixels, frame.data(), sizeof frame_pixels);
    frame_dirty = dirty;
    dirty_rect = rect;
    draw_colour = colour;
    gfx_text_log_on = texts;
    gfx_draw_log_on = draws;
  }

  int size() const { return int(calls_.size()); }
  const gfx_draw_record& call(int i) const { return calls_[size_t(i)]; }
  int owner(int x, int y) const { return owner_[size_t(y) * frame_width + size_t(x)]; }

  // The rectangle a call covers (a picture: its whole picture).
  box area(int i) const {
    const gfx_draw_record& c = call(i);
    switch (c.kind) {
      case gfx_call::pixel: return {c.x, c.y, 1, 1};
      case gfx_call::text: return {c.x, c.y, gfx_text_width(c.font, c.text.c_str()), gfx_font_height(c.font)};
      case gfx_call::picture: return {c.x, c.y, word_at(c.address), word_at(c.address + 2)};
      default: return {c.x, c.y, c.width, c.height};
    }
  }

  // The frame pixels a call set (a fade sets none of its own: what it
  // pales stays what it was).
  std::vector<std::pair<int, int>> pixels_of(int i) const {
    const gfx_draw_record& c = call(i);
    std::vector<std::pair<int, int>> out;
    auto add = [&](int x, int y) {
      if (x >= 0 && y >= 0 && x < frame_width && y < frame_height) out.push_back({x, y});
    };
    switch (c.kind) {
      case gfx_call::fade: break;
      case gfx_call::text: return ink_[size_t(i)];
      case gfx_call::picture: {
        const int w = word_at(c.address), h = word_at(c.address + 2);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const uint32_t at = 4 + 2 * (uint32_t(y) * uint32_t(w) + uint32_t(x));
            if (at + 2 > c.length) return out;
            if (c.clear_corners && word_at(c.address + at) == picture_clear_colour) continue;
            add(c.x + x, c.y + y);
          }
        break;
      }
      default: {
        const box a = area(i);
        for (int y = a.y; y < a.bottom(); ++y)
          for (int x = a.x; x < a.right(); ++x) add(x, y);
      }
    }
    return out;
  }

  std::string describe(int i) const {
    if (i < 0) return "what was there before";
    const gfx_draw_record& c = call(i);
    const box a = area(i);
    const char* const kinds[] = {"pixel", "fill", "fade", "clear", "text", "picture"};
    std::string d = std::string(kinds[int(c.kind)]) + " #" + std::to_string(i) + " at " + look::str(a);
    if (c.kind == gfx_call::text) d += " \"" + c.text + "\"";
    return d;
  }

 private:
  // A text's ink: drawn alone on a blank frame (the caller keeps the
  // page's frame aside).
  std::vector<std::pair<int, int>> text_ink(const gfx_draw_record& c) const {
    std::memset(frame_pixels, 0xFF, sizeof frame_pixels);
    draw_colour = 0;
    gfx_text(c.font, uint16_t(c.x), uint16_t(c.y), c.text.c_str(), 0, 0);
    std::vector<std::pair<int, int>> out;
    const box a = inside_frame({c.x, c.y, gfx_text_width(c.font, c.text.c_str()), gfx_font_height(c.font)});
    for (int y = a.y; y < a.bottom(); ++y)
      for (int x = a.x; x < a.right(); ++x)
        if (gfx_rgb_at(x, y) != 0xFFFFFF) out.push_back({x, y});
    return out;
  }

  std::vector<gfx_draw_record> calls_;
  std::vector<std::vector<std::pair<int, int>>> ink_;
  std::vector<int> owner_;
};

// The last picture the page drew at a button record's place; -1 when none
// is there at the end (never drawn, or blanked since).
int drawn_button(const drawing& d, const button_rec& b) {
  int found = -1;
  for (int i = 0; i < d.size(); ++i) {
    const gfx_draw_record& c = d.call(i);
    if (c.kind == gfx_call::picture && c.x == b.x && c.y == b.y) found = i;
  }
  if (found < 0) return -1;
  for (int j = found + 1; j < d.size(); ++j) {
    const gfx_call k = d.call(j).kind;
    if ((k == gfx_call::fill || k == gfx_call::clear) && within(inside_frame(d.area(found)), d.area(j))) return -1;
  }
  return found;
}

// Every button the frame still shows (the last picture drawn at each place,
// not blanked since) shows its own pixels, or those of things drawn on it
// afterwards inside its place; nothing drawn later reaches across it.
void expect_buttons_visible(const drawing& d) {
  for (int i = 0; i < d.size(); ++i) {
    const gfx_draw_record& c = d.call(i);
    if (c.kind != gfx_call::picture || !c.clear_corners) continue;
    button_rec b;
    b.x = uint16_t(c.x);
    b.y = uint16_t(c.y);
    if (drawn_button(d, b) != i) continue;
    const box place = d.area(i);
    int hidden = 0, by = -1, first_x = 0, first_y = 0;
    for (const auto& [x, y] : d.pixels_of(i)) {
      const int o = d.owner(x, y);
      if (o == i || (o > i && d.call(o).kind != gfx_call::clear && within(d.area(o), place))) continue;
      if (hidden++ == 0) {
        by = o;
        first_x = x;
        first_y = y;
      }
    }
    EXPECT_EQ(hidden, 0) << "the button " << d.describe(i) << " is covered in " << hidden << " pixels, first at "
                         << first_x << "," << first_y << " by " << d.describe(by);
  }
}

// Layout button n of a page the user can press: drawn, inside the frame,
// its picture no larger than its record unless the page lays more on it
// (`overhang`).
void expect_pressable(const drawing& d, const char* layout, int n, bool overhang) {
  const button_rec b = look::layout_record(layout, n);
  const std::string where = std::string(layout) + " button " + std::to_string(n);
  const int i = drawn_button(d, b);
  ASSERT_GE(i, 0) << where << " can be pressed but is not shown";
  const box hit = look::of(b), picture = d.area(i);
  EXPECT_TRUE(within(hit, {0, 0, frame_width, frame_height})) << where << " can be pressed outside the frame";
  EXPECT_TRUE(within(picture, {0, 0, frame_width, frame_height}))
      << where << ": its " << look::str(picture) << " picture runs off the frame";
  if (!overhang) {
    EXPECT_TRUE(picture.w <= hit.w && picture.h <= hit.h)
        << where << ": a " << look::str(picture) << " picture in a " << look::str(hit)
        << " record (part of what the user sees cannot be pressed)";
  }
}

// Whether picture k was still there when call i was made: not blanked by a
// fill between them.
bool still_shown(const drawing& d, int k, int i) {
  for (int j = k + 1; j < i; ++j) {
    const gfx_call kind = d.call(j).kind;
    if ((kind == gfx_call::fill || kind == gfx_call::clear) && within(inside_frame(d.area(k)), d.area(j)))
      return false;
  }
  return true;
}

// Every text the frame still shows keeps its ink: a text drawn again at its
// place (same font and line), blanked whole by a later fill, or taken along
// by the panel it was drawn on drawn again over it is no longer shown and
// not checked. Each ink pixel of the others still has the text's colour
// (paled by a later fade at most), and around the ink few other pixels
// have that colour (a text on a background of its own colour cannot be
// read).
void expect_texts_readable(const drawing& d) {
  for (int i = 0; i < d.size(); ++i) {
    const gfx_draw_record& c = d.call(i);
    if (c.kind != gfx_call::text || c.text.empty()) continue;
    const box a = d.area(i);
    bool gone = false;
    for (int j = i + 1; j < d.size() && !gone; ++j) {
      const gfx_draw_record& later = d.call(j);
      if (later.kind == gfx_call::text) gone = later.font == c.font && later.y == c.y && look::overlap(d.area(j), a);
      if (later.kind == gfx_call::fill || later.kind == gfx_call::clear) gone = within(inside_frame(a), d.area(j));
      // A panel the text was drawn on, drawn again, takes it along.
      if (later.kind == gfx_call::picture && within(inside_frame(a), d.area(j)))
        for (int k = 0; k < i && !gone; ++k)
          gone = d.call(k).kind == gfx_call::picture && d.call(k).x == later.x && d.call(k).y == later.y &&
                 still_shown(d, k, i);
    }
    if (gone) continue;
    const std::vector<std::pair<int, int>> ink = d.pixels_of(i);
    int lost = 0, by = -1, first_x = 0, first_y = 0;
    for (const auto& [x, y] : ink) {
      const int o = d.owner(x, y);
      if (gfx_rgb_at(x, y) == rgb(c.colour)) continue;
      bool faded = false;
      for (int j = i + 1; j < d.size() && !faded; ++j)
        faded = d.call(j).kind == gfx_call::fade && within({x, y, 1, 1}, d.area(j));
      if (o == i && faded) continue;
      if (lost++ == 0) {
        by = o;
        first_x = x;
        first_y = y;
      }
    }
    EXPECT_EQ(lost, 0) << d.describe(i) << " loses " << lost << " of its " << ink.size() << " ink pixels, first at "
                       << first_x << "," << first_y << " to " << d.describe(by);
    const box shown = inside_frame(a);
    int same = 0;
    for (int y = shown.y; y < shown.bottom(); ++y)
      for (int x = shown.x; x < shown.right(); ++x)
        if (gfx_rgb_at(x, y) == rgb(c.colour)) ++same;
    const int n = int(ink.size());
    EXPECT_LE(same, n + n / 10 + 4) << d.describe(i) << " cannot be read: its background has the text's own colour";
  }
}

// ---- The pages, brought to their states by the harness. ----

class page_order : public page_test {
 protected:
  void TearDown() override {
    gfx_draw_log_on = false;
    gfx_draw_log.clear();
    page_test::TearDown();
  }

  // The page entered afresh with the draw log on: the log holds its whole
  // drawing from the full draw on.
  void show(uint32_t page) {
    h->tick();
    gfx_draw_log.clear();
    gfx_draw_log_on = true;
    current_page = page;
    drawn_page = 0;
    h->tick();
    ASSERT_EQ(h->page(), page);
  }

  // The frame as drawn now against a fresh drawing of the same page (as
  // entering it draws it, after `again` has asked for it as its caller
  // did): within `area`, what the page's own redraws left must be what a
  // full drawing shows.
  void expect_like_a_fresh_drawing(const box& area, const std::string& what,
                                   const std::function<void()>& again = [] {}) {
    const std::vector<uint32_t> now = look::grab(area);
    again();
    drawn_page = 0;
    h->tick(2);  // the full drawing, then the page's first tick
    const std::vector<uint32_t> fresh = look::grab(area);
    int left = 0;
    for (size_t k = 0; k < now.size(); ++k)
      if (now[k] != fresh[k]) ++left;
    EXPECT_EQ(left, 0) << what << " stays on the screen (" << left << " pixels unlike a fresh drawing in "
                       << look::str(area) << ")";
  }

  // The page drawn in full again with a fresh log (as re-entering it draws
  // it).
  void redraw() {
    gfx_draw_log.clear();
    gfx_draw_log_on = true;
    drawn_page = 0;
    h->tick();
  }

  void check(const char* layout, const std::vector<int>& pressable, const std::vector<int>& overhang = {}) {
    const drawing d;
    ASSERT_GT(d.size(), 0) << "nothing was drawn";
    expect_buttons_visible(d);
    expect_texts_readable(d);
    for (int n : pressable)
      expect_pressable(d, layout, n, std::find(overhang.begin(), overhang.end(), n) != overhang.end());
  }

  void store(const std::string& name, const char* category, const char* version, uint32_t length) {
    const std::vector<uint8_t> data(length, 0x11);
    ASSERT_EQ(fs_write_file(name.c_str(), "", category, version, data.data(), length), fs_ok);
  }
};

TEST_F(page_order, MainPageWithTheSecondScreenOfAStoreListAndEightSelected) {
  for (int i = 0; i < 30; ++i) store("Steam Whistle Long Blast " + std::to_string(i) + "~", "Picture", "1.00", 8);
  show(page_main);
  click_on(*main_buttons[main_store_pictures]);
  for (int r = 0; r < 8; ++r) click_on(main_list_rows[r].button);
  click_on(*main_buttons[main_list_down]);
  h->tick(2);
  ASSERT_EQ(list_scroll, 1);
  check(main_layout_name, {main_exit_button, main_setup_button, 9, 10, 11, 12, 13, 14, 15, 16, 17, main_list_down,
                           main_list_up, main_manage_button});
}

TEST_F(page_order, InformationPageWithAMessageOfThreeLines) {
  info_show("Please plug in the jumpy gauge lead, plug in the jumpy USB cable, then the gauge gets ready quickly");
  info_return_page = page_main;
  show(page_information);
  h->tick();
  ASSERT_NE(info_lines[2][0], 0) << "the message takes three lines";
  check("QA PageInformation", {3});
}

TEST_F(page_order, InformationPageWithAOneLineQuestionAfterAThreeLineMessage) {
  info_show("Please plug in the jumpy gauge lead, plug in the jumpy USB cable, then the gauge gets ready quickly");
  info_add_yes();
  info_add_no();
  info_return_page = page_main;
  show(page_information);
  h->tick();
  // A new message on the page: its tick draws the lines anew.
  const auto ask = [] {
    info_show("Save the project now?");
    info_add_yes();
    info_add_no();
  };
  ask();
  h->tick();
  ASSERT_EQ(info_lines[1][0], 0);
  check("QA PageInformation", {2, 4});
  expect_like_a_fresh_drawing({0, 200, 800, 3 * 18 + 1}, "an older message's line", ask);
}

TEST_F(page_order, SelectTextWithSeventeenRows) {
  for (int i = 0; i < select_item_count; ++i) select_text_add(i, "Level Crossing");
  std::strcpy(select_title, "Choose a Module");
  select_return_page = page_main;
  show(page_select_text);
  check("QA PageSelectText", {3});
}

TEST_F(page_order, SelectButtonWithEveryPicture) {
  button_pick_return_page = page_main;
  show(page_select_button);
  ASSERT_GE(button_pick_count, 48);
  check("QA PageSelectButton", {1});
}

// The light editor's buttons 6 (the name) and 11 (the first drawing area)
// lay the strip bands behind the samples: their pictures are larger than
// the places they are pressed.
const std::vector<int> light_pressable = {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

class light_page_order : public page_order {
 protected:
  // Forty effects, the list on its second page (full, with pages before
  // and after it), two channels of full bars over all 400 samples, a range
  // marked over most of them.
  void SetUp() override {
    page_order::SetUp();
    for (int i = 0; i < 40; ++i) store("Sunrise Over The Yard " + std::to_string(i) + "~", "Light Effect", "2.00", 40);
    show(page_light_effects);
    click_on(look::layout_record("QA LightEffectManager", 3));  // the list's next page
    ASSERT_EQ(light_list_page, 1);
    light_channels = 2;
    light_start = 330;
    light_looping = 69;
    light_stop = 1;
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < light_sample_count; ++k) light_samples[c][k] = 100;
    light_index = 5;
    light_end = 395;
    redraw();
    ASSERT_TRUE(light_rows[0].used);
  }
};

TEST_F(light_page_order, TwoChannelsWithFullMarks) {
  std::vector<int> pressable = light_pressable;
  pressable.push_back(14);
  check("QA LightEffectManager", pressable, {6, 11});
}

TEST_F(light_page_order, OneChannelAfterTwoWipesTheSecondChannelsMarks) {
  click_on(look::layout_record("QA LightEffectManager", 10));  // channels: back to one
  h->tick();
  ASSERT_EQ(light_channels, 1);
  check("QA LightEffectManager", light_pressable, {6, 11});
  const button_rec area1 = look::layout_record("QA LightEffectManager", 14);
  expect_like_a_fresh_drawing(look::of(area1), "the second channel's samples and strips");
}

TEST_F(light_page_order, ShorterSectionsWipeTheOldBarsAndStrips) {
  // Fewer samples in all: the bars and strips beyond the new total go.
  light_samples[0][0] = 50;
  click_on(look::layout_record("QA LightEffectManager", 7));  // Start
  h->tick();
  ASSERT_EQ(h->page(), page_numeric);
  type("20\r");
  h->tick(2);
  ASSERT_EQ(light_start, 20);
  check("QA LightEffectManager", light_pressable, {6, 11});
  expect_like_a_fresh_drawing({392, 136, 400, 300}, "samples, section and range strips beyond the new total");
}

// A WAV file of a few samples, written as the program reads one.
void write_wav(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const uint8_t wav[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                         1,   0,   1,   0,   0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                         'd', 'a', 't', 'a', 8, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav), sizeof wav);
}

TEST_F(page_order, SoundManagerWithAFullListAndThreeSourceFiles) {
  for (int i = 0; i < 20; ++i) store("Crossing Bell Long " + std::to_string(i) + "~", "Sound", "2.00", 40);
  for (const char* part : {"bell_start", "bell_loop", "bell_stop"})
    write_wav(h->host((std::string("c:\\Sounds\\") + part + ".wav").c_str()));
  show(page_sounds);
  click_on(look::layout_record("QA SoundManager", 6));  // Start/Looping/Stop
  for (const char* part : {"bell_start", "bell_loop", "bell_stop"}) {
    h->drop(std::string("c:\\Sounds\\") + part + ".wav");
    h->tick(2);
  }
  ASSERT_STREQ(sound_sources[2].base_name, "bell_stop");
  ASSERT_TRUE(sound_rows[16].used);
  check("QA SoundManager", {1, 3, 5, 6, 7, 8, 9});
}

TEST_F(page_order, SelectFileFromALongPathBackToTheDrive) {
  // Folders as deep as the page keeps paths (127 characters).
  std::string win = "C:";
  std::vector<std::string> parts;
  while (win.size() < 100) {
    parts.push_back("Recordings of the layout " + std::to_string(parts.size()));
    win += "\\" + parts.back();
  }
  std::filesystem::create_directories(h->host(win.c_str()));
  write_wav(h->host((win + "\\horn_long_blast.wav").c_str()));
  std::strcpy(select_file_filter, ".wav");
  select_file_return_page = page_main;
  show(page_select_file);
  for (int i = 0; i < 20 && std::string(select_file_path) != "C:\\"; ++i) click_on(select_file_buttons[5]);
  ASSERT_STREQ(select_file_path, "C:\\");
  for (const std::string& part : parts) {
    bool found = false;
    for (int k = 0; k < select_file_row_count && !found; ++k) {
      const select_file_row& row = select_file.folder_rows[k];
      if (row.active && part == row.name) {
        h->click(row.x + row.width / 2, row.y + row.height / 2);
        found = true;
      }
    }
    ASSERT_TRUE(found) << part;
  }
  ASSERT_EQ(select_file.file_count, 1u);
  check("QA SelectFile", {3, 5});
  // Up to the drive: the long path goes from the path line.
  gfx_draw_log.clear();
  for (int i = 0; i < 20 && std::string(select_file_path) != "C:\\"; ++i) click_on(select_file_buttons[5]);
  ASSERT_STREQ(select_file_path, "C:\\");
  field_rec path_field;
  layout_use("QA SelectFile");
  ASSERT_EQ(layout_field(&path_field, 6), 1);
  expect_like_a_fresh_drawing({path_field.x, path_field.y, frame_width - path_field.x, gfx_font_height(path_field.font)},
                              "the older, longer path");
}

}  // namespace
