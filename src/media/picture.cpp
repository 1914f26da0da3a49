#include "media/picture.h"

#include <cstdio>
#include <cstring>

#include "base/le.h"
#include "media/store.h"
#include "platform/files.h"
#include "storage/fs.h"

uint8_t picture_pixels[bmp_height][bmp_width][3];

namespace {
constexpr uint32_t bmp_row_bytes = bmp_width * 3;  // a multiple of 4: no row padding
constexpr uint32_t bmp_read_size = bmp_pixel_offset + bmp_row_bytes * bmp_height;
}  // namespace

uint16_t picture_colour(uint8_t red, uint8_t green, uint8_t blue) {
  return uint16_t(((blue & 0xF8) << 8) | ((green & 0xFC) << 3) | (red >> 3));
}

void picture_name_of(const char* path, char* name) {
  const int length = int(std::strlen(path));
  const int end = length - 4;
  int p = -1;
  for (int i = end; i >= 2; --i)
    if (i < length && path[i] == '\\') {
      p = i;
      break;
    }
  int n = 0;
  for (int i = p + 1; i < end && n < picture_base_limit; ++i) name[n++] = path[i];
  name[n++] = '~';
  name[n] = 0;
}

uint8_t picture_convert_file(const char* path, const char* name) {
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) return picture_cannot_open;
  // The file as far as it goes; whatever is missing reads as 255.
  static uint8_t file[bmp_read_size];
  const size_t got = std::fread(file, 1, sizeof file, f);
  std::fclose(f);
  std::memset(file + got, 0xFF, sizeof file - got);

  if (le16(file + 18) != bmp_width) return picture_bad_width;
  if (le16(file + 22) != bmp_height) return picture_bad_height;
  if (le16(file + 28) != 24) return picture_bad_depth;

  // The file's rows run from the bottom of the image; each pixel is blue,
  // green, red.
  for (int r = 0; r < bmp_height; ++r) {
    const uint8_t* row = file + bmp_pixel_offset + uint32_t(r) * bmp_row_bytes;
    uint8_t(*image_row)[3] = picture_pixels[bmp_height - 1 - r];
    for (int x = 0; x < bmp_width; ++x) {
      image_row[x][0] = row[3 * x + 2];
      image_row[x][1] = row[3 * x + 1];
      image_row[x][2] = row[3 * x];
    }
  }

  static uint8_t out[fs_max_header + picture_data_size];
  const int h = fs_make_header(out, name, "", "Picture", "1.00");
  if (h < 0) return picture_cannot_open;
  uint8_t* d = out + h;
  put_le16(d, picture_width);
  put_le16(d + 2, picture_height);
  d += 4;
  for (int y = 0; y < picture_height; ++y) {
    const uint8_t(*top)[3] = picture_pixels[2 * y];
    const uint8_t(*bottom)[3] = picture_pixels[2 * y + 1];
    for (int x = 0; x < picture_width; ++x) {
      uint8_t c[3];
      for (int k = 0; k < 3; ++k)
        c[k] = uint8_t((top[2 * x][k] + bottom[2 * x][k] + top[2 * x + 1][k] + bottom[2 * x + 1][k]) >> 2);
      put_le16(d, picture_colour(c[0], c[1], c[2]));
      d += 2;
    }
  }
  return media_store(out, uint32_t(h) + picture_data_size) == fs_ok ? picture_stored : picture_store_full;
}
