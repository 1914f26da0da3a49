// What a screenshot shows: the PNG the harness wrote, decoded by stb_image
// (a decoder of its own, not the program's writer), against the frame the
// harness holds; and whether a drawn text shows whole in it.
// A test program that includes this links qa_stb for the header (the
// decoder itself is compiled into the program's media library).
#pragma once
#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/gfx.h"

struct screenshot_pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, rows from the top; empty when the file is no picture
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

inline screenshot_pixels read_screenshot(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  screenshot_pixels out;
  int channels = 0;
  unsigned char* p = bytes.empty() ? nullptr
                                   : stbi_load_from_memory(bytes.data(), int(bytes.size()), &out.width,
                                                           &out.height, &channels, 3);
  if (!p) return screenshot_pixels{};
  out.rgb.resize(size_t(out.width) * size_t(out.height));
  for (size_t i = 0; i < out.rgb.size(); ++i)
    out.rgb[i] = uint32_t(p[3 * i]) << 16 | uint32_t(p[3 * i + 1]) << 8 | p[3 * i + 2];
  stbi_image_free(p);
  return out;
}

// Pixels of the screenshot unlike the frame (every pixel when the sizes
// differ).
inline int pixels_unlike_frame(const screenshot_pixels& s) {
  if (s.width != frame_width || s.height != frame_height) return frame_width * frame_height;
  int unlike = 0;
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x)
      if (s.at(x, y) != gfx_rgb_at(x, y)) ++unlike;
  return unlike;
}

// The ink of a drawn text as its font draws it at its place: the pixels
// that drawing it alone on a white frame sets. The frame, its dirty state,
// the colour and the text log are left as they were.
inline std::vector<std::pair<int, int>> text_ink(const gfx_text_record& t) {
  std::vector<uint8_t> kept(sizeof frame_pixels);
  std::memcpy(kept.data(), frame_pixels, sizeof frame_pixels);
  const bool dirty = frame_dirty;
  const gfx_rect rect = dirty_rect;
  const uint16_t colour = draw_colour;
  const bool logging = gfx_text_log_on;
  gfx_text_log_on = false;
  std::memset(frame_pixels, 0xFF, sizeof frame_pixels);
  draw_colour = 0;
  gfx_text(t.font, uint16_t(t.x), uint16_t(t.y), t.text.c_str(), 0, 0);
  std::vector<std::pair<int, int>> ink;
  const int h = gfx_font_height(t.font);
  for (int y = t.y; y < t.y + h && y < frame_height; ++y)
    for (int x = t.x; x < frame_width; ++x)
      if (gfx_rgb_at(x, y) != 0xFFFFFF) ink.push_back({x, y});
  std::memcpy(frame_pixels, kept.data(), sizeof frame_pixels);
  frame_dirty = dirty;
  dirty_rect = rect;
  draw_colour = colour;
  gfx_text_log_on = logging;
  return ink;
}

// Ink pixels of the text that the screenshot does not show in the text's
// colour; -1 when the text has no ink at all.
inline int text_ink_missing(const screenshot_pixels& s, const gfx_text_record& t) {
  const std::vector<std::pair<int, int>> ink = text_ink(t);
  if (ink.empty() || s.rgb.empty()) return -1;
  uint8_t c[3];
  gfx_expand(t.colour, c);
  const uint32_t colour = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  int missing = 0;
  for (auto [x, y] : ink)
    if (s.at(x, y) != colour) ++missing;
  return missing;
}
