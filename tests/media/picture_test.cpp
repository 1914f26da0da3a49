// BMP pictures written by ImageMagick's convert turned into controller
// pictures: every stored pixel against the average worked out here, the
// refusals in their order, a file that ends early, and a full store.
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/picture.h"
#include "media_fixture.h"
#include "media_inputs.h"

using namespace media_inputs;

namespace {

using picture_media = picture_folder_test;

// A picture where every pixel differs from its neighbours, so a swapped
// row, column or channel shows.
rgb busy(int x, int y) { return {uint8_t(x * 7 + y), uint8_t(y * 3 + x / 5), uint8_t(x ^ (y * 5))}; }

uint16_t word_at(const std::vector<uint8_t>& data, int X, int Y) {
  const size_t at = 4 + 2 * (size_t(Y) * 240 + size_t(X));
  return uint16_t(data.at(at) | data.at(at + 1) << 8);
}

TEST_F(picture_media, a_480_by_180_bmp_becomes_a_240_by_90_picture) {
  convert_bmp(host_of("Station.bmp"), 480, 180, busy);
  char name[32];
  picture_name_of(win_of("Station.bmp").c_str(), name);
  EXPECT_STREQ(name, "Station~");
  ASSERT_EQ(picture_convert_file(win_of("Station.bmp").c_str(), name), picture_stored);

  const std::vector<uint8_t> data = stored_data("Station~");
  ASSERT_EQ(data.size(), 43204u);
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 4), (std::vector<uint8_t>{0xF0, 0x00, 0x5A, 0x00}));
  int wrong = 0;
  for (int Y = 0; Y < 90; ++Y)
    for (int X = 0; X < 240; ++X)
      if (word_at(data, X, Y) != expected_pixel(busy, X, Y)) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(stored_field("Station~", 1), "");
  EXPECT_EQ(stored_field("Station~", 2), "Picture");
  EXPECT_EQ(stored_field("Station~", 3), "1.00");
}

TEST_F(picture_media, colour_blocks_give_the_colour_words) {
  // 2 x 2 blocks along the top row: red, blue, white, green, then two white
  // and two black pixels; everything else grey.
  auto blocks = [](int x, int y) -> rgb {
    if (y >= 2) return {128, 128, 128};
    switch (x / 2) {
      case 0: return {255, 0, 0};
      case 1: return {0, 0, 255};
      case 2: return {255, 255, 255};
      case 3: return {0, 255, 0};
      case 4: return (x + y) % 2 ? rgb{0, 0, 0} : rgb{255, 255, 255};
      default: return {128, 128, 128};
    }
  };
  convert_bmp(host_of("Blocks.bmp"), 480, 180, blocks);
  ASSERT_EQ(picture_convert_file(win_of("Blocks.bmp").c_str(), "Blocks~"), picture_stored);
  const std::vector<uint8_t> data = stored_data("Blocks~");
  const uint16_t want[] = {0x001F, 0xF800, 0xFFFF, 0x07E0, 0x7BEF};
  for (int X = 0; X < 5; ++X) EXPECT_EQ(word_at(data, X, 0), want[X]) << "block " << X;
}

TEST_F(picture_media, refusals_in_the_order_width_height_depth) {
  convert_bmp(host_of("Big.bmp"), 640, 480, busy);                       // both sizes wrong
  convert_bmp(host_of("Narrow.bmp"), 240, 180, busy);
  convert_bmp(host_of("Low.bmp"), 480, 100, busy);
  convert_bmp(host_of("Alpha.bmp"), 480, 180, busy, "-alpha set BMP:");  // 32 bits per pixel
  // A top-down BMP: this convert writes none, so its rows are turned round
  // and its height made negative, as top-down writers store it.
  convert_bmp(host_of("TopDown.bmp"), 480, 180, busy);
  {
    std::vector<uint8_t> bmp = read_bytes(host_of("TopDown.bmp"));
    std::vector<uint8_t> turned(bmp.begin(), bmp.begin() + 54);
    for (int r = 179; r >= 0; --r)
      turned.insert(turned.end(), bmp.begin() + 54 + r * 1440, bmp.begin() + 54 + (r + 1) * 1440);
    const int32_t height = -180;
    for (int k = 0; k < 4; ++k) turned[22 + k] = uint8_t(uint32_t(height) >> (8 * k));
    write_bytes(host_of("TopDown.bmp"), turned);
  }
  ASSERT_EQ(read_bytes(host_of("Alpha.bmp"))[28], 32);
  struct row {
    const char* file;
    uint8_t result;
  } rows[] = {
      {"Big.bmp", picture_bad_width},     {"Narrow.bmp", picture_bad_width},
      {"Low.bmp", picture_bad_height},    {"TopDown.bmp", picture_bad_height},
      {"Alpha.bmp", picture_bad_depth},   {"Missing.bmp", picture_cannot_open},
  };
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    EXPECT_EQ(picture_convert_file(win_of(r.file).c_str(), "Refused~"), r.result);
  }
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_find("Refused~"), -1);
}

// What ImageMagick writes without being told a format: a 124-byte header,
// the pixels at 138. The picture is the one the same pixels give as BMP3.
TEST_F(picture_media, imagemagicks_default_bmp_gives_the_picture_its_bmp3_gives) {
  convert_default_bmp(host_of("Default.bmp"), 480, 180, busy);
  convert_bmp(host_of("Classic.bmp"), 480, 180, busy);
  const std::vector<uint8_t> file = read_bytes(host_of("Default.bmp"));
  ASSERT_GE(file.size(), 138u + 480 * 180 * 3);
  ASSERT_EQ(le_u32(file, 14), 124u);  // the information header's size
  ASSERT_EQ(le_u32(file, 10), 138u);  // where the pixels begin
  ASSERT_EQ(file[28], 24);
  ASSERT_EQ(le_u32(read_bytes(host_of("Classic.bmp")), 10), 54u);

  ASSERT_EQ(picture_convert_file(win_of("Default.bmp").c_str(), "Default~"), picture_stored);
  ASSERT_EQ(picture_convert_file(win_of("Classic.bmp").c_str(), "Classic~"), picture_stored);
  const std::vector<uint8_t> data = stored_data("Default~");
  ASSERT_EQ(data.size(), 43204u);
  EXPECT_EQ(data, stored_data("Classic~"));
  int wrong = 0;
  for (int Y = 0; Y < 90; ++Y)
    for (int X = 0; X < 240; ++X)
      if (word_at(data, X, Y) != expected_pixel(busy, X, Y)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// The pixel-offset field decides where the pixels are read; one that points
// behind the file's end or into the headers is refused, one at the very end
// leaves every pixel missing (white), as a file cut there does.
TEST_F(picture_media, the_pixel_offset_field_is_followed_and_checked) {
  convert_default_bmp(host_of("Base.bmp"), 480, 180, busy);
  const std::vector<uint8_t> base = read_bytes(host_of("Base.bmp"));
  const uint32_t size = uint32_t(base.size());
  // The same pixels 10 bytes further on, the offset field saying so.
  std::vector<uint8_t> moved = base;
  moved.insert(moved.begin() + 138, 10, 0xA5);
  moved[10] = 148;
  write_bytes(host_of("Moved.bmp"), moved);
  ASSERT_EQ(picture_convert_file(win_of("Moved.bmp").c_str(), "Moved~"), picture_stored);
  ASSERT_EQ(picture_convert_file(win_of("Base.bmp").c_str(), "Base~"), picture_stored);
  EXPECT_EQ(stored_data("Moved~"), stored_data("Base~"));

  auto with_offset = [&](const char* file, uint32_t offset) {
    std::vector<uint8_t> v = base;
    for (int k = 0; k < 4; ++k) v[10 + k] = uint8_t(offset >> (8 * k));
    write_bytes(host_of(file), v);
    return win_of(file);
  };
  struct row {
    const char* file;
    uint32_t offset;
    uint8_t result;
  } rows[] = {
      {"Behind.bmp", size + 1, picture_offset_outside},
      {"Far.bmp", 0xFFFFFFF0u, picture_offset_outside},
      {"Header.bmp", 53, picture_offset_in_header},
      {"Zero.bmp", 0, picture_offset_in_header},
  };
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    EXPECT_EQ(picture_convert_file(with_offset(r.file, r.offset).c_str(), "Refused~"), r.result);
  }
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_find("Refused~"), -1);
  // The checks keep their order: a wrong width is reported before the offset.
  std::vector<uint8_t> wide = base;
  wide[18] = 0x80;
  wide[10] = 0xFF;
  wide[13] = 0xFF;
  write_bytes(host_of("Wide.bmp"), wide);
  EXPECT_EQ(picture_convert_file(win_of("Wide.bmp").c_str(), "Refused~"), picture_bad_width);

  ASSERT_EQ(picture_convert_file(with_offset("End.bmp", size).c_str(), "End~"), picture_stored);
  const std::vector<uint8_t> end = stored_data("End~");
  ASSERT_EQ(end.size(), 43204u);
  EXPECT_EQ(word_at(end, 0, 0), 0xFFFF);
  EXPECT_EQ(word_at(end, 239, 89), 0xFFFF);
}

TEST_F(picture_media, a_file_that_ends_early_reads_its_missing_bytes_as_255) {
  convert_bmp(host_of("Cut.bmp"), 480, 180, busy);
  // The file ends 100 rows and 7 bytes into its pixels: the image's top 80
  // rows and the rest of row 79 read white.
  const uint32_t kept = 54 + 100 * 1440 + 7;
  std::filesystem::resize_file(host_of("Cut.bmp"), kept);
  auto cut = [](int x, int y) -> rgb {
    const int file_row = 179 - y;
    const uint32_t first_byte = 54 + uint32_t(file_row) * 1440 + uint32_t(x) * 3;
    rgb c = busy(x, y);
    // Bytes blue, green, red: each one beyond the end reads 255.
    if (first_byte >= 54 + 100 * 1440 + 7) c.b = 255;
    if (first_byte + 1 >= 54 + 100 * 1440 + 7) c.g = 255;
    if (first_byte + 2 >= 54 + 100 * 1440 + 7) c.r = 255;
    return c;
  };
  ASSERT_EQ(picture_convert_file(win_of("Cut.bmp").c_str(), "Cut~"), picture_stored);
  const std::vector<uint8_t> data = stored_data("Cut~");
  ASSERT_EQ(data.size(), 43204u);
  int wrong = 0;
  for (int Y = 0; Y < 90; ++Y)
    for (int X = 0; X < 240; ++X)
      if (word_at(data, X, Y) != expected_pixel(cut, X, Y)) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(word_at(data, 0, 0), 0xFFFF);
  EXPECT_NE(word_at(data, 0, 89), 0xFFFF);
  // Cut inside the header: the width reads 0xFFFF.
  std::filesystem::resize_file(host_of("Cut.bmp"), 19);
  EXPECT_EQ(picture_convert_file(win_of("Cut.bmp").c_str(), "Cut2~"), picture_bad_width);
}

TEST_F(picture_media, names_come_from_the_file_name) {
  struct row {
    const char* path;
    const char* name;
  } rows[] = {
      {"C:\\Pictures\\Station.bmp", "Station~"},
      {"C:\\Pictures\\A very long picture name of a station.bmp", "A very long picture nam~"},
      {"C:\\Pictures\\Exactly twenty-three ch.bmp", "Exactly twenty-three ch~"},
      {"C:\\Top.bmp", "Top~"},
      {"C:\\Pictures\\.bmp", "~"},
  };
  for (const row& r : rows) {
    char name[32];
    picture_name_of(r.path, name);
    EXPECT_STREQ(name, r.name) << r.path;
  }
}

TEST_F(picture_media, a_store_without_room_keeps_nothing_of_the_picture) {
  convert_bmp(host_of("Yard.bmp"), 480, 180, busy);
  fill_store(10);  // 40 KiB: less than the picture's 43,204 data bytes and its header
  const uint16_t files = fs_header.file_count, free_blocks = fs_header.free_blocks;
  EXPECT_EQ(picture_convert_file(win_of("Yard.bmp").c_str(), "Yard~"), picture_store_full);
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_find("Yard~"), -1);
}

}  // namespace
