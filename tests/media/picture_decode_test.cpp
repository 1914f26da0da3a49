// Pictures of every common kind and size, made by ImageMagick's convert as
// users make them, turned into controller pictures: each against what
// ImageMagick's own scaling of the same file gives through the 480 x 180 BMP
// path, each BMP form and TGA pixel for pixel, orientation tags, hostile
// files, and the 480 x 180 BMPs that must keep their bytes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "display/gfx.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "media_fixture.h"
#include "media_inputs.h"

using namespace media_inputs;

namespace {

class picture_decoding : public picture_folder_test {
 protected:
  // Stores the file by the way dropped files take and returns the stored
  // data (empty when refused).
  std::vector<uint8_t> imported(const std::string& base, uint8_t framing = picture_fill) {
    char name[32];
    picture_name_of(win_of(base).c_str(), name);
    last_result = picture_import_file(win_of(base).c_str(), name, framing);
    std::vector<uint8_t> data = stored_data(name);
    if (!data.empty()) {
      fs_delete(fs_find(name));
      fs_run();
    }
    return data;
  }

  uint8_t last_result = 0xFF;
};

// A smooth picture with no symmetry: a slanted wave in red, a gradient in
// green, a round hill of blue off the centre. A crop or a scale that is a
// little off shows in every channel.
rgb smooth(int x, int y, int w, int hgt) {
  const double pi = 3.14159265358979;
  const double r = 128 + 110 * std::sin(x * 2 * pi / w * 1.3 + y * 2 * pi / hgt * 0.4);
  const double g = 40 + 180.0 * y / hgt;
  const double d = std::hypot(x - 0.3 * w, y - 0.6 * hgt) / (0.25 * w);
  const double b = 128 + 100 * std::cos(std::fmin(d, 1.0) * pi);
  return {uint8_t(r), uint8_t(g), uint8_t(b)};
}

// The stored words as 8-bit channels, as the display shows them.
std::vector<uint8_t> shown(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (size_t at = 4; at + 1 < data.size(); at += 2) {
    uint8_t c[3];
    gfx_expand(uint16_t(data[at] | data[at + 1] << 8), c);
    out.insert(out.end(), c, c + 3);
  }
  return out;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

uint16_t word_at(const std::vector<uint8_t>& data, int X, int Y) {
  const size_t at = 4 + 2 * (size_t(Y) * 240 + size_t(X));
  return uint16_t(data.at(at) | data.at(at + 1) << 8);
}

// Fill against ImageMagick: the same file scaled to cover 480 x 180 and cut
// in the middle by convert, written as a 480 x 180 24-bit BMP and stored by
// the BMP path, must look like what the assistant makes of the file itself.
TEST_F(picture_decoding, fill_matches_imagemagicks_cover_and_centre_crop_of_every_kind) {
  struct kind_row {
    const char* ending;
    const char* format;  // convert's options and output format for the file
  } kinds[] = {
      {"png", "PNG:"},
      {"jpg", "-quality 92 JPG:"},
      {"progressive.jpg", "-quality 92 -interlace Plane JPG:"},
      {"gif", "GIF:"},
      {"bmp32.bmp", "-alpha set -define bmp:format=bmp4 BMP:"},
      // ImageMagick packs palette BMPs with RLE unless told not to; the
      // decoder takes the plain form only (RLE is refused, see below).
      {"palette.bmp", "-colors 256 -type Palette -compress None BMP3:"},
      // ImageMagick writes a TGA's rows top first and, unless told its
      // orientation, marks them as starting at the bottom.
      {"tga", "-orient TopLeft TGA:"},
  };
  struct size_row {
    int w, h;
  } sizes[] = {{1920, 1080}, {300, 300}};
  std::printf("PSNR of Fill against ImageMagick's -resize 480x180^ -gravity center -extent 480x180:\n");
  for (const size_row& s : sizes)
    for (const kind_row& k : kinds) {
      const std::string base = "Smooth" + std::to_string(s.w) + "." + k.ending;
      SCOPED_TRACE(base);
      convert_bmp(host_of(base), s.w, s.h, [&](int x, int y) { return smooth(x, y, s.w, s.h); }, k.format);
      const std::string reference = host_of("Reference.bmp");
      run("convert " + quoted(host_of(base)) +
          " -auto-orient -resize 480x180^ -gravity center -extent 480x180 -alpha off -type TrueColor BMP3:" + quoted(reference));
      ASSERT_EQ(picture_convert_file(win_of("Reference.bmp").c_str(), "Reference~"), picture_stored);
      const std::vector<uint8_t> want = stored_data("Reference~");
      fs_delete(fs_find("Reference~"));
      fs_run();

      const std::vector<uint8_t> got = imported(base);
      ASSERT_EQ(last_result, picture_stored);
      ASSERT_EQ(got.size(), 43204u);
      EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), (std::vector<uint8_t>{0xF0, 0x00, 0x5A, 0x00}));
      const double db = psnr(shown(got), shown(want));
      std::printf("  %4d x %-4d %-16s %5.1f dB\n", s.w, s.h, k.ending, db);
      EXPECT_GE(db, 40.0);
    }
}

// Each BMP form (and TGA) at exactly 480 x 180 needs no scaling: its pixels
// must come out as those of the 24-bit BMP convert makes of the same file.
TEST_F(picture_decoding, every_bmp_form_and_tga_decodes_to_its_exact_pixels) {
  // Colours each form holds exactly: two for 1 bit, sixteen for 4 bits, a
  // 5-6-5 grid for 16 bits.
  auto two = [](int x, int y) { return ((x / 7) ^ (y / 5)) & 1 ? rgb{255, 255, 255} : rgb{0, 0, 0}; };
  auto sixteen = [](int x, int y) {
    const int i = (x / 30 + y / 45 * 4) % 16;
    return rgb{uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t((i * 5 % 16) * 17)};
  };
  auto many = [](int x, int y) { return rgb{uint8_t(x / 2), uint8_t(y), uint8_t((x + y) / 3)}; };
  auto two_hundred = [](int x, int y) {
    const int i = (x / 12 + y / 18 * 40) % 200;
    return rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 % 256)};
  };
  auto grid565 = [](int x, int y) {
    return rgb{uint8_t((x % 32) * 255 / 31), uint8_t((y % 64) * 255 / 63), uint8_t(((x + y) % 32) * 255 / 31)};
  };
  struct row {
    const char* file;
    std::function<rgb(int, int)> pixel;
    const char* format;
    int bits;  // bits per pixel the file must have
  } rows[] = {
      {"One.bmp", two, "-type Bilevel -compress None BMP3:", 1},
      {"Four.bmp", sixteen, "-type Palette -compress None BMP3:", 4},
      {"Eight.bmp", two_hundred, "-type Palette -compress None BMP3:", 8},
      {"Sixteen.bmp", grid565, "-define bmp:subtype=RGB565 BMP:", 16},
      {"ThirtyTwo.bmp", many, "-alpha set -define bmp:format=bmp4 BMP:", 32},
      {"Picture.tga", many, "-orient TopLeft TGA:", 0},
      {"Bottom.tga", many, "-flip -orient BottomLeft TGA:", 0},
      {"Picture.png", many, "PNG:", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    convert_bmp(host_of(r.file), 480, 180, r.pixel, r.format);
    if (r.bits) {
      const std::vector<uint8_t> bytes = read_bytes(host_of(r.file));
      ASSERT_GE(bytes.size(), 30u);
      ASSERT_EQ(bytes[28], r.bits) << "convert wrote another form";
    }
    run("convert " + quoted(host_of(r.file)) + " -auto-orient -alpha off -type TrueColor BMP3:" +
        quoted(host_of("Plain.bmp")));
    ASSERT_EQ(picture_convert_file(win_of("Plain.bmp").c_str(), "Plain~"), picture_stored);
    const std::vector<uint8_t> want = stored_data("Plain~");
    fs_delete(fs_find("Plain~"));
    fs_run();
    EXPECT_EQ(imported(r.file), want);
    EXPECT_EQ(last_result, picture_stored);
  }

  // Top-down: the rows of a 24-bit BMP of another size in the other order,
  // the height negative, as top-down writers store it; and the same turned
  // into a BI_BITFIELDS 32-bit form is covered by ThirtyTwo above.
  convert_bmp(host_of("Up.bmp"), 480, 181, many);
  std::vector<uint8_t> bmp = read_bytes(host_of("Up.bmp"));
  const uint32_t row_bytes = 1440;
  std::vector<uint8_t> turned(bmp.begin(), bmp.begin() + 54);
  for (int r = 180; r >= 0; --r)
    turned.insert(turned.end(), bmp.begin() + 54 + r * row_bytes, bmp.begin() + 54 + (r + 1) * row_bytes);
  const int32_t height = -181;
  for (int k = 0; k < 4; ++k) turned[22 + k] = uint8_t(uint32_t(height) >> (8 * k));
  write_bytes(host_of("Down.bmp"), turned);
  const std::vector<uint8_t> up = imported("Up.bmp", picture_stretch);
  ASSERT_EQ(up.size(), 43204u);
  EXPECT_EQ(imported("Down.bmp", picture_stretch), up);
}

// A 480 x 180, 24-bit BMP goes the way it always went: the same bytes,
// whatever the framing, however it arrives.
TEST_F(picture_decoding, an_exact_24_bit_bmp_keeps_its_bytes) {
  auto busy = [](int x, int y) { return rgb{uint8_t(x * 7 + y), uint8_t(y * 3 + x / 5), uint8_t(x ^ (y * 5))}; };
  convert_bmp(host_of("Station.bmp"), 480, 180, busy);
  convert_default_bmp(host_of("Default.bmp"), 480, 180, busy);
  // The stored file, header and data, as the BMP path wrote it before any
  // other kind was taken (FNV-1a over every byte).
  auto fnv = [](const std::vector<uint8_t>& v) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t b : v) hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
  };
  for (const char* file : {"Station.bmp", "Default.bmp"})
    for (uint8_t framing : {picture_fill, picture_fit, picture_stretch}) {
      SCOPED_TRACE(std::string(file) + " framing " + std::to_string(framing));
      const std::vector<uint8_t> data = imported(file, framing);
      EXPECT_EQ(last_result, picture_stored);
      ASSERT_EQ(data.size(), 43204u);
      EXPECT_EQ(fnv(data), 0x359d720f8efd3e52ull);
    }
  // The same pixels as a PNG need no framing either and give the same words.
  convert_bmp(host_of("Station.png"), 480, 180, busy, "PNG:");
  EXPECT_EQ(imported("Station.png", picture_fit), imported("Station.bmp"));
}

// An animated GIF is stored as its first frame.
TEST_F(picture_decoding, an_animated_gif_gives_its_first_frame) {
  run("convert -delay 20 -size 480x180 xc:'#E01010' xc:'#1010E0' xc:'#10E010' " + quoted(host_of("Signal.gif")));
  const std::vector<uint8_t> data = imported("Signal.gif");
  ASSERT_EQ(data.size(), 43204u);
  EXPECT_EQ(word_at(data, 0, 0), expected_colour(0xE0, 0x10, 0x10));
  EXPECT_EQ(word_at(data, 239, 89), expected_colour(0xE0, 0x10, 0x10));
}

// Fit and Stretch against ImageMagick's own: the picture inside the frame,
// centred on black, and the picture pulled to the frame's shape.
TEST_F(picture_decoding, fit_and_stretch_match_imagemagick) {
  struct row {
    uint8_t framing;
    const char* resize;
  } rows[] = {
      {picture_fit, "-resize 480x180 -background black -gravity center -extent 480x180"},
      {picture_stretch, "-resize 480x180!"},
  };
  std::printf("PSNR against ImageMagick:\n");
  for (int size : {1920, 300}) {
    const int w = size, hgt = size == 1920 ? 1080 : 300;
    const std::string base = "Wide" + std::to_string(w) + ".png";
    convert_bmp(host_of(base), w, hgt, [&](int x, int y) { return smooth(x, y, w, hgt); }, "PNG:");
    for (const row& r : rows) {
      SCOPED_TRACE(base + " " + r.resize);
      run("convert " + quoted(host_of(base)) + " " + r.resize + " -type TrueColor BMP3:" +
          quoted(host_of("Reference.bmp")));
      ASSERT_EQ(picture_convert_file(win_of("Reference.bmp").c_str(), "Reference~"), picture_stored);
      const std::vector<uint8_t> want = stored_data("Reference~");
      fs_delete(fs_find("Reference~"));
      fs_run();
      const std::vector<uint8_t> got = imported(base, r.framing);
      ASSERT_EQ(got.size(), 43204u);
      const double db = psnr(shown(got), shown(want));
      std::printf("  %4d x %-4d %-7s %5.1f dB\n", w, hgt, r.framing == picture_fit ? "Fit" : "Stretch", db);
      EXPECT_GE(db, 40.0);
    }
  }
  // Fit leaves black bars exactly where the picture does not reach: the
  // 300 x 300 picture becomes 180 x 180 in the middle, 150 pixels on each
  // side (75 stored pixels).
  const std::vector<uint8_t> fit = imported("Wide300.png", picture_fit);
  ASSERT_EQ(fit.size(), 43204u);
  for (int Y : {0, 45, 89}) {
    EXPECT_EQ(word_at(fit, 0, Y), 0);
    EXPECT_EQ(word_at(fit, 74, Y), 0);
    EXPECT_NE(word_at(fit, 76, Y), 0);
    EXPECT_NE(word_at(fit, 163, Y), 0);
    EXPECT_EQ(word_at(fit, 165, Y), 0);
    EXPECT_EQ(word_at(fit, 239, Y), 0);
  }
}

// A photo taken with the camera turned is stored as it was held: each of
// the eight orientation tags (in both byte orders of the Exif block) on
// pixels stored turned the way that tag describes gives the upright picture.
TEST_F(picture_decoding, a_jpeg_turned_by_its_orientation_tag_is_stored_upright) {
  // Upright: 720 x 270 (the frame's shape), a red block at the top left and
  // a blue one at the bottom right on a soft grey-green ground.
  auto upright = [](int x, int y) -> rgb {
    if (x < 120 && y < 90) return {230, 20, 20};
    if (x >= 600 && y >= 180) return {20, 20, 230};
    return {uint8_t(90 + x / 8), uint8_t(140 + y / 4), 110};
  };
  convert_bmp(host_of("Upright.png"), 720, 270, upright, "PNG:");
  // How each tag's pixels are stored: the upright picture turned back.
  const char* stored_as[9] = {"", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate -90", "-transverse",
                              "-rotate 90"};
  run("convert " + quoted(host_of("Upright.png")) + " -quality 95 " + quoted(host_of("Tag1.jpg")));
  const std::vector<uint8_t> want = imported("Tag1.jpg");
  ASSERT_EQ(want.size(), 43204u);
  EXPECT_EQ(picture_source.orientation, 1);
  const uint16_t red = word_at(want, 20, 15), blue = word_at(want, 230, 85);
  EXPECT_EQ(red & 0x1F, 0x1C) << std::hex << red;           // red channel high
  EXPECT_EQ(blue >> 11, 0x1C) << std::hex << blue;          // blue channel high
  for (const char* order : {"MM", "II"})
    for (int tag = 1; tag <= 8; ++tag) {
      const std::string base = std::string("Tag") + order + std::to_string(tag) + ".jpg";
      SCOPED_TRACE(base);
      run("convert " + quoted(host_of("Upright.png")) + " " + stored_as[tag] + " -quality 95 " +
          quoted(host_of(base)));
      run("exiftool -q -n -overwrite_original -ExifByteOrder=" + std::string(order) +
          " -Orientation=" + std::to_string(tag) + " " + quoted(host_of(base)));
      const std::vector<uint8_t> got = imported(base);
      ASSERT_EQ(got.size(), 43204u);
      EXPECT_EQ(picture_source.orientation, tag);
      EXPECT_EQ(picture_source.width, 720u);
      EXPECT_EQ(picture_source.height, 270u);
      EXPECT_GE(psnr(shown(got), shown(want)), 35.0);
      EXPECT_EQ(word_at(got, 20, 15), red) << std::hex << word_at(got, 20, 15);
      EXPECT_EQ(word_at(got, 230, 85), blue) << std::hex << word_at(got, 230, 85);
    }
}

// Files that are no picture, broken ones and ones that claim an absurd size
// are refused with their reason, and nothing is stored.
TEST_F(picture_decoding, hostile_files_are_refused_with_their_reason_and_store_nothing) {
  auto plain = [](int x, int y) { return rgb{uint8_t(x), uint8_t(y), 99}; };
  convert_bmp(host_of("Good.png"), 200, 100, plain, "PNG:");
  convert_bmp(host_of("Good.jpg"), 200, 100, plain, "JPG:");
  const std::vector<uint8_t> png = read_bytes(host_of("Good.png"));
  std::vector<uint8_t> jpg = read_bytes(host_of("Good.jpg"));

  write_bytes(host_of("One.png"), {0x89});
  write_bytes(host_of("Empty.jpg"), {});
  write_bytes(host_of("Notes.png"), std::vector<uint8_t>(400, 'a'));
  write_bytes(host_of("Noise.tga"), std::vector<uint8_t>(20, 0xEE));
  write_bytes(host_of("Cut.png"), std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
  std::vector<uint8_t> broken = png;
  for (size_t i = 60; i < broken.size() - 20; i += 7) broken[i] ^= 0x5A;  // inside the pixel data
  write_bytes(host_of("Broken.png"), broken);
  // The frame header (SOF0) made to claim 65,535 x 65,535, and 16,001 x 2.
  size_t sof = 2;
  while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, jpg.size());
  auto claim = [&](const char* file, uint16_t w, uint16_t hgt) {
    std::vector<uint8_t> v = jpg;
    v[sof + 5] = uint8_t(hgt >> 8), v[sof + 6] = uint8_t(hgt);
    v[sof + 7] = uint8_t(w >> 8), v[sof + 8] = uint8_t(w);
    write_bytes(host_of(file), v);
  };
  claim("Huge.jpg", 65535, 65535);
  claim("Wide.jpg", 16001, 2);
  // A Huffman table claiming 320 symbols, more than its 256 places: the
  // decoder underneath would write past the table (the sanitizer build
  // stops there), so the file is refused before it gets there.
  {
    std::vector<uint8_t> v = jpg;
    size_t dht = 2;
    while (dht + 21 < v.size() && !(v[dht] == 0xFF && v[dht + 1] == 0xC4)) ++dht;
    ASSERT_LT(dht + 21, v.size());
    for (size_t i = 0; i < 16; ++i) v[dht + 5 + i] = 20;
    write_bytes(host_of("Overflow.jpg"), v);
    // The same with the file ending amid the counts: the decoder reads on
    // past the end as zeros.
    v.resize(dht + 5 + 13);
    write_bytes(host_of("Cut table.jpg"), v);
  }
  // A PNG whose header claims 20,000 pixels of height: its checksum is
  // left as it was, which the decoder does not check, so only the size
  // refuses it.
  std::vector<uint8_t> tall = png;
  tall[20] = 0, tall[21] = 0, tall[22] = 0x4E, tall[23] = 0x20;
  write_bytes(host_of("Tall.png"), tall);
  // ImageMagick's own palette BMP is packed with RLE, a form the decoder
  // does not read.
  convert_bmp(host_of("Packed.bmp"), 300, 100, plain, "-colors 64 -type Palette BMP3:");
  ASSERT_EQ(read_bytes(host_of("Packed.bmp"))[30], 1);  // BI_RLE8

  struct row {
    const char* file;
    uint8_t result;
    const char* reason;
  } rows[] = {
      {"One.png", picture_unreadable, "not a picture the assistant can read"},
      {"Empty.jpg", picture_unreadable, "not a picture the assistant can read"},
      {"Notes.png", picture_unreadable, "not a picture the assistant can read"},
      {"Noise.tga", picture_unreadable, "not a picture the assistant can read"},
      {"Packed.bmp", picture_unreadable, "not a picture the assistant can read"},
      {"Cut.png", picture_damaged, "damaged"},
      {"Broken.png", picture_damaged, "damaged"},
      {"Overflow.jpg", picture_damaged, "damaged"},
      {"Cut table.jpg", picture_damaged, "damaged"},
      {"Huge.jpg", picture_too_large, "larger than 16,000 x 16,000 pixels"},
      {"Wide.jpg", picture_too_large, "larger than 16,000 x 16,000 pixels"},
      {"Tall.png", picture_too_large, "larger than 16,000 x 16,000 pixels"},
      {"Missing.png", picture_cannot_open, "cannot be opened"},
  };
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    EXPECT_TRUE(imported(r.file).empty());
    EXPECT_EQ(last_result, r.result);
    EXPECT_STREQ(picture_reason(last_result), r.reason);
  }
  EXPECT_EQ(fs_header.file_count, files);
  // The good ones still go in.
  EXPECT_EQ(imported("Good.png").size(), 43204u);
  EXPECT_EQ(imported("Good.jpg").size(), 43204u);
}

// The orientation reader stays inside the bytes it is given, whatever they
// claim.
TEST(picture_orientation, the_exif_reader_stays_within_its_bytes) {
  // SOI, APP1 "Exif" with an "MM" TIFF header and one entry.
  std::vector<uint8_t> good = {0xFF, 0xD8, 0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42,
                               0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(picture_jpeg_orientation(good.data(), uint32_t(good.size())), 6);
  // Every shorter piece of it: read only as far as it goes.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    EXPECT_EQ(picture_jpeg_orientation(cut.data(), uint32_t(cut.size())), 1) << n;
  }
  struct row {
    const char* what;
    size_t at;
    uint8_t value;
  } rows[] = {
      {"IFD offset far behind", 19, 0xF0},  {"another tag", 23, 0x13},         {"value 9", 31, 9},
      {"value 0", 31, 0},                   {"not SHORT", 25, 4},              {"segment length 1", 5, 1},
      {"byte order unknown", 12, 'X'},     {"TIFF mark wrong", 15, 43},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> v = good;
    v[r.at] = r.value;
    EXPECT_EQ(picture_jpeg_orientation(v.data(), uint32_t(v.size())), 1) << r.what;
  }
  // More entries claimed than the block holds, none of them the tag: the
  // search ends at the block's end (ASan watches the reads).
  std::vector<uint8_t> many = good;
  many[21] = 0x40;
  many[23] = 0x13;
  EXPECT_EQ(picture_jpeg_orientation(many.data(), uint32_t(many.size())), 1);
}

}  // namespace
