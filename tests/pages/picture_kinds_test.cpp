// Pictures the test writes itself, byte by byte (so the suite needs no
// outside tool and runs under Wine too): a top-down BMP and a TGA of
// another size than 480 x 180 dropped together on the window are both
// decoded, stretched and stored, each quarter keeping its colour.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/picture.h"
#include "page_fixture.h"
#include "pages/picture_manager.h"
#include "storage/fs.h"

namespace {

struct colour {
  uint8_t r, g, b;
};

// Four quarters: red, green / blue, white.
colour quarter(int x, int y, int w, int h) {
  if (y < h / 2) return x < w / 2 ? colour{220, 20, 20} : colour{20, 200, 20};
  return x < w / 2 ? colour{20, 20, 220} : colour{250, 250, 250};
}

void put32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) v[at + k] = uint8_t(value >> (8 * k));
}

// A 24-bit BMP stored top-down (negative height); width a multiple of 4.
std::vector<uint8_t> top_down_bmp(int w, int h) {
  std::vector<uint8_t> v(54, 0);
  v[0] = 'B', v[1] = 'M';
  put32(v, 2, uint32_t(54 + w * h * 3));
  put32(v, 10, 54);
  put32(v, 14, 40);
  put32(v, 18, uint32_t(w));
  put32(v, 22, uint32_t(-h));
  v[26] = 1, v[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const colour c = quarter(x, y, w, h);
      v.insert(v.end(), {c.b, c.g, c.r});
    }
  return v;
}

// An uncompressed 24-bit TGA, rows from the top (descriptor bit 5).
std::vector<uint8_t> tga(int w, int h) {
  std::vector<uint8_t> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                            24, 0x20};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const colour c = quarter(x, y, w, h);
      v.insert(v.end(), {c.b, c.g, c.r});
    }
  return v;
}

uint16_t word(const std::vector<uint8_t>& data, int X, int Y) {
  const size_t at = 4 + 2 * (size_t(Y) * 240 + size_t(X));
  return uint16_t(data.at(at) | data.at(at + 1) << 8);
}

std::vector<uint8_t> data_of(const char* name) {
  const int16_t i = fs_find(name);
  if (i < 0) return {};
  std::vector<uint8_t> v(fs_length(i) - fs_data_offset(i));
  fs_read(i, fs_data_offset(i), v.data(), uint32_t(v.size()));
  return v;
}

using picture_kinds = page_test;

TEST_F(picture_kinds, a_dropped_top_down_bmp_and_tga_are_stretched_and_stored) {
  const std::string folder = h->host("C:\\Made");
  std::filesystem::create_directories(folder);
  auto write = [&](const char* file, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  write("Quarters.bmp", top_down_bmp(96, 36));
  write("Corners.tga", tga(160, 60));
  const uint16_t files = fs_header.file_count;
  h->drop({std::string("C:\\Made\\Quarters.bmp"), std::string("C:\\Made\\Corners.tga")});
  h->tick();
  EXPECT_STREQ(info_message, "Stored all 2 pictures.");
  EXPECT_EQ(fs_header.file_count, files + 2);
  for (const char* name : {"Quarters~", "Corners~"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> data = data_of(name);
    ASSERT_EQ(data.size(), 43204u);
    // The middle of each quarter keeps its colour (the 2 x 2 averaging of
    // four equal pixels, then the colour word).
    EXPECT_EQ(word(data, 60, 22), picture_colour(220, 20, 20));
    EXPECT_EQ(word(data, 180, 22), picture_colour(20, 200, 20));
    EXPECT_EQ(word(data, 60, 67), picture_colour(20, 20, 220));
    EXPECT_EQ(word(data, 180, 67), picture_colour(250, 250, 250));
  }
}

}  // namespace
