// The shipped layout pack against what each page loads, and the widgets'
// drawing, pools, hit test and bounds on damaged layout files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/input.h"
#include "base/le.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/build_paths.h"

namespace {

void fresh_store() {
  storage_reset();
  storage_format();
  gfx_reset();
  widget_reset();
  input_reset();
}

// Writes a whole store file (header included) as the resource importer does.
void put_raw_file(const std::vector<uint8_t>& bytes) {
  fs_run();
  ASSERT_EQ(fs_create(uint32_t(bytes.size())), fs_ok);
  fs_run();
  for (size_t at = 0; at < bytes.size(); at += 256) {
    uint32_t n = uint32_t(std::min<size_t>(256, bytes.size() - at));
    ASSERT_EQ(fs_append(&bytes[at], n), fs_ok);
    fs_run();
  }
  fs_run();
}

std::vector<uint8_t> read_host_file(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

const char* const pack[] = {
    "QA MainPage",        "QA NewProject",       "QA EditPage",
    "QA EditProgram",     "QA PageKeyboardAlphaNumeric",
    "QA PageInformation", "QA PageSelectText",   "QA PageSelectButton",
    "QA PageKeyboardNumeric", "QA PageSetup",    "QA ProjectManager",
    "QA LightEffectManager", "QA PictureManager", "QA SoundManager",
    "QA SelectFile",      "QA Common",           "QA Buttons",
};

void import_pack() {
  for (const char* name : pack) {
    auto bytes = read_host_file(std::string(qa_resource_dir) + "/" + name + ".rsc");
    ASSERT_FALSE(bytes.empty()) << name << ".rsc was not built";
    put_raw_file(bytes);
    ASSERT_GE(fs_find(name), 0) << name;
  }
}

// The record count the compiler writes in front of a table (offset 4 or 8).
int table_count(const char* file, uint32_t slot) {
  int16_t i = fs_find(file);
  uint32_t d = fs_data_offset(i);
  uint8_t b[4];
  fs_read(i, d + slot, b, 4);
  uint8_t c[2];
  fs_read(i, d + le32(b), c, 2);
  return le16(c);
}

struct switched {
  int button;
  std::vector<int> pictures;  // every picture the page shows on it
};

struct page_row {
  const char* file;
  int buttons, fields;          // records 0 .. n - 1 the page loads
  std::vector<switched> states;  // buttons whose picture the page changes
  std::vector<int> own;          // pictures of the page's file its own widgets use
  std::vector<int> common;       // pictures of "QA Common" its own widgets use
};

const std::vector<page_row>& pages() {
  static const std::vector<page_row> rows = {
      {"QA MainPage", 26, 4,
       {{7, {17, 19}}, {9, {6, 7}}, {10, {6, 7}}, {11, {12, 13}}, {12, {12, 13}},
        {13, {2, 3}}, {14, {2, 3}}, {15, {8, 9}}, {16, {10, 11}}, {17, {10, 11}},
        {21, {20, 21}}},
       {}, {32, 33, 34}},
      {"QA NewProject", 10, 4,
       {{3, {0, 1}}, {4, {2, 3}}, {5, {4, 5}}, {6, {6, 7}}, {8, {8, 9}}, {9, {10, 11}}}, {}, {}},
      {"QA EditPage", 17, 12, {}, {1, 3, 9, 10, 12, 13}, {}},
      {"QA EditProgram", 16, 11, {},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 19, 20, 23, 25, 26, 27, 28, 29, 33}, {}},
      {"QA PageKeyboardAlphaNumeric", 9, 2, {{4, {4, 5, 6, 7}}, {5, {0, 1}}}, {2}, {}},
      {"QA PageInformation", 5, 4, {}, {}, {}},
      {"QA PageSelectText", 4, 1, {}, {}, {}},
      {"QA PageSelectButton", 2, 1, {}, {}, {}},
      {"QA PageKeyboardNumeric", 17, 7, {}, {}, {}},
      {"QA PageSetup", 4, 5, {{2, {2, 3}}, {3, {0, 1}}}, {}, {}},
      {"QA ProjectManager", 6, 3, {}, {}, {30, 31}},
      {"QA LightEffectManager", 26, 10, {{10, {6, 8}}}, {}, {30, 31}},
      {"QA PictureManager", 12, 14, {{7, {2, 3}}, {8, {4, 5}}, {9, {6, 7}}}, {1, 8, 9, 10}, {30, 35}},
      {"QA SoundManager", 9, 9, {{5, {5, 6}}, {6, {3, 4}}}, {9}, {30}},
      {"QA SelectFile", 10, 7, {}, {}, {}},
  };
  return rows;
}

int draw(uint8_t source, int picture) {
  button_rec b;
  b.source = source;
  b.picture = uint16_t(picture);
  return widget_draw_button(&b);
}

TEST(LayoutPack, EveryPageFindsItsRecordsAndPictures) {
  fresh_store();
  import_pack();
  for (const auto& row : pages()) {
    SCOPED_TRACE(row.file);
    EXPECT_GE(table_count(row.file, 4), row.buttons);
    EXPECT_GE(table_count(row.file, 8), row.fields);
    widget_reset();
    layout_use(row.file);
    layout_load_page(row.buttons, row.fields);
    EXPECT_EQ(button_last_used, row.buttons - 1);
    EXPECT_EQ(field_last_used, row.fields - 1);
    for (int n = 0; n < row.buttons; ++n) {
      EXPECT_GT(button_pool[n].width, 0) << "button " << n;
      EXPECT_LE(button_pool[n].source, 2) << "button " << n;
      EXPECT_EQ(widget_draw_button(&button_pool[n]), 1) << "button " << n;
    }
    for (int n = 0; n < row.fields; ++n) EXPECT_LE(field_pool[n].font, 2) << "field " << n;
    for (const auto& s : row.states) {
      // Switched pictures come from the page's own file.
      EXPECT_EQ(button_pool[s.button].source, 0) << "button " << s.button;
      for (int p : s.pictures) {
        button_rec b = button_pool[s.button];
        b.picture = uint16_t(p);
        EXPECT_EQ(widget_draw_button(&b), 1) << "button " << s.button << " picture " << p;
      }
    }
    for (int p : row.own) EXPECT_EQ(draw(0, p), 1) << "page picture " << p;
    for (int p : row.common) EXPECT_EQ(draw(1, p), 1) << "common picture " << p;
  }
}

TEST(LayoutPack, SharedPictureFiles) {
  fresh_store();
  import_pack();
  EXPECT_GE(layout_picture_count("QA Common"), 36);
  layout_use("QA MainPage");
  for (int p = 0; p <= 35; ++p) EXPECT_EQ(draw(1, p), 1) << p;
  // The Select Button page counts the controller-screen pictures by drawing
  // them until one fails: at least 48, each 60 x 40, and no more than 78.
  int count = layout_picture_count("QA Buttons");
  EXPECT_GE(count, 48);
  EXPECT_LE(count, 78);
  int16_t i = fs_find("QA Buttons");
  uint32_t d = fs_data_offset(i);
  uint8_t b[4];
  fs_read(i, d, b, 4);
  uint32_t table = le32(b);
  std::vector<std::vector<uint8_t>> seen;
  for (int p = 0; p < count; ++p) {
    fs_read(i, d + table + 2 + 4 * p, b, 4);
    uint32_t at = le32(b);
    uint8_t wh[4];
    fs_read(i, d + at, wh, 4);
    EXPECT_EQ(le16(wh), 60) << p;
    EXPECT_EQ(le16(wh + 2), 40) << p;
    std::vector<uint8_t> px(60 * 40 * 2);
    fs_read(i, d + at + 4, px.data(), uint32_t(px.size()));
    for (const auto& other : seen) EXPECT_NE(other, px) << "picture " << p << " repeats";
    seen.push_back(px);
  }
  EXPECT_EQ(draw(2, count), 0);
}

// The Main page's list buttons carry an icon and a label on a face that is
// the same on its left and right side: where nothing comes near an edge, the
// outer columns of both sides mirror each other. A label that touches an
// edge breaks the mirror there.
TEST(LayoutPack, MainPageListButtonLabelsKeepClearOfTheirEdges) {
  fresh_store();
  import_pack();
  layout_use("QA MainPage");
  layout_load_page(26, 4);
  constexpr int margin = 6;
  const struct {
    int button;
    std::vector<int> pictures;
  } buttons[] = {{9, {6, 7}},  {10, {6, 7}},   {11, {12, 13}}, {12, {12, 13}}, {13, {2, 3}},
                 {14, {2, 3}}, {15, {8, 9}},   {16, {10, 11}}, {17, {10, 11}}, {20, {16}}};
  for (const auto& row : buttons)
    for (int p : row.pictures) {
      button_rec b = button_pool[row.button];
      b.x = 0;
      b.y = 0;
      b.picture = uint16_t(p);
      gfx_reset();
      ASSERT_EQ(widget_draw_button(&b), 1);
      int broken = 0, first_x = -1, first_y = -1;
      for (int y = 0; y < b.height; ++y)
        for (int k = 0; k < margin; ++k)
          if (gfx_rgb_at(k, y) != gfx_rgb_at(b.width - 1 - k, y) && broken++ == 0) {
            first_x = b.width - 1 - k;
            first_y = y;
          }
      EXPECT_EQ(broken, 0) << "button " << row.button << " picture " << p << ": something within " << margin
                           << " pixels of an edge, first at " << first_x << "," << first_y;
    }
}

// A small layout: pictures of 2 x 1 pixels in colours 1, 2, 3 ..., one button
// record and one text-field record.
std::vector<uint8_t> fixture_layout(int pictures) {
  std::vector<uint8_t> d(12, 0);
  uint32_t P = uint32_t(d.size());
  d.resize(d.size() + 2 + 4 * pictures);
  put_le16(&d[P], uint16_t(pictures));
  for (int k = 0; k < pictures; ++k) {
    put_le32(&d[P + 2 + 4 * k], uint32_t(d.size()));
    uint8_t body[8];
    put_le16(body, 2);
    put_le16(body + 2, 1);
    put_le16(body + 4, uint16_t(0x0800 * (k + 1)));
    put_le16(body + 6, uint16_t(0x0021 * (k + 1)));
    d.insert(d.end(), body, body + 8);
  }
  uint32_t Q = uint32_t(d.size());
  uint8_t brec[2 + 11] = {1, 0, 10, 0, 20, 0, 30, 0, 40, 0, 2, 5, 0};
  d.insert(d.end(), brec, brec + sizeof brec);
  uint32_t R = uint32_t(d.size());
  uint8_t frec[2 + 16] = {1, 0, 5, 0, 6, 0, 100, 0, 20, 0, 0, 0, 66, 0, 0, 0, 0xFF, 0xFF};
  d.insert(d.end(), frec, frec + sizeof frec);
  put_le32(&d[0], P);
  put_le32(&d[4], Q);
  put_le32(&d[8], R);
  return d;
}

void write_layout(const char* name, const std::vector<uint8_t>& data) {
  ASSERT_EQ(fs_write_file(name, "", "Layout", "1.00", data.data(), uint32_t(data.size())), fs_ok);
}

uint32_t expanded(uint16_t w) {
  uint8_t c[3];
  gfx_expand(w, c);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

TEST(Widgets, ButtonDrawsItsPictureFromTheSourceFile) {
  fresh_store();
  write_layout("QA Buttons", fixture_layout(6));
  write_layout("QA Test", fixture_layout(1));
  layout_use("QA Test");
  button_rec b;
  ASSERT_EQ(layout_button(&b, 0), 1);
  EXPECT_EQ(b.x, 10);
  EXPECT_EQ(b.y, 20);
  EXPECT_EQ(b.width, 30);
  EXPECT_EQ(b.height, 40);
  EXPECT_EQ(b.source, 2);
  EXPECT_EQ(b.picture, 5);
  EXPECT_EQ(widget_draw_button(&b), 1);
  EXPECT_EQ(gfx_rgb_at(10, 20), expanded(0x0800 * 6));
  EXPECT_EQ(gfx_rgb_at(11, 20), expanded(uint16_t(0x0021 * 6)));
  EXPECT_EQ(gfx_rgb_at(12, 20), 0xFFFFFFu);  // the record's width plays no part
  EXPECT_EQ(gfx_rgb_at(10, 21), 0xFFFFFFu);

  gfx_reset();
  struct {
    uint8_t source;
    uint16_t picture;
  } refused[] = {{2, 6}, {2, 600}, {3, 0}, {255, 0}, {1, 0} /* no "QA Common" */};
  for (auto r : refused) {
    b.source = r.source;
    b.picture = r.picture;
    EXPECT_EQ(widget_draw_button(&b), 0) << int(r.source) << " " << r.picture;
  }
  EXPECT_FALSE(frame_dirty);
}

// A button's clear pixels leave the frame as it is (its rounded corners show
// what lies under it), along a whole row, past the pieces in which rows are
// read; a stored picture of the user's with the same colour word is drawn
// whole.
TEST(Widgets, ClearPixelsOfAButtonShowWhatLiesUnderIt) {
  fresh_store();
  constexpr uint16_t w = 300, h = 2;
  const std::vector<int> clear = {0, 1, 255, 256, 257, 299};
  auto colour = [&](int c, int r) {
    if (r == 0 && std::find(clear.begin(), clear.end(), c) != clear.end()) return picture_clear_colour;
    return uint16_t(0x0841 * (c % 20) + 1);
  };
  std::vector<uint8_t> body(4 + size_t(w) * h * 2);
  put_le16(&body[0], w);
  put_le16(&body[2], h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) put_le16(&body[4 + (size_t(r) * w + c) * 2], colour(c, r));
  std::vector<uint8_t> d(12, 0);
  d.resize(d.size() + 2 + 4);
  put_le16(&d[12], 1);
  put_le32(&d[14], uint32_t(d.size()));
  d.insert(d.end(), body.begin(), body.end());
  put_le32(&d[0], 12);
  put_le32(&d[4], uint32_t(d.size()));
  d.insert(d.end(), {0, 0});
  put_le32(&d[8], uint32_t(d.size()));
  d.insert(d.end(), {0, 0});
  write_layout("QA Buttons", d);
  ASSERT_EQ(fs_write_file("Magenta~", "", "Picture", "1.00", body.data(), uint32_t(body.size())), fs_ok);

  draw_colour = 0;
  gfx_fill(0, 0, 800, 20);
  button_rec b;
  b.x = 50;
  b.y = 5;
  b.source = 2;
  b.picture = 0;
  ASSERT_EQ(widget_draw_button(&b), 1);
  gfx_picture(fs_find("Magenta~"), 400, 10);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const bool is_clear = colour(c, r) == picture_clear_colour;
      EXPECT_EQ(gfx_rgb_at(50 + c, 5 + r), is_clear ? 0u : expanded(colour(c, r))) << "button " << c << "," << r;
      if (400 + c < 800) {
        EXPECT_EQ(gfx_rgb_at(400 + c, 10 + r), expanded(colour(c, r))) << "stored picture " << c << "," << r;
      }
    }
}

TEST(Widgets, FieldsFillAndDrawText) {
  fresh_store();
  write_layout("QA Test", fixture_layout(1));
  layout_use("QA Test");
  field_rec f;
  ASSERT_EQ(layout_field(&f, 0), 1);
  EXPECT_EQ(f.flags, 66);
  draw_colour = 0x07E0;
  gfx_fill(0, 0, 200, 100);
  gfx_text_log_on = true;
  gfx_text_log.clear();
  widget_draw_field(&f, "AB");
  gfx_text_log_on = false;
  // Transparent: the green under the field stays where no glyph is drawn.
  EXPECT_EQ(gfx_rgb_at(5, 6), expanded(0x07E0));
  EXPECT_EQ(gfx_rgb_at(104, 25), expanded(0x07E0));
  ASSERT_EQ(gfx_text_log.size(), 1u);
  EXPECT_EQ(gfx_text_log[0].x, 5 + (100 - gfx_text_width(0, "AB")) / 2);
  EXPECT_EQ(gfx_text_log[0].y, 6);
  EXPECT_EQ(gfx_text_log[0].font, 0);

  // Opaque and left-aligned: the background is painted, the text starts at x.
  f.flags = 0;
  f.back_colour = 0x001F;
  gfx_text_log_on = true;
  gfx_text_log.clear();
  widget_draw_field(&f, "AB");
  gfx_text_log_on = false;
  EXPECT_EQ(gfx_rgb_at(104, 25), expanded(0x001F));
  EXPECT_EQ(gfx_rgb_at(105, 25), expanded(0x07E0));
  EXPECT_EQ(gfx_text_log[0].x, 5);

  widget_fill_field(&f);
  EXPECT_EQ(gfx_rgb_at(5, 6), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(104, 25), 0xFFFFFFu);
  button_rec b;
  b.x = 150;
  b.y = 50;
  b.width = 3;
  b.height = 2;
  widget_fill_field(&b);
  EXPECT_EQ(gfx_rgb_at(152, 51), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(153, 51), expanded(0x07E0));
}

TEST(Widgets, PoolsWrapAndLoadSetsLastUsed) {
  fresh_store();
  write_layout("QA Test", fixture_layout(1));
  layout_use("QA Test");
  layout_load_page(1, 1);
  EXPECT_EQ(button_last_used, 0);
  EXPECT_EQ(field_last_used, 0);
  EXPECT_EQ(button_pool[0].x, 10);
  EXPECT_EQ(widget_new_button(), &button_pool[1]);
  EXPECT_EQ(widget_new_field(), &field_pool[1]);

  widget_reset();
  button_rec* made[79];
  for (auto& m : made) m = widget_new_button();
  EXPECT_EQ(made[0], &button_pool[0]);
  EXPECT_EQ(made[77], &button_pool[77]);
  EXPECT_EQ(made[78], &button_pool[0]);
  field_rec* fields[21];
  for (auto& m : fields) m = widget_new_field();
  EXPECT_EQ(fields[19], &field_pool[19]);
  EXPECT_EQ(fields[20], &field_pool[0]);
}

TEST(Widgets, HitIsInclusiveLeftExclusiveRight) {
  widget_reset();
  input_reset();
  button_rec b;
  b.x = 100;
  b.y = 50;
  b.width = 40;
  b.height = 21;
  field_rec f;
  f.x = 100;
  f.y = 50;
  f.width = 40;
  f.height = 21;
  struct {
    uint32_t x, y;
    int hit;
  } cases[] = {{100, 50, 1}, {139, 70, 1}, {140, 50, 0}, {99, 50, 0}, {100, 71, 0}, {100, 49, 0}};
  for (auto c : cases) {
    mouse_x = c.x;
    mouse_y = c.y;
    EXPECT_EQ(widget_hit(&b), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(widget_hit(&f), c.hit) << c.x << "," << c.y;
  }
  EXPECT_EQ(widget_hit(static_cast<const button_rec*>(nullptr)), 0);
  EXPECT_EQ(widget_hit(static_cast<const field_rec*>(nullptr)), 0);
}

TEST(Widgets, DamagedLayoutsLeaveWidgetsAlone) {
  auto base = fixture_layout(2);
  auto with = [&](auto change) {
    auto d = base;
    change(d);
    return d;
  };
  const uint32_t P = le32(&base[0]), Q = le32(&base[4]), R = le32(&base[8]);
  struct hostile {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"six bytes", std::vector<uint8_t>(base.begin(), base.begin() + 6)},
      {"button table past the end", with([](auto& d) { put_le32(&d[4], 0xFFFFFFF0u); })},
      {"field table past the end", with([](auto& d) { put_le32(&d[8], uint32_t(d.size()) - 1); })},
      {"record cut short", std::vector<uint8_t>(base.begin(), base.begin() + Q + 2 + 10)},
      {"picture table past the end", with([](auto& d) { put_le32(&d[0], 0x7FFFFFFFu); })},
      {"picture count beyond the table", with([P](auto& d) { put_le16(&d[P], 60000); })},
      {"picture offset past the end", with([P](auto& d) { put_le32(&d[P + 2], 0xFFFFFFFFu); })},
      {"picture taller than the file",
       with([P](auto& d) { put_le16(&d[le32(&d[P + 2]) + 2], 0xFFFF); })},
  };
  (void)R;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_store();
    write_layout("QA Test", c.data);
    // Files start on block boundaries, so what lies right behind a short
    // file is the erased rest of its block: bait is programmed there (and
    // into the free blocks after it), so a read past the file's end shows up
    // as 0x5A bytes in the records and pixels.
    {
      const int16_t i = fs_find("QA Test");
      ASSERT_GE(i, 0);
      const uint32_t end = fs_first_block(i) * storage_block_size + fs_length(i);
      const uint32_t bait_end = (end / storage_block_size + 3) * storage_block_size;
      std::vector<uint8_t> bait(bait_end - end, 0x5A);
      storage_program_bytes(end, bait.data(), uint32_t(bait.size()));
    }
    layout_use("QA Test");
    button_rec b;
    b.x = 1;
    b.picture = 0;
    field_rec f;
    f.x = 2;
    bool buttons_ok = layout_button(&b, 0) == 1;
    bool fields_ok = layout_field(&f, 0) == 1;
    // Loaded, a record is the whole record of the file; refused, the slot is
    // as it was.
    if (!buttons_ok) {
      EXPECT_EQ(b.x, 1);
    } else {
      EXPECT_EQ(std::vector<int>({b.x, b.y, b.width, b.height, b.source, b.picture}),
                std::vector<int>({10, 20, 30, 40, 2, 5}));
    }
    if (!fields_ok) {
      EXPECT_EQ(f.x, 2);
    } else {
      EXPECT_EQ(std::vector<int>({f.x, f.y, f.width, f.height, f.font, f.flags, f.text_colour, f.back_colour}),
                std::vector<int>({5, 6, 100, 20, 0, 66, 0, 0xFFFF}));
    }
    button_rec pic;
    pic.source = 0;
    pic.picture = 0;
    gfx_reset();
    int drawn = widget_draw_button(&pic);
    if (!drawn) {
      EXPECT_FALSE(frame_dirty);
    }
    // No pixel comes from the bait behind the file.
    int bait_pixels = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (gfx_rgb_at(x, y) == expanded(0x5A5A)) ++bait_pixels;
    EXPECT_EQ(bait_pixels, 0);
    // Record numbers the file does not hold, or negative ones, load nothing.
    button_rec untouched;
    untouched.x = 7;
    EXPECT_EQ(layout_button(&untouched, 1000), 0);
    EXPECT_EQ(layout_button(&untouched, -1), 0);
    EXPECT_EQ(untouched.x, 7);
  }
  // A missing layout file loads nothing and draws nothing.
  fresh_store();
  layout_use("QA Nowhere");
  button_rec b;
  b.x = 3;
  EXPECT_EQ(layout_button(&b, 0), 0);
  EXPECT_EQ(b.x, 3);
  EXPECT_EQ(widget_draw_button(&b), 0);
}

// A store name holds at most 31 characters, and so does the layout name: a
// longer one keeps its first 31, and records come from the file stored under
// those.
TEST(Widgets, LayoutNameIsCutTo31Characters) {
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {
      {"QA A name far longer than thirty-one characters", "QA A name far longer than thirt"},
      {"QA Exactly thirty-one character", "QA Exactly thirty-one character"},
      {"QA Exactly thirty-one characterX", "QA Exactly thirty-one character"},
      {"QA Short", "QA Short"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "(none)");
    std::memset(layout_name, 'x', sizeof layout_name);
    layout_use(c.given);
    EXPECT_STREQ(layout_name, c.kept);
  }
  fresh_store();
  write_layout("QA A name far longer than thirt", fixture_layout(1));
  layout_use("QA A name far longer than thirty-one characters");
  button_rec b;
  ASSERT_EQ(layout_button(&b, 0), 1);
  EXPECT_EQ(std::vector<int>({b.x, b.y, b.width, b.height}), std::vector<int>({10, 20, 30, 40}));
}

}  // namespace
