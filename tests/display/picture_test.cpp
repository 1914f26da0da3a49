// Stored pictures drawn from the store and the presentation of the frame
// (the frame as a PNG file: png_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

// A picture body: width, height, then the rows of colour words.
std::vector<uint8_t> body(uint16_t w, uint16_t h, uint16_t (*colour)(int c, int r)) {
  std::vector<uint8_t> out(4 + size_t(w) * h * 2);
  put_le16(&out[0], w);
  put_le16(&out[2], h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) put_le16(&out[4 + (size_t(r) * w + c) * 2], colour(c, r));
  return out;
}

uint16_t pattern(int c, int r) { return uint16_t((c * 0x0841 + r * 0x1003) | 1); }

uint32_t rgb_of(uint16_t word) {
  uint8_t rgb[3];
  gfx_expand(word, rgb);
  return (uint32_t(rgb[0]) << 16) | (rgb[1] << 8) | rgb[2];
}

class picture_test : public ::testing::Test {
 protected:
  void SetUp() override {
    storage_reset();
    fs_reset();
    storage_format();
    gfx_reset();
  }
  void TearDown() override { gfx_reset(); }

  int store(const char* name, const char* version, const std::vector<uint8_t>& data) {
    EXPECT_EQ(fs_write_file(name, "", "Picture", version, data.data(), uint32_t(data.size())), fs_ok);
    return fs_find(name);
  }
};

TEST_F(picture_test, picture_is_drawn_opaque_at_its_corner_row_by_row) {
  const int index = store("Lamp", "1.00", body(7, 5, pattern));
  ASSERT_GE(index, 0);
  uint16_t w = 0, h = 0;
  EXPECT_EQ(gfx_picture_size(index, &w, &h), 4);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);

  gfx_picture(index, 100, 200);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(gfx_rgb_at(100 + c, 200 + r), rgb_of(pattern(c, r))) << r << "," << c;
  EXPECT_EQ(gfx_rgb_at(99, 200), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(107, 200), 0xFFFFFFu);
  EXPECT_EQ(gfx_rgb_at(100, 205), 0xFFFFFFu);
  EXPECT_EQ(draw_colour, pattern(6, 4));  // left at the last pixel drawn
  EXPECT_EQ(dirty_rect.left, 99);
  EXPECT_EQ(dirty_rect.top, 199);
  EXPECT_EQ(dirty_rect.right, 107);
  EXPECT_EQ(dirty_rect.bottom, 205);
}

TEST_F(picture_test, only_version_one_pictures_of_real_files_are_drawn) {
  const int two = store("Two", "2.00", body(4, 4, pattern));
  const int bare = store("Bare", "1", body(4, 4, pattern));
  const int one = store("One", "1.x", body(4, 4, pattern));
  for (int index : {two, bare, -1, -5, int(fs_header.file_count), 30000}) {
    gfx_picture(index, 0, 0);
    EXPECT_FALSE(frame_dirty) << index;
  }
  uint16_t w = 9, h = 9;
  EXPECT_EQ(gfx_picture_size(-1, &w, &h), 0);
  EXPECT_EQ(w, 0);
  gfx_picture(one, 0, 0);
  EXPECT_TRUE(frame_dirty);
}

TEST_F(picture_test, picture_running_past_its_data_is_drawn_as_far_as_the_data_goes) {
  // Claims 10 x 10 but carries 3 rows and 4 pixels (and half a word).
  std::vector<uint8_t> data = body(10, 10, pattern);
  data.resize(4 + (3 * 10 + 4) * 2 + 1);
  // The bytes behind the file (erased, white) must not be drawn: the frame
  // is black there first.
  const int index = store("Short", "1.00", data);
  draw_colour = 0;
  gfx_fill(0, 0, 100, 100);
  gfx_picture(index, 20, 20);
  int drawn = 0;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) {
      const uint32_t px = gfx_rgb_at(20 + c, 20 + r);
      if (r * 10 + c < 34) {
        EXPECT_EQ(px, rgb_of(pattern(c, r))) << r << "," << c;
        ++drawn;
      } else {
        EXPECT_EQ(px, 0u) << r << "," << c;
      }
    }
  EXPECT_EQ(drawn, 34);

  // Width and height alone, no pixels.
  const int empty = store("Empty", "1.00", std::vector<uint8_t>{50, 0, 50, 0});
  gfx_reset();
  gfx_picture(empty, 0, 0);
  EXPECT_FALSE(frame_dirty);
  // Not even the size.
  const int tiny = store("Tiny", "1.00", std::vector<uint8_t>{7, 0});
  uint16_t w = 1, h = 1;
  EXPECT_EQ(gfx_picture_size(tiny, &w, &h), 0);
  gfx_picture(tiny, 0, 0);
  EXPECT_FALSE(frame_dirty);
}

TEST_F(picture_test, picture_is_clipped_pixel_by_pixel_at_the_frame_edge) {
  const int index = store("Edge", "1.00", body(6, 6, pattern));
  gfx_picture(index, 797, 597);
  EXPECT_EQ(gfx_rgb_at(799, 599), rgb_of(pattern(2, 2)));
  EXPECT_EQ(gfx_rgb_at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(dirty_rect.right, 803);
  EXPECT_EQ(dirty_rect.bottom, 603);
}

TEST_F(picture_test, picture_sets_the_same_pixels_and_dirty_state_as_pixel_calls) {
  // Drawing a picture is the same as gfx_pixel for each of its pixels in
  // order, wherever it lies: at the corner, off the edges, wrapping round
  // the 16-bit coordinates.
  const int index = store("Grid", "1.00", body(9, 4, pattern));
  struct at {
    uint16_t x, y;
    bool clean;
  };
  const at places[] = {{0, 0, true},     {0, 0, false},      {795, 598, true}, {65533, 10, true},
                       {65533, 10, false}, {790, 65534, true}, {900, 700, true}, {900, 700, false}};
  for (const at& a : places) {
    gfx_reset();
    if (!a.clean) gfx_pixel(400, 300);
    gfx_picture(index, a.x, a.y);
    const std::vector<uint8_t> frame(&frame_pixels[0][0][0], &frame_pixels[0][0][0] + sizeof frame_pixels);
    const gfx_rect rect = dirty_rect;
    const uint16_t colour = draw_colour;

    gfx_reset();
    if (!a.clean) gfx_pixel(400, 300);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 9; ++c) {
        draw_colour = pattern(c, r);
        gfx_pixel(uint16_t(a.x + c), uint16_t(a.y + r));
      }
    SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + (a.clean ? " clean" : " dirty"));
    EXPECT_TRUE(frame == std::vector<uint8_t>(&frame_pixels[0][0][0], &frame_pixels[0][0][0] + sizeof frame_pixels));
    EXPECT_EQ(rect.left, dirty_rect.left);
    EXPECT_EQ(rect.top, dirty_rect.top);
    EXPECT_EQ(rect.right, dirty_rect.right);
    EXPECT_EQ(rect.bottom, dirty_rect.bottom);
    EXPECT_EQ(colour, draw_colour);
  }
}

TEST(present, frame_goes_to_the_window_as_blue_green_red_zero) {
  headless_reset();
  std::string error;
  ASSERT_TRUE(plat_window_open(plat_backend::headless, "Quorvan Assistant", frame_width, frame_height, error));
  gfx_reset();
  draw_colour = 0x001F;  // red
  gfx_pixel(3, 2);
  draw_colour = 0xF800;  // blue
  gfx_pixel(799, 599);
  gfx_present(true);
  const std::vector<uint8_t>& shown = headless_presented();
  ASSERT_EQ(shown.size(), size_t(frame_width) * frame_height * 4);
  auto at = [&](int x, int y) { return &shown[(size_t(y) * frame_width + x) * 4]; };
  EXPECT_EQ(std::vector<uint8_t>(at(3, 2), at(3, 2) + 4), (std::vector<uint8_t>{0, 0, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(at(799, 599), at(799, 599) + 4), (std::vector<uint8_t>{255, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(at(0, 0), at(0, 0) + 4), (std::vector<uint8_t>{255, 255, 255, 0}));

  // Only the rows of the dirty rectangle are handed over.
  frame_dirty = false;
  draw_colour = 0;
  gfx_fill(0, 100, 800, 1);
  gfx_fill(0, 400, 800, 1);  // dirty rows 99 .. 401
  frame_dirty = false;
  gfx_pixel(0, 0);  // a new rectangle: rows 0 .. 2
  gfx_present(false);
  EXPECT_EQ(at(0, 0)[0], 0);
  EXPECT_EQ(at(5, 100)[0], 255);  // not presented yet
  gfx_present(true);
  EXPECT_EQ(at(5, 100)[0], 0);
  plat_window_close();
  gfx_reset();
}

}  // namespace

TEST_F(picture_test, wide_rows_are_drawn_from_even_and_odd_addresses) {
  // Header lengths differ by the name, so the data starts at an even or an
  // odd address; 300-pixel rows cross the scrambling table's 256-byte runs.
  for (const char* name : {"Wide", "Wide1"}) {
    SCOPED_TRACE(name);
    gfx_reset();
    const int index = store(name, "1.00", body(300, 3, pattern));
    ASSERT_GE(index, 0);
    gfx_picture(index, 10, 20);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 300; ++c)
        ASSERT_EQ(gfx_rgb_at(10 + c, 20 + r), rgb_of(pattern(c, r))) << c << "," << r;
  }
}
