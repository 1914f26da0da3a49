// Controller pictures from BMP files: a 480 x 180, 24-bit BMP is halved in
// both directions by averaging 2 x 2 blocks and stored as a 240 x 90 picture
// of 16-bit colour words (blue 15..11, green 10..5, red 4..0), the form the
// display draws.
#pragma once
#include <cstdint>

constexpr int bmp_width = 480;
constexpr int bmp_height = 180;
// Where the pixels of the files with the classic 40-byte information header
// begin, behind it and the 14-byte file header. Newer writers (ImageMagick's
// default BMP has a 124-byte header) say in the file header where theirs
// begin, and the pixels are read from there.
constexpr int bmp_pixel_offset = 54;
constexpr int picture_width = bmp_width / 2;
constexpr int picture_height = bmp_height / 2;
constexpr uint32_t picture_data_size = 4 + uint32_t(picture_width) * picture_height * 2;
// A picture's name: the BMP's base name cut to 23 characters, then "~".
constexpr int picture_base_limit = 23;

// The BMP's pixels as red, green, blue, top row first.
extern uint8_t picture_pixels[bmp_height][bmp_width][3];

enum : uint8_t {
  picture_stored = 0,
  picture_cannot_open = 1,
  picture_bad_width = 2,
  picture_bad_height = 3,
  picture_bad_depth = 4,
  picture_store_full = 5,  // the store refused the file; nothing was written
  picture_offset_outside = 6,    // the pixel-offset field points behind the file's end
  picture_offset_in_header = 7,  // ... or into the headers in front of the pixels
};

// The colour word of one 8-bit red, green, blue triple.
uint16_t picture_colour(uint8_t red, uint8_t green, uint8_t blue);

// The store name for a chosen file: the characters after the last "\" (at
// position 2 or later) up to the four-character extension, cut to 23, and
// "~". `name` holds 32 bytes.
void picture_name_of(const char* path, char* name);

// Reads the BMP at `path` (a Windows-style path), checks width, height and
// bits per pixel in that order, then the pixel-offset field, and stores the
// picture as `name`, category "Picture", version "1.00". Pixel bytes
// missing at the end of the file read as 255.
uint8_t picture_convert_file(const char* path, const char* name);
