// layoutc's drawing: colours, the antialiased primitives, the button
// faces' styles and the icons.
#include "draw.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <numbers>

#include "layoutc.h"

namespace layoutc {

// Packs 8-bit channels into a 16-bit word: the top five bits of blue go to bits 11..15, the top
// six of green to bits 5..10 and the top five of red to bits 0..4. For example (255, 0, 0) gives
// 31 in the low bits, 0x001F, and (255, 255, 255) gives 0xFFFF, the white used throughout.
uint16_t rgb_word(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  return uint16_t(((b >> 3) << 11) | ((g >> 2) << 5) | (r >> 3));
}

// Unpacks a colour word through gfx_expand; c[0], c[1] and c[2] are taken as red, green and blue,
// the reverse of rgb_word's channel order.
static void word_rgb(uint16_t w, int* r, int* g, int* b) {
  uint8_t c[3];
  gfx_expand(w, c);
  *r = c[0];
  *g = c[1];
  *b = c[2];
}

// Interpolates each channel on its own and rounds to the nearest integer before repacking. With a
// red channel of 0 in a and 200 in b, t = 0.25 gives 50. The round trip through 8-bit channels
// means a result at t = 0 or 1 is the input as rgb_word rebuilds it.
uint16_t mix(uint16_t a, uint16_t b, double t) {
  int ar, ag, ab, br, bg, bb;
  word_rgb(a, &ar, &ag, &ab);
  word_rgb(b, &br, &bg, &bb);
  auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return rgb_word(m(ar, br), m(ag, bg), m(ab, bb));
}

// Coverage of pixel (x, y) by a rounded rectangle, sampled 4 x 4.
static double round_cover(int x, int y, double rx, double ry, double rw, double rh, double r) {
  // Counts which of the 16 sample points, set at the centres of a 4 x 4 grid inside the pixel,
  // fall in the shape.
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      // Points outside the bounding box are out whatever the radius.
      if (px < rx || py < ry || px > rx + rw || py > ry + rh) continue;
      // Clamping the point into the box shrunk by r on every side gives the nearest point of that
      // inner box. Along a straight edge the point is its own nearest point (dx = dy = 0), so it
      // counts; only near a corner is the distance compared with r, which rounds the corner.
      double cx = std::clamp(px, rx + r, rx + rw - r);
      double cy = std::clamp(py, ry + r, ry + rh - r);
      double dx = px - cx, dy = py - cy;
      if (dx * dx + dy * dy <= r * r) ++inside;
    }
  }
  // Coverage comes in steps of 1/16, from 0 to 1.
  return inside / 16.0;
}

// Clipping to the canvas is left to canvas::set; a width or height of zero or less draws nothing.
void fill_rect(canvas& cv, int x, int y, int w, int h, uint16_t c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) cv.set(i, j, c);
}

// Row j takes t = j / (h - 1), so the first row is c1 and the last c2; with h = 5, row 2 is the
// halfway mix. A single row is plain c1.
void vgrad(canvas& cv, int x, int y, int w, int h, uint16_t c1, uint16_t c2) {
  for (int j = 0; j < h; ++j) {
    uint16_t c = mix(c1, c2, h > 1 ? double(j) / (h - 1) : 0);
    for (int i = 0; i < w; ++i) cv.set(x + i, y + j, c);
  }
}

// Same row gradient as vgrad, but each pixel is blended by its rounded-rectangle coverage so the
// corners are antialiased; a pixel is mixed by coverage, or set outright when fully covered.
void round_grad(canvas& cv, int x, int y, int w, int h, int r, uint16_t c1, uint16_t c2) {
  for (int j = 0; j < h; ++j) {
    uint16_t c = mix(c1, c2, h > 1 ? double(j) / (h - 1) : 0);
    for (int i = 0; i < w; ++i)
      cv.blend(x + i, y + j, c, round_cover(x + i, y + j, x, y, w, h, r));
  }
}

// The outline's coverage is the outer shape's minus that of a shape inset by t on every side; the
// inner radius is r - t, never below 0. With r = 6 and t = 2 the inner corner radius is 4.
void round_outline(canvas& cv, int x, int y, int w, int h, int r, int t, uint16_t c) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      double outer = round_cover(x + i, y + j, x, y, w, h, r);
      double inner = round_cover(x + i, y + j, x + t, y + t, w - 2 * t, h - 2 * t,
                                 std::max(0, r - t));
      cv.blend(x + i, y + j, c, outer - inner);
    }
  }
}

void disc(canvas& cv, double cx, double cy, double r, uint16_t c) {
  // Scans the disc's bounding square widened by one pixel on every side, so partly covered edge
  // pixels are reached.
  for (int j = int(cy - r) - 1; j <= int(cy + r) + 1; ++j) {
    for (int i = int(cx - r) - 1; i <= int(cx + r) + 1; ++i) {
      int in = 0;
      for (int s = 0; s < 16; ++s) {
        double px = i + ((s % 4) + 0.5) / 4 - cx, py = j + ((s / 4) + 0.5) / 4 - cy;
        if (px * px + py * py <= r * r) ++in;
      }
      cv.blend(i, j, c, in / 16.0);
    }
  }
}

// A sample counts when its squared distance from the centre lies between (r - t)^2 and r^2, so the
// band is t wide inside radius r.
void ring(canvas& cv, double cx, double cy, double r, double t, uint16_t c) {
  for (int j = int(cy - r) - 1; j <= int(cy + r) + 1; ++j) {
    for (int i = int(cx - r) - 1; i <= int(cx + r) + 1; ++i) {
      int in = 0;
      for (int s = 0; s < 16; ++s) {
        double px = i + ((s % 4) + 0.5) / 4 - cx, py = j + ((s / 4) + 0.5) / 4 - cy;
        double d = px * px + py * py;
        if (d <= r * r && d >= (r - t) * (r - t)) ++in;
      }
      cv.blend(i, j, c, in / 16.0);
    }
  }
}

// Filled polygon, even-odd, sampled 4 x 4 per pixel.
void polygon(canvas& cv, const std::vector<double>& p, uint16_t c) {
  // With no points the bounds stay at +1e9 / -1e9 and the scan loops below run zero times, so
  // nothing is drawn.
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  size_t n = p.size() / 2;
  for (size_t k = 0; k < n; ++k) {
    minx = std::min(minx, p[2 * k]);
    maxx = std::max(maxx, p[2 * k]);
    miny = std::min(miny, p[2 * k + 1]);
    maxy = std::max(maxy, p[2 * k + 1]);
  }
  for (int j = int(miny) - 1; j <= int(maxy) + 1; ++j) {
    for (int i = int(minx) - 1; i <= int(maxx) + 1; ++i) {
      int in = 0;
      for (int s = 0; s < 16; ++s) {
        double px = i + ((s % 4) + 0.5) / 4, py = j + ((s / 4) + 0.5) / 4;
        bool odd = false;
        // Edge a runs from the previous vertex b; starting b at n - 1 joins the last point back to
        // the first. Each edge crossed by a ray to the right of the sample flips odd.
        for (size_t a = 0, b = n - 1; a < n; b = a++) {
          double ax = p[2 * a], ay = p[2 * a + 1], bx = p[2 * b], by = p[2 * b + 1];
          // The first test only passes for edges that straddle the sample's row, so horizontal
          // edges (ay == by) never reach the division.
          if ((ay > py) != (by > py) && px < (bx - ax) * (py - ay) / (by - ay) + ax) odd = !odd;
        }
        if (odd) ++in;
      }
      cv.blend(i, j, c, in / 16.0);
    }
  }
}

// A thick line as a quadrilateral.
void thick_line(canvas& cv, double x1, double y1, double x2, double y2, double t, uint16_t c) {
  // A zero-length line draws nothing, which also keeps the division below away from zero.
  double dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return;
  // The unit normal scaled to half the thickness. For (0, 0) to (10, 0) with t = 4, len is 10, nx
  // 0 and ny 2, giving the corners (0, 2), (10, 2), (10, -2), (0, -2); the ends are square, with
  // no caps.
  double nx = -dy / len * t / 2, ny = dx / len * t / 2;
  polygon(cv, {x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny}, c);
}

// Text through the program's own bitmap fonts: the text is drawn into a
// scratch corner of the frame and copied from there.
void text_at(canvas& cv, int font, int x, int y, uint16_t c, const std::string& s) {
  // Width is clipped to the frame so the scratch corner stays on it; height is not clipped.
  int width = gfx_text_width(font, s.c_str());
  int height = gfx_font_height(font);
  if (width <= 0 || height <= 0) return;
  width = std::min(width, frame_width);
  // The corner is whitened, the text drawn in black, and every black pixel copied as colour c with
  // canvas::set, so text is not antialiased and white text pixels of the font cannot be told
  // apart.
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, uint16_t(width), uint16_t(height));
  draw_colour = 0;
  gfx_text(font, 0, 0, s.c_str(), 0, 0);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      if (gfx_rgb_at(i, j) == 0) cv.set(x + i, y + j, c);
  // Whitens the corner again afterwards; draw_colour is left as white.
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, uint16_t(width), uint16_t(height));
}

// Integer halving of the spare width: w = 100 and a text 40 wide start at x + 30; a text wider
// than w starts left of x.
void text_centred(canvas& cv, int font, int x, int y, int w, uint16_t c, const std::string& s) {
  int tw = gfx_text_width(font, s.c_str());
  text_at(cv, font, x + (w - tw) / 2, y, c, s);
}

static const std::map<std::string, style>& styles() {
  // Built once, on the first call; each entry lists top, bottom, edge and text colours in the
  // order of the style struct.
  static const std::map<std::string, style> s = {
      {"blue", {rgb_word(0x4A, 0x8B, 0xD6), rgb_word(0x1F, 0x5A, 0xA6), rgb_word(0x16, 0x40, 0x78),
                0xFFFF}},
      {"green", {rgb_word(0x5C, 0xC0, 0x64), rgb_word(0x2E, 0x8B, 0x3A), rgb_word(0x1E, 0x60, 0x28),
                 0xFFFF}},
      {"red", {rgb_word(0xE8, 0x6A, 0x62), rgb_word(0xB8, 0x30, 0x2A), rgb_word(0x80, 0x1E, 0x1A),
               0xFFFF}},
      {"amber", {rgb_word(0xFF, 0xC8, 0x4A), rgb_word(0xE0, 0x92, 0x10), rgb_word(0x9A, 0x60, 0x08),
                 rgb_word(0x2A, 0x1C, 0x00)}},
      {"grey", {rgb_word(0xF4, 0xF6, 0xF9), rgb_word(0xC9, 0xD1, 0xDC), rgb_word(0x8A, 0x96, 0xA6),
                rgb_word(0x1C, 0x28, 0x38)}},
      {"slate", {rgb_word(0x5A, 0x6B, 0x80), rgb_word(0x34, 0x42, 0x55), rgb_word(0x1E, 0x28, 0x36),
                 0xFFFF}},
      {"navy", {rgb_word(0x3A, 0x5E, 0x8C), rgb_word(0x22, 0x3E, 0x64), rgb_word(0x0E, 0x1E, 0x36),
                0xFFFF}},
      {"teal", {rgb_word(0x3C, 0xB4, 0xB0), rgb_word(0x1A, 0x7E, 0x7C), rgb_word(0x10, 0x52, 0x50),
                0xFFFF}},
      {"purple", {rgb_word(0x9C, 0x7A, 0xD8), rgb_word(0x6A, 0x44, 0xA8), rgb_word(0x44, 0x2A, 0x70),
                  0xFFFF}},
      {"dark", {rgb_word(0x30, 0x36, 0x40), rgb_word(0x14, 0x18, 0x1E), rgb_word(0x00, 0x00, 0x00),
                0xFFFF}},
  };
  return s;
}

const style& find_style(const std::string& name) {
  auto it = styles().find(name);
  // fail exits, so the lookup's result is only used for a known name.
  if (it == styles().end()) fail("unknown style " + name);
  return it->second;
}

// Simple icons inside a box of size s at (x, y), drawn in colour c.
void icon(canvas& cv, const std::string& name, double x, double y, double s, uint16_t c) {
  // P, poly and L all map fractions of the unit box to canvas coordinates: x + f * s across and y
  // + f * s down.
  auto P = [&](double fx, double fy) { return std::vector<double>{x + fx * s, y + fy * s}; };
  // Takes a flat list of fractional x, y pairs and fills them as one polygon in colour c.
  auto poly = [&](std::initializer_list<double> f) {
    std::vector<double> p;
    for (auto it = f.begin(); it != f.end(); it += 2) {
      p.push_back(x + it[0] * s);
      p.push_back(y + it[1] * s);
    }
    polygon(cv, p, c);
  };
  // A stroke between two fractional points; its thickness t is a fraction of s too, so icons scale
  // as a whole.
  auto L = [&](double a, double b, double d, double e, double t) {
    thick_line(cv, x + a * s, y + b * s, x + d * s, y + e * s, t * s, c);
  };
  (void)P;
  if (name == "up") {
    poly({0.5, 0.15, 0.9, 0.7, 0.1, 0.7});
  } else if (name == "down") {
    poly({0.1, 0.3, 0.9, 0.3, 0.5, 0.85});
  } else if (name == "left") {
    poly({0.15, 0.5, 0.7, 0.1, 0.7, 0.9});
  } else if (name == "right") {
    poly({0.85, 0.5, 0.3, 0.1, 0.3, 0.9});
  } else if (name == "back") {
    poly({0.05, 0.5, 0.45, 0.15, 0.45, 0.35, 0.95, 0.35, 0.95, 0.65, 0.45, 0.65, 0.45, 0.85});
  } else if (name == "cross") {
    L(0.2, 0.2, 0.8, 0.8, 0.16);
    L(0.8, 0.2, 0.2, 0.8, 0.16);
  } else if (name == "check") {
    L(0.15, 0.52, 0.4, 0.78, 0.16);
    L(0.36, 0.78, 0.85, 0.22, 0.16);
  } else if (name == "plus") {
    L(0.5, 0.15, 0.5, 0.85, 0.18);
    L(0.15, 0.5, 0.85, 0.5, 0.18);
  } else if (name == "minus") {
    L(0.15, 0.5, 0.85, 0.5, 0.18);
  } else if (name == "play") {
    poly({0.25, 0.12, 0.85, 0.5, 0.25, 0.88});
  } else if (name == "stop") {
    poly({0.2, 0.2, 0.8, 0.2, 0.8, 0.8, 0.2, 0.8});
  } else if (name == "pause") {
    poly({0.2, 0.15, 0.42, 0.15, 0.42, 0.85, 0.2, 0.85});
    poly({0.58, 0.15, 0.8, 0.15, 0.8, 0.85, 0.58, 0.85});
  } else if (name == "eye") {
    poly({0.05, 0.5, 0.25, 0.28, 0.5, 0.2, 0.75, 0.28, 0.95, 0.5, 0.75, 0.72, 0.5, 0.8, 0.25,
          0.72});
  } else if (name == "folder") {
    poly({0.05, 0.2, 0.4, 0.2, 0.48, 0.3, 0.95, 0.3, 0.95, 0.85, 0.05, 0.85});
  } else if (name == "trash") {
    poly({0.2, 0.3, 0.8, 0.3, 0.72, 0.92, 0.28, 0.92});
    poly({0.12, 0.16, 0.88, 0.16, 0.88, 0.25, 0.12, 0.25});
    poly({0.4, 0.06, 0.6, 0.06, 0.6, 0.16, 0.4, 0.16});
  } else if (name == "bulb") {
    disc(cv, x + 0.5 * s, y + 0.4 * s, 0.3 * s, c);
    poly({0.36, 0.6, 0.64, 0.6, 0.62, 0.82, 0.38, 0.82});
    poly({0.4, 0.85, 0.6, 0.85, 0.56, 0.95, 0.44, 0.95});
  } else if (name == "bell") {
    poly({0.5, 0.1, 0.72, 0.25, 0.78, 0.65, 0.92, 0.78, 0.08, 0.78, 0.22, 0.65, 0.28, 0.25});
    disc(cv, x + 0.5 * s, y + 0.86 * s, 0.09 * s, c);
  } else if (name == "horn") {
    poly({0.08, 0.38, 0.3, 0.38, 0.85, 0.1, 0.85, 0.9, 0.3, 0.62, 0.08, 0.62});
  } else if (name == "whistle") {
    disc(cv, x + 0.38 * s, y + 0.58 * s, 0.28 * s, c);
    poly({0.38, 0.3, 0.95, 0.3, 0.95, 0.52, 0.5, 0.52});
  } else if (name == "note") {
    disc(cv, x + 0.32 * s, y + 0.75 * s, 0.15 * s, c);
    L(0.45, 0.75, 0.45, 0.12, 0.09);
    L(0.45, 0.14, 0.78, 0.3, 0.12);
  } else if (name == "file") {
    // A sheet with its top right corner folded.
    poly({0.18, 0.05, 0.6, 0.05, 0.84, 0.29, 0.84, 0.95, 0.18, 0.95});
  } else if (name == "picture") {
    // A framed landscape: the frame's outline, hills and a sun inside it.
    poly({0.04, 0.14, 0.96, 0.14, 0.96, 0.24, 0.04, 0.24});
    poly({0.04, 0.76, 0.96, 0.76, 0.96, 0.86, 0.04, 0.86});
    poly({0.04, 0.14, 0.14, 0.14, 0.14, 0.86, 0.04, 0.86});
    poly({0.86, 0.14, 0.96, 0.14, 0.96, 0.86, 0.86, 0.86});
    poly({0.14, 0.76, 0.38, 0.42, 0.55, 0.62, 0.66, 0.5, 0.86, 0.76});
    disc(cv, x + 0.7 * s, y + 0.36 * s, 0.07 * s, c);
  } else if (name == "gear") {
    // Eight spokes at 45-degree steps reaching 0.44 of the box from its centre, covered in the
    // middle by a hub disc of radius 0.3.
    for (int k = 0; k < 8; ++k) {
      double a = k * std::numbers::pi / 4;
      L(0.5, 0.5, 0.5 + 0.44 * std::cos(a), 0.5 + 0.44 * std::sin(a), 0.16);
    }
    disc(cv, x + 0.5 * s, y + 0.5 * s, 0.3 * s, c);
  } else if (name == "info") {
    disc(cv, x + 0.5 * s, y + 0.22 * s, 0.08 * s, c);
    poly({0.42, 0.38, 0.58, 0.38, 0.58, 0.85, 0.42, 0.85});
  } else if (name == "pencil") {
    L(0.2, 0.8, 0.8, 0.2, 0.18);
    poly({0.08, 0.92, 0.14, 0.7, 0.3, 0.86});
  } else if (name == "refresh") {
    ring(cv, x + 0.5 * s, y + 0.5 * s, 0.38 * s, 0.12 * s, c);
  } else if (name == "power") {
    // The ring sits lower than the box's centre and the stroke starts above it, reaching down to
    // the centre.
    ring(cv, x + 0.5 * s, y + 0.55 * s, 0.36 * s, 0.11 * s, c);
    L(0.5, 0.08, 0.5, 0.5, 0.13);
  } else {
    // An unknown icon name ends the run with a located error.
    fail("unknown icon " + name);
  }
}

}  // namespace layoutc
