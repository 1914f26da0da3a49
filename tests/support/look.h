// What the user sees of a page the real core drew: whether a widget's
// picture or a text still shows whole on the frame, whether a drawn text's
// box runs into a rectangle, and the colours at places of the frame.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/gfx.h"
#include "display/widget.h"

namespace look {

struct box {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
};

inline box of(const button_rec& b) { return {b.x, b.y, b.width, b.height}; }
inline box of(const field_rec& f) { return {f.x, f.y, f.width, f.height}; }

// The pixels a drawn text covers: its glyph cells, from where it started.
inline box of(const gfx_text_record& r) {
  return {r.x, r.y, gfx_text_width(r.font, r.text.c_str()), gfx_font_height(r.font)};
}

inline bool overlap(const box& a, const box& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

inline std::string str(const box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
         std::to_string(b.h);
}

inline std::vector<uint32_t> grab(const box& b) {
  std::vector<uint32_t> v;
  for (int y = b.y; y < b.bottom(); ++y)
    for (int x = b.x; x < b.right(); ++x) v.push_back(gfx_rgb_at(x, y));
  return v;
}

// How many pixels of `area` change when `redraw` draws over the frame as it
// is. Drawing a thing again that shows whole changes nothing; what covered
// part of it, or a gap punched into it, shows up as changed pixels. The
// frame keeps the redrawn state.
inline int changed_by(const box& area, const std::function<void()>& redraw) {
  const std::vector<uint32_t> before = grab(area);
  redraw();
  const std::vector<uint32_t> after = grab(area);
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) ++changed;
  return changed;
}

// Whether the frame shows the button's whole picture; the frame is left as
// it was.
inline bool shows(const button_rec& b) {
  const box area = of(b);
  const std::vector<uint32_t> before = grab(area);
  widget_draw_button(&b);
  const bool same = grab(area) == before;
  const uint16_t colour = draw_colour;
  size_t i = 0;
  for (int y = area.y; y < area.bottom(); ++y)
    for (int x = area.x; x < area.right(); ++x, ++i) {
      const uint32_t c = before[i];
      draw_colour = uint16_t(((c & 0xFF) >> 3) << 11 | ((c >> 8 & 0xFF) >> 2) << 5 | (c >> 16 & 0xFF) >> 3);
      gfx_pixel(uint16_t(x), uint16_t(y));
    }
  draw_colour = colour;
  return same;
}

// Button record n of a layout file of the store, as a page loads it (the
// page being built keeps its layout name).
inline button_rec layout_record(const char* layout, int n) {
  char kept[sizeof layout_name];
  for (size_t i = 0; i < sizeof kept; ++i) kept[i] = layout_name[i];
  layout_use(layout);
  button_rec b;
  layout_button(&b, n);
  layout_use(kept);
  return b;
}

// Pixels of a button's picture (opaque, the size of its record) that the
// frame does not show.
inline int hidden_pixels(const button_rec& b) {
  return changed_by(of(b), [&] { widget_draw_button(&b); });
}

// Ink of a text field's text that the frame does not show (only the glyphs
// are drawn again, never the background).
inline int hidden_ink(const field_rec& f, const char* text) {
  field_rec ink = f;
  ink.flags = uint16_t(ink.flags | field_transparent);
  const int width = gfx_text_width(f.font, text);
  box area{f.x, f.y, width > f.width ? width : f.width, gfx_font_height(f.font)};
  return changed_by(area, [&] { widget_draw_field(&ink, text); });
}

}  // namespace look
