// Controller pictures from the user's picture files. A 480 x 180, 24-bit BMP
// is halved in both directions by averaging 2 x 2 blocks and stored as a
// 240 x 90 picture of 16-bit colour words (blue 15..11, green 10..5, red
// 4..0), the form the display draws. Pictures of other kinds and sizes are
// decoded (media/picture_decode.h), framed to 480 x 180 and then take the
// very same path.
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
// A picture's name: the file's base name cut to 23 characters, then "~".
constexpr int picture_base_limit = 23;

// A 480 x 180 image as red, green, blue, top row first.
using picture_image = uint8_t[bmp_height][bmp_width][3];

// The BMP's pixels as red, green, blue, top row first.
extern picture_image picture_pixels;

enum : uint8_t {
  picture_stored = 0,
  picture_cannot_open = 1,
  picture_bad_width = 2,
  picture_bad_height = 3,
  picture_bad_depth = 4,
  picture_store_full = 5,  // the store refused the file; nothing was written
  picture_offset_outside = 6,    // the pixel-offset field points behind the file's end
  picture_offset_in_header = 7,  // ... or into the headers in front of the pixels
  picture_unreadable = 8,        // no kind of picture the assistant reads
  picture_damaged = 9,           // a kind it reads, but the data is broken or cut short
  picture_too_large = 10,        // wider or higher than picture_max_side
  picture_no_memory = 11,        // the system had no memory for the decoded picture
  picture_name_in_use = 12,      // a stored file already has the picture's name
};

// The endings of the picture files the assistant takes, separated by
// spaces as the Select File page's filter takes them (any case matches).
constexpr const char* picture_file_kinds = ".png .jpg .jpeg .gif .bmp .tga";
// Whether `path` ends in one of them (any case).
bool picture_is_picture_file(const char* path);

// The colour word of one 8-bit red, green, blue triple.
uint16_t picture_colour(uint8_t red, uint8_t green, uint8_t blue);

// The store name for a chosen file: the characters after the last "\" (at
// position 2 or later) up to the file's ending (".jpeg" and the other
// picture endings; otherwise its last four characters), cut to 23, and "~".
// `name` holds 32 bytes.
void picture_name_of(const char* path, char* name);

// Reads the BMP at `path` (a Windows-style path), checks width, height and
// bits per pixel in that order, then the pixel-offset field, and stores the
// picture as `name`, category "Picture", version "1.00". Pixel bytes
// missing at the end of the file read as 255.
uint8_t picture_convert_file(const char* path, const char* name);

// Whether the file at `path` is a BMP the conversion above takes as it is:
// named ".bmp", 480 x 180, 24 bits per pixel by its header.
bool picture_is_exact_bmp(const char* path);

// The 240 x 90 colour words of a 480 x 180 image: each 2 x 2 block's
// channels averaged (sum shifted right by 2), then the colour word. Row by
// row from the top.
void picture_reduce(const picture_image& image, uint16_t words[picture_height][picture_width]);

// Stores a 480 x 180 image as the picture `name` by the path above.
uint8_t picture_store_image(const picture_image& image, const char* name);

// The short reason a refused picture is given in lists ("damaged"); empty
// for picture_stored.
const char* picture_reason(uint8_t result);
