// fontgen: rasterises DejaVu Sans Bold into the program's three bitmap fonts.
//
//   fontgen [--font TTF] [--out font_data.cpp] [--sheet sheet.png]
//
// Every glyph gets exactly the width of the font's metric table and the
// font's height. The outline is hinted vertically (so stems and the baseline
// sit on pixel rows), narrowed horizontally to fit its cell, thickened back to
// a bold stroke, centred, and thresholded from an antialiased rendering at the
// sub-pixel offset that gives the crispest result.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/font_metrics.h"

namespace {

const char* const default_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// How each font is cut from the outlines.
struct font_style {
  int cap_height;  // rows of a capital letter
  int baseline;    // row below the last row of a capital
  double embolden; // extra horizontal stroke, in pixels, per unit of narrowing
  double min_embolden;
  int threshold;   // coverage 0..255 from which a pixel is ink
  FT_Int32 hinting;
};

const font_style styles[font_count] = {
    {12, 16, 1.6, 0.15, 110, FT_LOAD_TARGET_LIGHT},  // font 0, 19 rows: capitals rows 4..15
    {8, 11, 1.2, 0.0, 100, FT_LOAD_TARGET_NORMAL},   // font 1, 14 rows: capitals rows 3..10
    {16, 21, 2.0, 0.25, 110, FT_LOAD_TARGET_LIGHT},  // font 2, 26 rows: capitals 5..20, descenders to 24
};

// Deepest row a glyph may reach (font 2 keeps its descenders to row 24).
const int last_row[font_count] = {18, 13, 24};

struct glyph {
  int width = 0;
  std::vector<uint8_t> ink;  // width * height, 0 or 1
};

struct font_bits {
  int height = 0;
  std::vector<glyph> glyphs;  // 95
};

int fail(const char* what) {
  std::fprintf(stderr, "fontgen: %s\n", what);
  return 1;
}

// Renders one outline into a width x height coverage map, the outline's
// origin placed at (dx, baseline) in 26.6 pixels.
std::vector<uint8_t> cover(FT_Library lib, FT_Outline* src, int width, int height, FT_Pos dx,
                           int baseline) {
  std::vector<uint8_t> map(size_t(width) * height, 0);
  FT_Outline copy;
  if (FT_Outline_New(lib, src->n_points, src->n_contours, &copy)) return map;
  FT_Outline_Copy(src, &copy);
  FT_Outline_Translate(&copy, dx, (height - baseline) * 64);
  FT_Bitmap bm;
  FT_Bitmap_Init(&bm);
  bm.rows = unsigned(height);
  bm.width = unsigned(width);
  bm.pitch = width;
  bm.buffer = map.data();
  bm.pixel_mode = FT_PIXEL_MODE_GRAY;
  bm.num_grays = 256;
  FT_Outline_Get_Bitmap(lib, &copy, &bm);
  FT_Outline_Done(lib, &copy);
  return map;
}

// Separate pieces of an outline: its contours that wind like the outermost.
int outer_contours(const FT_Outline* o) {
  double total = 0;
  std::vector<double> areas;
  int start = 0;
  for (int k = 0; k < o->n_contours; ++k) {
    const int end = o->contours[k];
    double a = 0;
    for (int p = start; p <= end; ++p) {
      const FT_Vector& u = o->points[p];
      const FT_Vector& v = o->points[p == end ? start : p + 1];
      a += double(u.x) * v.y - double(v.x) * u.y;
    }
    areas.push_back(a);
    total += a;
    start = end + 1;
  }
  int n = 0;
  for (double a : areas) n += (a > 0) == (total > 0);
  return n;
}

// 8-connected pieces of ink.
int components(const std::vector<uint8_t>& ink, int w, int h) {
  std::vector<int> seen(ink.size(), 0);
  std::vector<int> stack;
  int n = 0;
  for (int k = 0; k < w * h; ++k) {
    if (!ink[size_t(k)] || seen[size_t(k)]) continue;
    ++n;
    stack.push_back(k);
    seen[size_t(k)] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int r = at / w, c = at % w;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= h || cc >= w) continue;
          const int q = rr * w + cc;
          if (ink[size_t(q)] && !seen[size_t(q)]) {
            seen[size_t(q)] = 1;
            stack.push_back(q);
          }
        }
    }
  }
  return n;
}

bool make_font(FT_Library lib, FT_Face face, int id, font_bits& out) {
  const font_style& st = styles[id];
  const int h = font_heights[id];
  out.height = h;
  out.glyphs.assign(font_char_count, glyph{});

  // The em size that gives capitals exactly cap_height rows.
  FT_UInt h_index = FT_Get_Char_Index(face, 'H');
  double em = st.cap_height * 1.37;
  for (int pass = 0; pass < 3; ++pass) {
    FT_Set_Char_Size(face, 0, FT_F26Dot6(em * 64 + 0.5), 72, 72);
    FT_Load_Glyph(face, h_index, FT_LOAD_NO_BITMAP | st.hinting);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    const double cap = (box.yMax - box.yMin) / 64.0;
    if (cap <= 0) return false;
    em *= st.cap_height / cap;
  }
  FT_Set_Char_Size(face, 0, FT_F26Dot6(em * 64 + 0.5), 72, 72);

  for (int i = 0; i < font_char_count; ++i) {
    glyph& g = out.glyphs[i];
    g.width = font_widths[id][i];
    g.ink.assign(size_t(g.width) * h, 0);
    const int code = font_first_char + i;
    if (code == ' ') continue;
    if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_NO_BITMAP | st.hinting)) continue;
    FT_Outline* outline = &face->glyph->outline;
    const double advance = face->glyph->advance.x / 64.0;

    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    double ink_w = (box.xMax - box.xMin) / 64.0;
    if (ink_w <= 0) continue;
    // Narrow the glyph in proportion to its cell, and further if its ink
    // would not leave the free column at its right.
    double sx = std::min(1.0, g.width / advance);
    const double room = std::max(1.0, g.width - 1.0);
    double strength = std::max(st.min_embolden, st.embolden * (1.0 - sx));
    if (ink_w * sx + strength > room) sx = std::max(0.2, (room - strength) / ink_w);
    if (ink_w * sx + strength > room) strength = std::max(0.0, room - ink_w * sx);
    FT_Matrix m = {FT_Fixed(sx * 65536), 0, 0, 0x10000};
    FT_Outline_Transform(outline, &m);
    if (strength > 0) FT_Outline_EmboldenXY(outline, FT_Pos(strength * 64), 0);
    FT_Outline_Get_CBox(outline, &box);
    ink_w = (box.xMax - box.xMin) / 64.0;
    if (ink_w > room) {
      // Emboldening can widen a glyph past its room (sharp corners): narrow
      // it back.
      FT_Matrix back = {FT_Fixed(room / ink_w * 65536), 0, 0, 0x10000};
      FT_Outline_Transform(outline, &back);
      FT_Outline_Get_CBox(outline, &box);
      ink_w = (box.xMax - box.xMin) / 64.0;
    }

    // The ink keeps off the cell's last column, so that two glyphs side by
    // side never touch ("Cl" must not read as "O"). Centre the ink within
    // that, then try quarter-pixel shifts and keep the crispest.
    const double left = std::min((g.width - ink_w) / 2.0, room - ink_w);
    std::vector<uint8_t> best;
    long best_score = -1;
    for (int q = -2; q <= 2; ++q) {
      const double at = left + q * 0.25;
      if (at < -0.01 || at + ink_w > room + 0.01) continue;
      const FT_Pos dx = FT_Pos(std::lround((at - box.xMin / 64.0) * 64));
      std::vector<uint8_t> map = cover(lib, outline, g.width, h, dx, st.baseline);
      long score = 0;
      for (uint8_t v : map) score += std::abs(int(v) - 128);
      score -= std::abs(q) * 8;  // prefer the centred position on ties
      if (score > best_score) {
        best_score = score;
        best = std::move(map);
      }
    }
    if (best.empty()) {
      const FT_Pos dx = FT_Pos(std::lround((left - box.xMin / 64.0) * 64));
      best = cover(lib, outline, g.width, h, dx, st.baseline);
    }
    // Threshold so that the glyph keeps the pieces its outline has: thin
    // diagonals stay joined (x, v, /) and dots stay apart (i, j, :).
    const int target = outer_contours(outline);
    auto cut = [&](int t) {
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < g.width; ++c)
          g.ink[size_t(r) * g.width + c] = r <= last_row[id] && best[size_t(r) * g.width + c] >= t;
      return components(g.ink, g.width, h);
    };
    int pieces = cut(st.threshold);
    if (pieces > target) {
      int t = st.threshold;
      while (pieces > target && t > 56) pieces = cut(t -= 8);
      if (pieces > target) cut(st.threshold);
    } else if (pieces < target) {
      int t = st.threshold;
      while (pieces < target && t < 200) pieces = cut(t += 8);
      if (pieces < target) cut(st.threshold);
    }
    // A glyph whose strokes all fell under the threshold keeps its darkest
    // pixels rather than vanishing.
    bool any = false;
    for (uint8_t v : g.ink) any = any || v;
    if (!any) {
      int peak = 0;
      for (uint8_t v : best) peak = std::max(peak, int(v));
      for (size_t k = 0; k < best.size(); ++k)
        if (peak > 0 && best[k] * 2 >= peak && int(k / g.width) <= last_row[id]) g.ink[k] = 1;
    }
  }
  return true;
}

// The font format: 0, height, 95 x (width, u16 offset), then the bitmaps,
// row by row from bit 0 of the first byte, rows not padded.
std::vector<uint8_t> pack(const font_bits& f) {
  std::vector<uint8_t> out(font_index_size, 0);
  out[0] = 0;
  out[1] = uint8_t(f.height);
  for (int i = 0; i < font_char_count; ++i) {
    const glyph& g = f.glyphs[i];
    const size_t offset = out.size();
    out[2 + 3 * i] = uint8_t(g.width);
    out[3 + 3 * i] = uint8_t(offset);
    out[4 + 3 * i] = uint8_t(offset >> 8);
    const size_t bits = size_t(g.width) * f.height;
    std::vector<uint8_t> bytes((bits + 7) / 8, 0);
    for (size_t b = 0; b < bits; ++b)
      if (g.ink[b]) bytes[b >> 3] |= uint8_t(1u << (b & 7));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Reads a glyph back out of a packed font (so the sheet shows the bytes).
bool packed_bit(const std::vector<uint8_t>& f, int i, int r, int c) {
  const int w = f[2 + 3 * i];
  const size_t off = size_t(f[3 + 3 * i] | (f[4 + 3 * i] << 8));
  const size_t bit = size_t(r) * w + c;
  return (f[off + (bit >> 3)] >> (bit & 7)) & 1;
}

int write_source(const char* path, const std::vector<std::vector<uint8_t>>& fonts,
                 const std::string& command, const char* ttf) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return fail("cannot write the source file");
  std::fprintf(f, "// Generated by tools/fontgen; do not edit. Regenerate from the source folder\n");
  std::fprintf(f, "// (a build configured where FreeType is found) with:\n");
  std::fprintf(f, "//   <build>/tools/fontgen/%s\n", command.c_str());
  std::fprintf(f, "// from %s (Debian fonts-dejavu-core).\n", ttf);
  std::fprintf(f, "#include \"display/font_metrics.h\"\n\nnamespace {\n");
  for (size_t n = 0; n < fonts.size(); ++n) {
    std::fprintf(f, "\nconst uint8_t font_%zu[%zu] = {", n, fonts[n].size());
    for (size_t k = 0; k < fonts[n].size(); ++k)
      std::fprintf(f, "%s%u,", k % 20 == 0 ? "\n    " : " ", fonts[n][k]);
    std::fprintf(f, "\n};\n");
  }
  std::fprintf(f, "\n}  // namespace\n\nconst uint8_t* const font_table[font_count] = {");
  for (size_t n = 0; n < fonts.size(); ++n) std::fprintf(f, "%sfont_%zu", n ? ", " : "", n);
  std::fprintf(f, "};\n");
  return std::fclose(f) == 0 ? 0 : fail("cannot write the source file");
}

// The sheet: per font a sample line at its real size and every glyph
// magnified in its cell (cell grey, ink black, baseline marked).
struct canvas {
  int w, h;
  std::vector<uint8_t> rgb;
  canvas(int width, int height) : w(width), h(height), rgb(size_t(width) * height * 3, 255) {}
  void put(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
  }
  void box(int x, int y, int bw, int bh, uint32_t c) {
    for (int j = 0; j < bh; ++j)
      for (int i = 0; i < bw; ++i) put(x + i, y + j, c);
  }
};

int text_at(canvas& cv, const std::vector<uint8_t>& f, int x, int y, const char* s, int scale) {
  const int h = f[1];
  for (; *s; ++s) {
    const int i = *s - font_first_char;
    if (i < 0 || i >= font_char_count) continue;
    const int w = f[2 + 3 * i];
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (packed_bit(f, i, r, c)) cv.box(x + c * scale, y + r * scale, scale, scale, 0x000000);
    x += w * scale;
  }
  return x;
}

int write_sheet(const char* path, const std::vector<std::vector<uint8_t>>& fonts) {
  const int scale = 4, per_row = 16, pad = 6;
  const char* samples[] = {
      "The quick brown fox jumps over the lazy dog. 0123456789",
      "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS! (Sound 12) [Light] {x} @#$%&*+-=/?",
      "Quorvan Assistant - Main page: Store | Server | Exit  ~ ^ _ ` \\ < > ; : ' \""};
  int total_h = pad;
  for (const auto& f : fonts) {
    const int rows = (font_char_count + per_row - 1) / per_row;
    total_h += 3 * (f[1] + 4) + 2 * (f[1] + 4) + rows * (f[1] * scale + pad) + 3 * pad;
  }
  canvas cv(1090, total_h);
  int y = pad;
  for (const auto& f : fonts) {
    const int h = f[1];
    for (const char* s : samples) {
      text_at(cv, f, pad, y, s, 1);
      y += h + 4;
    }
    text_at(cv, f, pad, y, samples[0], 2);
    y += 2 * (h + 4);
    int x = pad;
    int col = 0;
    for (int i = 0; i < font_char_count; ++i) {
      const int w = f[2 + 3 * i];
      if (col == per_row) {
        col = 0;
        x = pad;
        y += h * scale + pad;
      }
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
          const bool ink = packed_bit(f, i, r, c);
          const bool shade = ((r + c) & 1) != 0;
          cv.box(x + c * scale, y + r * scale, scale, scale,
                 ink ? 0x000000 : (shade ? 0xE4E8F0 : 0xF2F4F8));
        }
      x += w * scale + pad;
      ++col;
    }
    y += h * scale + 3 * pad;
    cv.box(0, y - 2 * pad, cv.w, 1, 0xA0A0A0);
  }

  std::FILE* file = std::fopen(path, "wb");
  if (!file) return fail("cannot write the sheet");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("cannot write the sheet");
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, cv.w, cv.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int r = 0; r < cv.h; ++r) png_write_row(png, &cv.rgb[size_t(r) * cv.w * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 ? 0 : fail("cannot write the sheet");
}

}  // namespace

int main(int argc, char** argv) {
  const char* ttf = default_font;
  const char* out = nullptr;
  const char* sheet = nullptr;
  int only = -1;  // the sheet shows one font only
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--font" && i + 1 < argc) {
      ttf = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--sheet" && i + 1 < argc) {
      sheet = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: fontgen [--font TTF] [--out font_data.cpp] [--sheet sheet.png [--only FONT]]\n");
      return 2;
    }
  }
  if (!out && !sheet) return fail("nothing to do: give --out and/or --sheet");

  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return fail("FreeType does not start");
  FT_Face face;
  if (FT_New_Face(lib, ttf, 0, &face)) return fail("cannot open the font file");

  std::vector<std::vector<uint8_t>> fonts;
  for (int id = 0; id < font_count; ++id) {
    font_bits bits;
    if (!make_font(lib, face, id, bits)) return fail("cannot size the font");
    fonts.push_back(pack(bits));
    if (fonts.back().size() > 0xFFFF) return fail("a font is larger than its 16-bit offsets");
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  int rc = 0;
  if (out) {
    std::string command = "fontgen";
    if (ttf != default_font) command += std::string(" --font ") + ttf;
    command += " --out src/display/font_data.cpp";
    rc |= write_source(out, fonts, command, ttf);
  }
  if (sheet) {
    if (only >= 0 && only < font_count) {
      rc |= write_sheet(sheet, {fonts[size_t(only)]});
    } else {
      rc |= write_sheet(sheet, fonts);
    }
  }
  return rc;
}
