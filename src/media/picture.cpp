/*
 * Turns 24-bit bitmap files of one fixed size into stored pictures. picture_convert_file checks
 * the standard BMP header fields and reads the bottom-up blue-green-red rows into picture_pixels
 * as top-down red-green-blue. picture_store_image then averages the image down by half in each
 * direction, packs each pixel into a 16-bit colour word and puts the words behind a store header
 * for media_store. The path helpers find a picture ending and build a store name from a path, and
 * picture_reason turns each result code into a message.
 */
#include "media/picture.h"

#include <cstdio>
#include <cstring>

#include "base/le.h"
#include "base/text.h"
#include "media/store.h"
#include "platform/files.h"
#include "storage/fs.h"

picture_image picture_pixels;

namespace {
constexpr uint32_t bmp_row_bytes = bmp_width * 3;  // a multiple of 4: no row padding
constexpr uint32_t bmp_pixel_bytes = bmp_row_bytes * bmp_height;
// This is the byte position of the BMP header's 32-bit pixel-data offset.
constexpr long bmp_offset_field = 10;

// The length of the picture ending `path` ends in (".jpeg" 5, ".png" 4),
// 0 for none.
int kind_length(const char* path) {
  return int(text_ending_in(path, uint32_t(std::strlen(path)), picture_file_kinds));
}

}  // namespace

bool picture_is_picture_file(const char* path) { return kind_length(path) > 0; }

uint16_t picture_colour(uint8_t red, uint8_t green, uint8_t blue) {
  // Blue goes into the top five bits, green into the middle six and red into the low five: red 255
  // gives 0x001F and blue 255 gives 0xF800.
  return uint16_t(((blue & 0xF8) << 8) | ((green & 0xFC) << 3) | (red >> 3));
}

void picture_name_of(const char* path, char* name) {
  const int length = int(std::strlen(path));
  const int ending = kind_length(path);
  // When no picture ending matches, four characters are still dropped from the end.
  const int end = length - (ending ? ending : 4);
  int p = -1;
  // The backslash search stops at position 2, so a separator at position 0 or 1 is not found and
  // the name then starts at the beginning of the path.
  for (int i = end; i >= 2; --i)
    if (i < length && path[i] == '\\') {
      p = i;
      break;
    }
  int n = 0;
  // For "C:\pics\sun.png" this gives "sun~". Up to picture_base_limit characters plus '~' and the
  // NUL are written, so name must hold picture_base_limit + 2 bytes.
  for (int i = p + 1; i < end && n < picture_base_limit; ++i) name[n++] = path[i];
  name[n++] = '~';
  name[n] = 0;
}

bool picture_is_exact_bmp(const char* path) {
  if (text_ending_in(path, uint32_t(std::strlen(path)), ".bmp") == 0) return false;
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) return false;
  uint8_t head[30];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // All 30 bytes must be read; the width at 18, height at 22 and bit count at 28 are read as
  // 16-bit little-endian values.
  return n == sizeof head && le16(head + 18) == bmp_width && le16(head + 22) == bmp_height && le16(head + 28) == 24;
}

void picture_reduce(const picture_image& image, uint16_t words[picture_height][picture_width]) {
  for (int y = 0; y < picture_height; ++y) {
    // Each output row draws on two source rows, and each output pixel averages a 2x2 block with
    // the sum shifted right by 2: 10, 20, 30 and 40 give 25.
    const uint8_t(*top)[3] = image[2 * y];
    const uint8_t(*bottom)[3] = image[2 * y + 1];
    for (int x = 0; x < picture_width; ++x) {
      uint8_t c[3];
      for (int k = 0; k < 3; ++k)
        c[k] = uint8_t((top[2 * x][k] + bottom[2 * x][k] + top[2 * x + 1][k] + bottom[2 * x + 1][k]) >> 2);
      words[y][x] = picture_colour(c[0], c[1], c[2]);
    }
  }
}

uint8_t picture_store_image(const picture_image& image, const char* name) {
  // The buffers are static so they stay off the stack; calls to this function therefore must not
  // overlap.
  static uint8_t out[fs_max_header + picture_data_size];
  static uint16_t words[picture_height][picture_width];
  const int h = fs_make_header(out, name, "", "Picture", "1.00");
  // A header that cannot be made is reported as picture_cannot_open.
  if (h < 0) return picture_cannot_open;
  uint8_t* d = out + h;
  put_le16(d, picture_width);
  put_le16(d + 2, picture_height);
  d += 4;
  picture_reduce(image, words);
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x) {
      put_le16(d, words[y][x]);
      d += 2;
    }
  return media_store(out, uint32_t(h) + picture_data_size) == fs_ok ? picture_stored : picture_store_full;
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
  // If seeking or ftell fails, file_size stays -1 and the check below reports the offset as
  // outside the file.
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
    // Source row r goes to image row height - 1 - r.
    uint8_t(*image_row)[3] = picture_pixels[bmp_height - 1 - r];
    for (int x = 0; x < bmp_width; ++x) {
      image_row[x][0] = row[3 * x + 2];
      image_row[x][1] = row[3 * x + 1];
      image_row[x][2] = row[3 * x];
    }
  }
  return picture_store_image(picture_pixels, name);
}

const char* picture_reason(uint8_t result) {
  switch (result) {
    // Success gives an empty text, and codes not listed give "not stored".
    case picture_stored: return "";
    case picture_cannot_open: return "cannot be opened";
    case picture_bad_width:
    case picture_bad_height:
    case picture_bad_depth: return "not a picture the assistant can read";
    case picture_offset_outside:
    case picture_offset_in_header:
    case picture_damaged: return "damaged";
    case picture_unreadable: return "not a picture the assistant can read";
    case picture_too_large: return "larger than 16,000 x 16,000 pixels";
    case picture_no_memory: return "too large for the memory free";
    case picture_name_in_use: return "name already in use";
    case picture_store_full: return "storage full";
    default: return "not stored";
  }
}
