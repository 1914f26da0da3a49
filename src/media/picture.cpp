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
constexpr uint32_t bmp_pixel_bytes = bmp_row_bytes * bmp_height;
constexpr long bmp_offset_field = 10;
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
  // The headers and the pixels as far as the file goes; whatever is missing
  // reads as 255.
  static uint8_t head[bmp_pixel_offset];
  static uint8_t pixels[bmp_pixel_bytes];
  std::memset(head, 0xFF, sizeof head);
  std::memset(pixels, 0xFF, sizeof pixels);
  // A file too short to hold the fields checked below fails the width.
  std::fread(head, 1, sizeof head, f);
  long file_size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) file_size = std::ftell(f);

  uint8_t result = picture_stored;
  const uint32_t offset = le32(head + bmp_offset_field);
  if (le16(head + 18) != bmp_width) {
    result = picture_bad_width;
  } else if (le16(head + 22) != bmp_height) {
    result = picture_bad_height;
  } else if (le16(head + 28) != 24) {
    result = picture_bad_depth;
  } else if (file_size < 0 || offset > uint64_t(file_size)) {
    result = picture_offset_outside;
  } else if (offset < uint32_t(bmp_pixel_offset)) {
    result = picture_offset_in_header;
  } else if (std::fseek(f, long(offset), SEEK_SET) == 0) {
    std::fread(pixels, 1, sizeof pixels, f);
  }
  std::fclose(f);
  if (result != picture_stored) return result;

  // The file's rows run from the bottom of the image; each pixel is blue,
  // green, red.
  for (int r = 0; r < bmp_height; ++r) {
    const uint8_t* row = pixels + uint32_t(r) * bmp_row_bytes;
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
