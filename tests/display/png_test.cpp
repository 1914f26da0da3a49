// The frame as a PNG file: read back by a PNG decoder, every pixel is the
// frame's; the file is written wherever the platform's files go, also under
// a name that is not ASCII; a file that cannot be made is reported.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/gfx.h"
#include "platform/process.h"
#include "platform/system.h"

#define STBI_NO_STDIO
#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

struct decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

decoded decode(const std::vector<uint8_t>& bytes) {
  decoded d;
  int channels = 0;
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &d.width, &d.height, &channels, 3);
  if (!pixels) return d;
  d.rgb.assign(pixels, pixels + size_t(d.width) * size_t(d.height) * 3);
  stbi_image_free(pixels);
  return d;
}

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A frame whose pixels tell rows, columns and channels apart: the first and
// last pixel, a band across a row boundary, and one colour per channel.
void draw_pattern() {
  gfx_reset();
  draw_colour = 0x07E0;  // green
  gfx_fill(799, 599, 1, 1);
  draw_colour = 0x001F;  // red
  gfx_fill(0, 0, 1, 1);
  draw_colour = 0xF800;  // blue
  gfx_fill(0, 27, 800, 2);
  draw_colour = 0x1234;
  gfx_fill(300, 400, 13, 7);
}

class png_test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qa-png-" + std::to_string(plat_process_self()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    draw_pattern();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    gfx_reset();
  }
  fs::path dir_;
};

TEST_F(png_test, the_frame_comes_back_from_the_file_pixel_for_pixel) {
  const std::string path = (dir_ / "frame.png").string();
  ASSERT_EQ(gfx_write_png(path.c_str()), gfx_png_written);
  const std::vector<uint8_t> file = read_file(path);
  std::vector<uint8_t> encoded;
  ASSERT_TRUE(gfx_png_encode(encoded));
  EXPECT_EQ(file, encoded);
  // Compressed: far below the 1.44 MB of the bare pixels.
  EXPECT_LT(file.size(), sizeof frame_pixels / 4);
  const decoded d = decode(file);
  ASSERT_EQ(d.width, frame_width);
  ASSERT_EQ(d.height, frame_height);
  ASSERT_EQ(d.rgb.size(), sizeof frame_pixels);
  EXPECT_EQ(0, std::memcmp(d.rgb.data(), frame_pixels, d.rgb.size()));
  EXPECT_EQ(d.rgb[0], 255);  // red, top left
  EXPECT_EQ(d.rgb[1], 0);
  EXPECT_EQ(d.rgb[sizeof frame_pixels - 2], 255);  // green, bottom right
}

// On Windows a name the system's code page cannot spell is still written
// under that name (UTF-8 here, as the program keeps its paths).
TEST_F(png_test, a_name_that_is_not_ascii_is_written_as_it_is_spelled) {
  const std::string name = "Bahnhof Z\xC3\xBCrich \xCE\xB1.png";
  const std::string path = dir_.string() + "/" + name;
  ASSERT_EQ(gfx_write_png(path.c_str()), gfx_png_written);
  const fs::path written = dir_ / fs::u8path(name);
  ASSERT_TRUE(fs::is_regular_file(written));
  const decoded d = decode(read_file(written));
  ASSERT_EQ(d.rgb.size(), sizeof frame_pixels);
  EXPECT_EQ(0, std::memcmp(d.rgb.data(), frame_pixels, d.rgb.size()));
}

// A screenshot's path is the machine's own even while the program's drive
// lies below a root of its own (tests, --root): on Windows a path with its
// drive letter is written where it names, not mapped below the root.
TEST_F(png_test, a_path_is_written_where_it_names_whatever_the_root) {
  const fs::path root = dir_ / "root";
  fs::create_directories(root);
  const std::string old_root = plat_get_env("QUORVAN_ROOT") ? plat_get_env("QUORVAN_ROOT") : "";
  plat_set_env("QUORVAN_ROOT", root.string().c_str());
  const std::string path = fs::absolute(dir_ / "frame.png").string();
  const int written = gfx_write_png(path.c_str());
  plat_set_env("QUORVAN_ROOT", old_root.empty() ? nullptr : old_root.c_str());
  EXPECT_EQ(written, gfx_png_written);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "frame.png"));
  EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(png_test, a_file_that_cannot_be_made_is_reported) {
  EXPECT_EQ(gfx_write_png((dir_ / "no-such-folder" / "x.png").string().c_str()), gfx_png_not_written);
  EXPECT_EQ(gfx_write_png(dir_.string().c_str()), gfx_png_not_written);  // a folder
  EXPECT_EQ(gfx_write_png(nullptr), gfx_png_not_written);
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

}  // namespace
