// layoutc's pictures: a canvas of colour words and the primitives that the
// drawing commands of a picture block use. Shapes are antialiased (each
// pixel sampled 4 x 4); text is drawn with the program's own bitmap fonts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/gfx.h"

namespace layoutc {

// A colour word from 8-bit red, green and blue (each clamped to 0..255).
uint16_t rgb_word(int r, int g, int b);
// Colour a blended towards b by t (0..1).
uint16_t mix(uint16_t a, uint16_t b, double t);

// A picture being drawn. On a clear backdrop each pixel also keeps how much
// of it is covered; what stays less than half covered is written as
// picture_clear_colour, which a button leaves undrawn (its rounded corners
// then show whatever lies under it).
struct canvas {
  int w = 0, h = 0;
  std::vector<uint16_t> px;
  std::vector<double> cover;  // 0..1 per pixel on a clear backdrop, else empty
  void init(int width, int height, uint16_t colour, bool clear = false) {
    w = width;
    h = height;
    px.assign(size_t(w) * h, colour);
    cover.assign(clear ? size_t(w) * h : 0, 0.0);
  }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  void set(int x, int y, uint16_t c) {
    if (!inside(x, y)) return;
    px[size_t(y) * w + x] = c;
    if (!cover.empty()) cover[size_t(y) * w + x] = 1;
  }
  uint16_t get(int x, int y) const {
    if (inside(x, y)) return px[size_t(y) * w + x];
    return 0xFFFF;
  }
  // Blends colour c over the pixel with coverage a (0..1); over a clear
  // pixel the colour is c itself, only the coverage grows.
  void blend(int x, int y, uint16_t c, double a) {
    if (a <= 0) return;
    if (a >= 1) {
      set(x, y, c);
      return;
    }
    if (!inside(x, y)) return;
    if (cover.empty()) {
      set(x, y, mix(get(x, y), c, a));
      return;
    }
    double& under = cover[size_t(y) * w + x];
    const double total = a + under * (1 - a);
    px[size_t(y) * w + x] = mix(get(x, y), c, a / total);
    under = total;
  }
  // The colour word written for pixel k: drawn colours never equal the
  // clear word (one step of green away, not to be seen).
  uint16_t word(size_t k) const {
    if (!cover.empty() && cover[k] < 0.5) return picture_clear_colour;
    return px[k] == picture_clear_colour ? uint16_t(px[k] ^ 0x0020) : px[k];
  }
};

void fill_rect(canvas& cv, int x, int y, int w, int h, uint16_t c);
void vgrad(canvas& cv, int x, int y, int w, int h, uint16_t c1, uint16_t c2);
void round_grad(canvas& cv, int x, int y, int w, int h, int r, uint16_t c1, uint16_t c2);
void round_outline(canvas& cv, int x, int y, int w, int h, int r, int t, uint16_t c);
void disc(canvas& cv, double cx, double cy, double r, uint16_t c);
void ring(canvas& cv, double cx, double cy, double r, double t, uint16_t c);
// Filled polygon, even-odd; p holds x, y pairs.
void polygon(canvas& cv, const std::vector<double>& p, uint16_t c);
// A thick line as a quadrilateral.
void thick_line(canvas& cv, double x1, double y1, double x2, double y2, double t, uint16_t c);
void text_at(canvas& cv, int font, int x, int y, uint16_t c, const std::string& s);
void text_centred(canvas& cv, int font, int x, int y, int w, uint16_t c, const std::string& s);

// The colours of a raised button face.
struct style {
  uint16_t top, bottom, edge, text;
};
// The style of that name (blue, green, red, amber, grey, slate, navy, teal,
// purple, dark); an unknown name is an error of the source.
const style& find_style(const std::string& name);

// Icon `name` inside a box of size s at (x, y), drawn in colour c; an
// unknown name is an error of the source.
void icon(canvas& cv, const std::string& name, double x, double y, double s, uint16_t c);

}  // namespace layoutc
