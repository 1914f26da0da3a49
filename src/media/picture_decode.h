// Pictures of any common kind and size made into the 480 x 180 image the
// stored-picture path takes: PNG, JPEG (baseline and progressive, turned
// upright by its orientation tag), GIF (its first frame), BMP (palettes of
// 1, 4 and 8 bits, 16, 24 and 32 bits, top-down, bit fields) and TGA are
// decoded by stb_image, then scaled with a cubic filter (stb_image_resize)
// and framed. Transparent parts are laid on black.
#pragma once
#include <cstdint>

#include "media/picture.h"

// How a picture that is not 480 x 180 is framed.
enum : uint8_t {
  picture_fill = 0,     // scaled to cover the frame, the overhang cut off evenly on both sides
  picture_fit = 1,      // scaled to lie inside the frame, centred, the rest black
  picture_stretch = 2,  // scaled to the frame in each direction on its own
  picture_framing_count = 3,
};
constexpr uint8_t picture_all_framings = (1 << picture_framing_count) - 1;

// Pictures wider or higher than this are refused before anything is
// decoded, whatever their file says of themselves. 16,000 (the limit the
// messages name); the fuzz target lowers it, so that its inputs, which
// claim any size, are decoded at a pace worth fuzzing.
extern uint32_t picture_max_side;

// The decoded picture's framings (only those asked for are made), and
// what the decoding found.
extern picture_image picture_framed[picture_framing_count];
struct picture_source_info {
  uint32_t width = 0, height = 0;  // upright, after the orientation tag
  uint8_t orientation = 1;         // the JPEG orientation tag, 1 .. 8 (1 when none)
  bool exact = false;              // exactly 480 x 180: every framing is the picture itself
};
extern picture_source_info picture_source;

// Decodes the picture file at `path` (a Windows-style or host path) and
// makes the framings whose bits (1 << framing) are set in `framings`.
// Returns picture_stored (0) when they are made, otherwise picture_cannot_open,
// picture_unreadable, picture_damaged, picture_too_large or picture_no_memory.
// The file is read through the platform layer as it is needed, never held
// whole; the decoded picture is freed before the call returns.
uint8_t picture_decode(const char* path, uint8_t framings);

// Frames a decoded picture (`channels` 1 grey, 2 grey and alpha, 3 RGB, 4
// RGBA, rows from the top) as it would show after the orientation tag,
// into `out`. Used by picture_decode; tests and the fuzz target call it too.
// False (and `out` black) when the pixels make no picture or the resizer
// found no memory.
bool picture_frame(const uint8_t* pixels, uint32_t width, uint32_t height, int channels, uint8_t orientation,
                   uint8_t framing, picture_image& out);

// The orientation tag (1 .. 8) of a JPEG's Exif block, read from the file's
// marker segments in front of its image data; 1 when it has none or it
// cannot be read. Bounded: only segment headers and one Exif block of at
// most 64 KiB are read.
uint8_t picture_jpeg_orientation(const uint8_t* data, uint32_t size);

// The whole way of a picture file into the store, as dropped files and
// qstore take it: a BMP that picture_is_exact_bmp accepts goes through
// picture_convert_file as it is; any other picture is decoded, framed by
// `framing` and stored as `name`.
uint8_t picture_import_file(const char* path, const char* name, uint8_t framing);
