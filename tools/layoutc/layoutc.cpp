// layoutc: compiles the readable layout sources of resources/ into the .rsc
// resource files the assistant imports at start-up, and renders a gallery of
// every page and shared picture file for review.
//
//   layoutc -o OUTDIR SOURCE...          write "<file name>.rsc" per source
//   layoutc --gallery DIR SOURCE...      write page and picture PNGs
//
// The source format is described in resources/README.md.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

// ---------------------------------------------------------------- colours

uint16_t rgb_word(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  return uint16_t(((b >> 3) << 11) | ((g >> 2) << 5) | (r >> 3));
}

void word_rgb(uint16_t w, int* r, int* g, int* b) {
  uint8_t c[3];
  gfx_expand(w, c);
  *r = c[0];
  *g = c[1];
  *b = c[2];
}

uint16_t mix(uint16_t a, uint16_t b, double t) {
  int ar, ag, ab, br, bg, bb;
  word_rgb(a, &ar, &ag, &ab);
  word_rgb(b, &br, &bg, &bb);
  auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return rgb_word(m(ar, br), m(ag, bg), m(ab, bb));
}

// ---------------------------------------------------------------- errors

std::string current_file;
int current_line = 0;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", current_file.c_str(), current_line, what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------- canvas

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

// Coverage of pixel (x, y) by a rounded rectangle, sampled 4 x 4.
double round_cover(int x, int y, double rx, double ry, double rw, double rh, double r) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      if (px < rx || py < ry || px > rx + rw || py > ry + rh) continue;
      double cx = std::clamp(px, rx + r, rx + rw - r);
      double cy = std::clamp(py, ry + r, ry + rh - r);
      double dx = px - cx, dy = py - cy;
      if (dx * dx + dy * dy <= r * r) ++inside;
    }
  }
  return inside / 16.0;
}

void fill_rect(canvas& cv, int x, int y, int w, int h, uint16_t c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) cv.set(i, j, c);
}

void vgrad(canvas& cv, int x, int y, int w, int h, uint16_t c1, uint16_t c2) {
  for (int j = 0; j < h; ++j) {
    uint16_t c = mix(c1, c2, h > 1 ? double(j) / (h - 1) : 0);
    for (int i = 0; i < w; ++i) cv.set(x + i, y + j, c);
  }
}

void round_grad(canvas& cv, int x, int y, int w, int h, int r, uint16_t c1, uint16_t c2) {
  for (int j = 0; j < h; ++j) {
    uint16_t c = mix(c1, c2, h > 1 ? double(j) / (h - 1) : 0);
    for (int i = 0; i < w; ++i)
      cv.blend(x + i, y + j, c, round_cover(x + i, y + j, x, y, w, h, r));
  }
}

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
        for (size_t a = 0, b = n - 1; a < n; b = a++) {
          double ax = p[2 * a], ay = p[2 * a + 1], bx = p[2 * b], by = p[2 * b + 1];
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
  double dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return;
  double nx = -dy / len * t / 2, ny = dx / len * t / 2;
  polygon(cv, {x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny}, c);
}

// Text through the program's own bitmap fonts: the text is drawn into a
// scratch corner of the frame and copied from there.
void text_at(canvas& cv, int font, int x, int y, uint16_t c, const std::string& s) {
  int width = gfx_text_width(font, s.c_str());
  int height = gfx_font_height(font);
  if (width <= 0 || height <= 0) return;
  width = std::min(width, frame_width);
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, uint16_t(width), uint16_t(height));
  draw_colour = 0;
  gfx_text(font, 0, 0, s.c_str(), 0, 0);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      if (gfx_rgb_at(i, j) == 0) cv.set(x + i, y + j, c);
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, uint16_t(width), uint16_t(height));
}

void text_centred(canvas& cv, int font, int x, int y, int w, uint16_t c, const std::string& s) {
  int tw = gfx_text_width(font, s.c_str());
  text_at(cv, font, x + (w - tw) / 2, y, c, s);
}

// ---------------------------------------------------------------- styles

struct style {
  uint16_t top, bottom, edge, text;
};

const std::map<std::string, style>& styles() {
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
  if (it == styles().end()) fail("unknown style " + name);
  return it->second;
}

// ---------------------------------------------------------------- icons

// Simple icons inside a box of size s at (x, y), drawn in colour c.
void icon(canvas& cv, const std::string& name, double x, double y, double s, uint16_t c) {
  auto P = [&](double fx, double fy) { return std::vector<double>{x + fx * s, y + fy * s}; };
  auto poly = [&](std::initializer_list<double> f) {
    std::vector<double> p;
    for (auto it = f.begin(); it != f.end(); it += 2) {
      p.push_back(x + it[0] * s);
      p.push_back(y + it[1] * s);
    }
    polygon(cv, p, c);
  };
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
    ring(cv, x + 0.5 * s, y + 0.55 * s, 0.36 * s, 0.11 * s, c);
    L(0.5, 0.08, 0.5, 0.5, 0.13);
  } else {
    fail("unknown icon " + name);
  }
}

// ---------------------------------------------------------------- source model

struct record_button {
  button_rec rec;
  bool hidden = false;
  bool defined = false;
};

struct record_field {
  field_rec rec;
  std::string sample;
  bool defined = false;
};

struct ghost {
  enum kind_t { k_button, k_text, k_rect } kind = k_rect;
  int x = 0, y = 0, w = 0, h = 0;
  int source = 0, picture = 0;
  field_rec rec{};
  uint16_t colour = 0;
  std::string text;
  int count = 1, dx = 0, dy = 0;
  int picture_step = 0;  // ghost buttons: the picture advances per repetition
};

struct source_file {
  std::string path;
  std::string name, description, category = "Layout", version = "1.00";
  std::vector<canvas> pictures;
  std::vector<bool> picture_defined;
  std::vector<record_button> buttons;
  std::vector<record_field> fields;
  std::vector<ghost> ghosts;
  std::vector<uint8_t> bytes;  // header and data, as the .rsc file holds them
};

// ---------------------------------------------------------------- tokeniser

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '#' && (i + 1 >= line.size() || !isxdigit((unsigned char)line[i + 1]))) break;
    if (line[i] == '"') {
      std::string s;
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        s += line[i++];
      }
      if (i >= line.size()) fail("unterminated text");
      ++i;
      out.push_back("\"" + s);
      continue;
    }
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

struct args {
  const std::vector<std::string>& t;
  size_t i = 1;
  bool more() const { return i < t.size(); }
  std::string word() {
    if (i >= t.size()) fail("missing argument to " + t[0]);
    return t[i++];
  }
  int num() {
    std::string s = word();
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (!end || *end) fail("not a number: " + s);
    return int(v);
  }
  std::string text() {
    std::string s = word();
    if (s.empty() || s[0] != '"') fail("expected a quoted text, got " + s);
    return s.substr(1);
  }
  bool next_is_text() const { return i < t.size() && !t[i].empty() && t[i][0] == '"'; }
  uint16_t colour() {
    std::string s = word();
    if (s.size() == 7 && s[0] == '#') {
      unsigned v = unsigned(std::strtoul(s.c_str() + 1, nullptr, 16));
      return rgb_word((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    if (s == "white") return 0xFFFF;
    if (s == "black") return 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (!end || *end || v > 0xFFFF) fail("not a colour: " + s);
    return uint16_t(v);
  }
};

int parse_source(const std::string& s) {
  if (s == "page" || s == "0") return 0;
  if (s == "common" || s == "1") return 1;
  if (s == "buttons" || s == "2") return 2;
  fail("unknown picture source " + s);
}

uint16_t parse_flags(const std::string& s) {
  uint16_t f = 0;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find(',', i);
    if (j == std::string::npos) j = s.size();
    std::string w = s.substr(i, j - i);
    if (w == "centred") f |= field_centred;
    else if (w == "transparent") f |= field_transparent;
    else if (w == "plain" || w.empty()) {
    } else {
      char* end = nullptr;
      long v = std::strtol(w.c_str(), &end, 0);
      if (!end || *end) fail("unknown field flag " + w);
      f |= uint16_t(v);
    }
    i = j + 1;
  }
  return f;
}

// One drawing command inside a picture block.
void draw_command(canvas& cv, args& a) {
  const std::string& op = a.t[0];
  if (op == "fill") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num();
    fill_rect(cv, x, y, w, h, a.colour());
  } else if (op == "vgrad") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num();
    uint16_t c1 = a.colour(), c2 = a.colour();
    vgrad(cv, x, y, w, h, c1, c2);
  } else if (op == "rrect") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    uint16_t c = a.colour();
    round_grad(cv, x, y, w, h, r, c, c);
  } else if (op == "rgrad") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    uint16_t c1 = a.colour(), c2 = a.colour();
    round_grad(cv, x, y, w, h, r, c1, c2);
  } else if (op == "outline") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num(), t = a.num();
    round_outline(cv, x, y, w, h, r, t, a.colour());
  } else if (op == "line") {
    int x1 = a.num(), y1 = a.num(), x2 = a.num(), y2 = a.num(), t = a.num();
    uint16_t c = a.colour();
    if (x1 == x2 || y1 == y2) {
      // Axis-aligned lines stay crisp.
      if (x1 == x2) fill_rect(cv, x1, std::min(y1, y2), t, std::abs(y2 - y1) + 1, c);
      else fill_rect(cv, std::min(x1, x2), y1, std::abs(x2 - x1) + 1, t, c);
    } else {
      thick_line(cv, x1, y1, x2, y2, t, c);
    }
  } else if (op == "disc") {
    int x = a.num(), y = a.num(), r = a.num();
    disc(cv, x, y, r, a.colour());
  } else if (op == "ring") {
    int x = a.num(), y = a.num(), r = a.num(), t = a.num();
    ring(cv, x, y, r, t, a.colour());
  } else if (op == "poly") {
    std::vector<double> p;
    while (a.i + 1 < a.t.size()) p.push_back(a.num());
    if (p.size() < 6 || p.size() % 2) fail("poly needs three or more points");
    polygon(cv, p, a.colour());
  } else if (op == "text") {
    int font = a.num(), x = a.num(), y = a.num();
    uint16_t c = a.colour();
    text_at(cv, font, x, y, c, a.text());
  } else if (op == "ctext") {
    int font = a.num(), x = a.num(), y = a.num(), w = a.num();
    uint16_t c = a.colour();
    text_centred(cv, font, x, y, w, c, a.text());
  } else if (op == "icon") {
    std::string name = a.word();
    int x = a.num(), y = a.num(), s = a.num();
    icon(cv, name, x, y, s, a.colour());
  } else if (op == "face") {
    // face STYLE X Y W H R ["label" [FONT]]: a raised rounded button.
    const style& st = find_style(a.word());
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    round_grad(cv, x, y, w, h, r, st.edge, st.edge);
    round_grad(cv, x + 1, y + 1, w - 2, h - 2, std::max(0, r - 1), st.top, st.bottom);
    // A soft highlight along the top edge.
    for (int i = x + r; i < x + w - r; ++i) cv.blend(i, y + 2, 0xFFFF, 0.35);
    if (a.more()) {
      std::string label = a.text();
      int font = a.more() ? a.num() : 0;
      int fh = gfx_font_height(font);
      // Capitals sit in the upper part of a glyph cell; lift the cell a little.
      int ty = y + (h - fh) / 2 + (font == 2 ? 1 : 1);
      text_centred(cv, font, x, ty, w, st.text, label);
    }
  } else if (op == "face_icon") {
    // face_icon STYLE X Y W H R ICON SIZE: a raised button with a centred icon.
    const style& st = find_style(a.word());
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    std::string name = a.word();
    int s = a.num();
    round_grad(cv, x, y, w, h, r, st.edge, st.edge);
    round_grad(cv, x + 1, y + 1, w - 2, h - 2, std::max(0, r - 1), st.top, st.bottom);
    for (int i = x + r; i < x + w - r; ++i) cv.blend(i, y + 2, 0xFFFF, 0.35);
    icon(cv, name, x + (w - s) / 2.0, y + (h - s) / 2.0, s, st.text);
  } else {
    fail("unknown drawing command " + op);
  }
}

source_file parse(const std::string& path) {
  source_file f;
  f.path = path;
  current_file = path;
  current_line = 0;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) fail("cannot open");
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
  std::fclose(in);

  std::map<std::string, canvas> macros;  // named pictures to copy ("as")
  canvas* cv = nullptr;
  int picture_index = -1;
  std::string picture_macro;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++current_line;
    auto t = tokens(line);
    if (t.empty()) continue;
    args a{t};
    const std::string& op = t[0];
    if (cv) {
      if (op == "end") {
        if (!picture_macro.empty()) macros[picture_macro] = *cv;
        cv = nullptr;
        continue;
      }
      draw_command(*cv, a);
      continue;
    }
    if (op == "file") {
      f.name = a.text();
      if (f.name.size() > 31) fail("file name longer than 31 characters");
    } else if (op == "description") {
      f.description = a.text();
    } else if (op == "category") {
      f.category = a.text();
    } else if (op == "version") {
      f.version = a.text();
    } else if (op == "picture") {
      // picture N W H [BACKDROP] [as NAME] ... end
      // picture N copy NAME
      picture_index = a.num();
      if (picture_index < 0 || picture_index > 4000) fail("picture number out of range");
      if (size_t(picture_index) >= f.pictures.size()) {
        f.pictures.resize(picture_index + 1);
        f.picture_defined.resize(picture_index + 1);
      }
      if (f.picture_defined[picture_index]) fail("picture defined twice");
      f.picture_defined[picture_index] = true;
      if (a.more() && t[a.i] == "copy") {
        a.word();
        std::string m = a.word();
        if (!macros.count(m)) fail("no picture named " + m);
        f.pictures[picture_index] = macros[m];
        continue;
      }
      int w = a.num(), h = a.num();
      if (w < 1 || h < 1 || w > 800 || h > 600) fail("picture size out of range");
      uint16_t back = 0xFFFF;
      bool clear = false;
      picture_macro.clear();
      if (a.more() && t[a.i] == "clear") {
        a.word();
        clear = true;
      } else if (a.more() && t[a.i] != "as") {
        back = a.colour();
      }
      if (a.more() && t[a.i] == "as") {
        a.word();
        picture_macro = a.word();
      }
      f.pictures[picture_index].init(w, h, back, clear);
      cv = &f.pictures[picture_index];
    } else if (op == "button") {
      // button N X Y W H SOURCE PICTURE [hidden]
      int k = a.num();
      if (k < 0 || k >= button_pool_size) fail("button number out of range");
      if (size_t(k) >= f.buttons.size()) f.buttons.resize(k + 1);
      record_button& b = f.buttons[k];
      if (b.defined) fail("button defined twice");
      b.defined = true;
      b.rec.x = uint16_t(a.num());
      b.rec.y = uint16_t(a.num());
      b.rec.width = uint16_t(a.num());
      b.rec.height = uint16_t(a.num());
      b.rec.source = uint8_t(parse_source(a.word()));
      b.rec.picture = uint16_t(a.num());
      while (a.more()) {
        std::string w = a.word();
        if (w == "hidden") b.hidden = true;
        else fail("unknown button option " + w);
      }
    } else if (op == "field") {
      // field N X Y W H FONT FLAGS TEXT BACK ["sample"]
      int k = a.num();
      if (k < 0 || k >= field_pool_size) fail("field number out of range");
      if (size_t(k) >= f.fields.size()) f.fields.resize(k + 1);
      record_field& r = f.fields[k];
      if (r.defined) fail("field defined twice");
      r.defined = true;
      r.rec.x = uint16_t(a.num());
      r.rec.y = uint16_t(a.num());
      r.rec.width = uint16_t(a.num());
      r.rec.height = uint16_t(a.num());
      r.rec.font = uint8_t(a.num());
      r.rec.flags = parse_flags(a.word());
      r.rec.text_colour = a.colour();
      r.rec.back_colour = a.colour();
      if (a.more()) r.sample = a.text();
    } else if (op == "ghost_button" || op == "ghost_field" || op == "ghost_rect") {
      ghost g;
      if (op == "ghost_button") {
        // ghost_button X Y SOURCE PICTURE [N DX DY]
        g.kind = ghost::k_button;
        g.x = a.num();
        g.y = a.num();
        g.source = parse_source(a.word());
        g.picture = a.num();
      } else if (op == "ghost_field") {
        // ghost_field X Y W H FONT FLAGS TEXT BACK "text" [N DX DY]
        g.kind = ghost::k_text;
        g.x = a.num();
        g.y = a.num();
        g.w = a.num();
        g.h = a.num();
        g.rec.font = uint8_t(a.num());
        g.rec.flags = parse_flags(a.word());
        g.rec.text_colour = a.colour();
        g.rec.back_colour = a.colour();
        g.text = a.text();
      } else {
        // ghost_rect X Y W H COLOUR ["label"] [N DX DY]
        g.kind = ghost::k_rect;
        g.x = a.num();
        g.y = a.num();
        g.w = a.num();
        g.h = a.num();
        g.colour = a.colour();
        if (a.next_is_text()) g.text = a.text();
      }
      if (a.more()) {
        g.count = a.num();
        g.dx = a.num();
        g.dy = a.num();
        if (g.kind == ghost::k_button && a.more()) g.picture_step = a.num();
      }
      f.ghosts.push_back(g);
    } else {
      fail("unknown statement " + op);
    }
  }
  if (cv) fail("picture without end");
  if (f.name.empty()) fail("no file name");
  for (size_t k = 0; k < f.buttons.size(); ++k)
    if (!f.buttons[k].defined) fail("button " + std::to_string(k) + " missing");
  for (size_t k = 0; k < f.fields.size(); ++k)
    if (!f.fields[k].defined) fail("field " + std::to_string(k) + " missing");
  for (size_t k = 0; k < f.pictures.size(); ++k) {
    if (!f.picture_defined[k]) fail("picture " + std::to_string(k) + " missing");
  }
  return f;
}

// ---------------------------------------------------------------- compile

void put16(std::vector<uint8_t>& v, uint16_t x) {
  uint8_t b[2];
  put_le16(b, x);
  v.insert(v.end(), b, b + 2);
}

std::vector<uint8_t> layout_data(const source_file& f) {
  std::vector<uint8_t> d(12, 0);
  uint32_t P = uint32_t(d.size());
  put16(d, uint16_t(f.pictures.size()));
  size_t table = d.size();
  d.resize(d.size() + 4 * f.pictures.size());
  for (size_t k = 0; k < f.pictures.size(); ++k) {
    put_le32(&d[table + 4 * k], uint32_t(d.size()));
    const canvas& cv = f.pictures[k];
    put16(d, uint16_t(cv.w));
    put16(d, uint16_t(cv.h));
    for (size_t p = 0; p < cv.px.size(); ++p) put16(d, cv.word(p));
  }
  uint32_t Q = uint32_t(d.size());
  put16(d, uint16_t(f.buttons.size()));  // the table's record count
  for (const auto& b : f.buttons) {
    put16(d, b.rec.x);
    put16(d, b.rec.y);
    put16(d, b.rec.width);
    put16(d, b.rec.height);
    d.push_back(b.rec.source);
    put16(d, b.rec.picture);
  }
  uint32_t R = uint32_t(d.size());
  put16(d, uint16_t(f.fields.size()));
  for (const auto& r : f.fields) {
    put16(d, r.rec.x);
    put16(d, r.rec.y);
    put16(d, r.rec.width);
    put16(d, r.rec.height);
    d.push_back(r.rec.font);
    d.push_back(0);
    put16(d, r.rec.flags);
    put16(d, r.rec.text_colour);
    put16(d, r.rec.back_colour);
  }
  put_le32(&d[0], P);
  put_le32(&d[4], Q);
  put_le32(&d[8], R);
  return d;
}

void compile(source_file& f) {
  uint8_t header[fs_max_header];
  int h = fs_make_header(header, f.name.c_str(), f.description.c_str(), f.category.c_str(),
                         f.version.c_str());
  if (h <= 0) {
    current_file = f.path;
    fail("header texts too long");
  }
  f.bytes.assign(header, header + h);
  auto d = layout_data(f);
  f.bytes.insert(f.bytes.end(), d.begin(), d.end());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

// ---------------------------------------------------------------- gallery

// Takes the compiled files into a fresh in-memory store, as the importer would.
void load_store(const std::vector<source_file>& files) {
  storage_reset();
  storage_format();
  fs_reset();
  fs_mount();
  for (const auto& f : files) {
    // fs_write_file builds its own header; write the whole file as imported.
    int16_t old = fs_find(f.name.c_str());
    if (old >= 0) {
      fs_run();
      fs_delete(old);
      fs_run();
    }
    fs_run();
    if (fs_create(uint32_t(f.bytes.size())) != fs_ok) {
      std::fprintf(stderr, "layoutc: the store has no room for %s\n", f.name.c_str());
      std::exit(1);
    }
    fs_run();
    fs_append_all(f.bytes.data(), uint32_t(f.bytes.size()));
    fs_run();
  }
}

void outline_rect(int x, int y, int w, int h, uint16_t c) {
  draw_colour = c;
  for (int i = 0; i < w; i += 1) {
    if ((i / 4) % 2) continue;  // dashed: page-built widgets
    gfx_pixel(uint16_t(x + i), uint16_t(y));
    gfx_pixel(uint16_t(x + i), uint16_t(y + h - 1));
  }
  for (int j = 0; j < h; j += 1) {
    if ((j / 4) % 2) continue;
    gfx_pixel(uint16_t(x), uint16_t(y + j));
    gfx_pixel(uint16_t(x + w - 1), uint16_t(y + j));
  }
}

void render_page(const source_file& f) {
  gfx_reset();
  widget_reset();
  layout_use(f.name.c_str());
  layout_load_page(int(f.buttons.size()), int(f.fields.size()));
  for (size_t k = 0; k < f.buttons.size(); ++k)
    if (!f.buttons[k].hidden) widget_draw_button(&button_pool[k]);
  for (size_t k = 0; k < f.fields.size(); ++k)
    if (!f.fields[k].sample.empty() || !(f.fields[k].rec.flags & field_transparent))
      widget_draw_field(&field_pool[k], f.fields[k].sample.c_str());
  for (const auto& g : f.ghosts) {
    for (int k = 0; k < g.count; ++k) {
      int x = g.x + g.dx * k, y = g.y + g.dy * k;
      if (g.kind == ghost::k_button) {
        button_rec b;
        b.x = uint16_t(x);
        b.y = uint16_t(y);
        b.source = uint8_t(g.source);
        b.picture = uint16_t(g.picture + g.picture_step * k);
        widget_draw_button(&b);
      } else if (g.kind == ghost::k_text) {
        field_rec r = g.rec;
        r.x = uint16_t(x);
        r.y = uint16_t(y);
        r.width = uint16_t(g.w);
        r.height = uint16_t(g.h);
        std::string t = g.text;
        size_t at = t.find("%d");
        if (at != std::string::npos) t.replace(at, 2, std::to_string(k + 1));
        widget_draw_field(&r, t.c_str());
      } else {
        outline_rect(x, y, g.w, g.h, g.colour);
        if (!g.text.empty()) {
          draw_colour = g.colour;
          gfx_text(1, uint16_t(x + 3), uint16_t(y + 2), g.text.c_str(), 0, 0);
        }
      }
    }
  }
}

// Lays out every picture of a shared file in rows, each labelled with its number.
void render_pictures(const source_file& f, uint8_t source, size_t first, size_t* next) {
  gfx_reset();
  widget_reset();
  layout_use(f.name.c_str());
  draw_colour = rgb_word(0xE6, 0xEA, 0xF0);
  gfx_fill(0, 0, frame_width, frame_height);
  draw_colour = 0;
  gfx_text(0, 8, 4, (f.name + " - pictures from " + std::to_string(first)).c_str(), 0, 0);
  int x = 8, y = 28, row_h = 0;
  size_t k = first;
  for (; k < f.pictures.size(); ++k) {
    const canvas& cv = f.pictures[k];
    int w = std::max(cv.w, 24), h = cv.h + 16;
    if (x + w > frame_width - 8) {
      x = 8;
      y += row_h + 8;
      row_h = 0;
    }
    if (y + h > frame_height - 4) break;
    draw_colour = rgb_word(0x40, 0x48, 0x58);
    gfx_text(1, uint16_t(x), uint16_t(y), std::to_string(k).c_str(), 0, 0);
    button_rec b;
    b.x = uint16_t(x);
    b.y = uint16_t(y + 15);
    b.source = source;
    b.picture = uint16_t(k);
    widget_draw_button(&b);
    x += w + 10;
    row_h = std::max(row_h, h);
  }
  *next = k;
}

std::string file_stem(const std::string& name) {
  std::string s;
  for (char c : name) s += (c == ' ') ? '_' : c;
  return s;
}

int gallery(const std::string& dir, std::vector<source_file>& files) {
  load_store(files);
  std::vector<std::vector<uint8_t>> thumbs;  // 200 x 150 each, RGB
  std::vector<std::string> thumb_names;
  int written = 0;
  for (const auto& f : files) {
    bool shared = f.name == "QA Common" || f.name == "QA Buttons";
    if (shared) {
      uint8_t source = f.name == "QA Common" ? 1 : 2;
      size_t first = 0, next = 0;
      int sheet = 0;
      while (first < f.pictures.size()) {
        render_pictures(f, source, first, &next);
        if (next == first) break;
        std::string path = dir + "/" + file_stem(f.name) + "_" + std::to_string(sheet++) + ".png";
        if (gfx_write_png(path.c_str()) != 0) return 1;
        ++written;
        first = next;
      }
      continue;
    }
    render_page(f);
    std::string path = dir + "/" + file_stem(f.name) + ".png";
    if (gfx_write_png(path.c_str()) != 0) {
      std::fprintf(stderr, "layoutc: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
    // A quarter-size copy for the contact sheet (each output pixel is the
    // mean of a 4 x 4 block).
    std::vector<uint8_t> t(200 * 150 * 3);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) sum += frame_pixels[y * 4 + j][x * 4 + i][c];
          t[(y * 200 + x) * 3 + c] = uint8_t(sum / 16);
        }
    thumbs.push_back(std::move(t));
    thumb_names.push_back(f.name);
  }
  // The contact sheet: four by four quarter-size pages with a hairline between.
  gfx_reset();
  for (size_t k = 0; k < thumbs.size() && k < 16; ++k) {
    int ox = int(k % 4) * 200, oy = int(k / 4) * 150;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        for (int c = 0; c < 3; ++c) frame_pixels[oy + y][ox + x][c] = thumbs[k][(y * 200 + x) * 3 + c];
  }
  for (int k = 1; k < 4; ++k)
    for (int y = 0; y < frame_height; ++y)
      for (int c = 0; c < 3; ++c) frame_pixels[y][k * 200][c] = 90;
  for (int k = 1; k < 4; ++k)
    for (int x = 0; x < frame_width; ++x)
      for (int c = 0; c < 3; ++c) frame_pixels[k * 150][x][c] = 90;
  std::string sheet = dir + "/contact_sheet.png";
  if (gfx_write_png(sheet.c_str()) != 0) return 1;
  std::printf("layoutc: %d gallery pictures and %s\n", written + 1, sheet.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir, gallery_dir;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) out_dir = argv[++i];
    else if (a == "--gallery" && i + 1 < argc) gallery_dir = argv[++i];
    else sources.push_back(a);
  }
  if (sources.empty() || (out_dir.empty() && gallery_dir.empty())) {
    std::fprintf(stderr, "usage: layoutc (-o OUTDIR | --gallery DIR) SOURCE...\n");
    return 2;
  }
  gfx_reset();
  std::vector<source_file> files;
  for (const auto& s : sources) {
    files.push_back(parse(s));
    compile(files.back());
  }
  if (!out_dir.empty()) {
    for (const auto& f : files) {
      std::string path = out_dir + "/" + f.name + ".rsc";
      if (!write_file(path, f.bytes)) {
        std::fprintf(stderr, "layoutc: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  if (!gallery_dir.empty()) return gallery(gallery_dir, files);
  return 0;
}
