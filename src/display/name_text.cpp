#include "display/name_text.h"

#include <cstring>

#include "base/le.h"
#include "display/font_metrics.h"
#include "display/gfx.h"

namespace {

// Longest name looked at (a folder's entry holds far less).
constexpr size_t name_limit = 4096;
// gfx_text draws at most 100 characters a call: plain runs go in pieces.
constexpr int run_limit = 96;

bool printable(unsigned char c) { return c >= 32 && c <= 126; }

// Length in bytes of the character at `p`: a whole UTF-8 sequence, or one
// byte for ASCII and for a byte that starts no valid sequence.
size_t char_length(const unsigned char* p) {
  const unsigned char c = p[0];
  size_t n = 0;
  unsigned lowest = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    lowest = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    lowest = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    lowest = 0x10000;
  } else {
    return 1;
  }
  unsigned value = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 1;  // also stops at the NUL
    value = (value << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  return n;
}

int char_width(int font, char c) {
  if (font < 0 || font >= font_count) return 0;
  if (c == gfx_stand_in) return font_widths[font]['0' - font_first_char];
  const unsigned char u = static_cast<unsigned char>(c);
  if (!printable(u)) return 0;
  return font_widths[font][u - font_first_char];
}

// The rows a capital letter spans in the font: the stand-in's box stands
// on the baseline and is as tall as "H".
void capital_rows(int font, int& top, int& bottom) {
  const uint8_t* f = font_table[font];
  const int g = 'H' - font_first_char;
  const int h = f[1], w = f[2 + 3 * g];
  const uint8_t* bits = f + le16(f + 3 + 3 * g);
  top = h;
  bottom = -1;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const int bit = r * w + c;
      if (!((bits[bit >> 3] >> (bit & 7)) & 1)) continue;
      if (r < top) top = r;
      if (r > bottom) bottom = r;
    }
  if (bottom < top) {
    top = 0;
    bottom = h - 1;
  }
}

void draw_stand_in(int font, int32_t x, uint16_t y) {
  const int w = char_width(font, gfx_stand_in);
  int top = 0, bottom = 0;
  capital_rows(font, top, bottom);
  const int left = int(x) + 1, right = int(x) + w - 2;
  if (right <= left || left < 0) return;
  const uint16_t y0 = uint16_t(y + top), y1 = uint16_t(y + bottom);
  gfx_fill(uint16_t(left), y0, uint16_t(right - left + 1), 1);
  gfx_fill(uint16_t(left), y1, uint16_t(right - left + 1), 1);
  gfx_fill(uint16_t(left), y0, 1, uint16_t(y1 - y0 + 1));
  gfx_fill(uint16_t(right), y0, 1, uint16_t(y1 - y0 + 1));
}

}  // namespace

void gfx_name_fit(int font, const char* name, int width, char* shown, size_t size) {
  if (!shown || size == 0) return;
  shown[0] = 0;
  if (!name || font < 0 || font >= font_count) return;
  // The characters one by one, and how many of them fit before the mark.
  const int mark_width = gfx_name_width(font, gfx_cut_mark);
  size_t out = 0, before_mark = 0;
  int total = 0;
  bool cut = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  for (size_t i = 0; i < name_limit && p[i];) {
    const char c = printable(p[i]) ? char(p[i]) : gfx_stand_in;
    i += printable(p[i]) ? 1 : char_length(p + i);
    const int w = char_width(font, c);
    if (total + w <= width - mark_width) before_mark = out + 1;
    total += w;
    if (total > width || out + 1 >= size) {
      cut = true;
      break;
    }
    shown[out++] = c;
  }
  if (!cut) {
    shown[out] = 0;
    return;
  }
  // Too wide: what fits before the mark, then the mark (as far as the
  // buffer goes).
  out = before_mark < size ? before_mark : size - 1;
  for (const char* m = gfx_cut_mark; *m && out + 1 < size; ++m) shown[out++] = *m;
  shown[out] = 0;
}

int gfx_name_width(int font, const char* shown) {
  int sum = 0;
  for (const char* c = shown; c && *c; ++c) sum += char_width(font, *c);
  return sum;
}

void gfx_name(int font, uint16_t x, uint16_t y, const char* name, uint16_t width) {
  if (font < 0 || font >= font_count) return;
  char shown[512];
  gfx_name_fit(font, name, width, shown, sizeof shown);
  int32_t cx = x;
  char run[run_limit + 1];
  int n = 0;
  auto flush = [&] {
    if (n == 0) return;
    run[n] = 0;
    gfx_text(font, uint16_t(cx), y, run, 0, 0);
    cx += gfx_text_width(font, run);
    n = 0;
  };
  for (const char* c = shown; *c; ++c) {
    if (*c == gfx_stand_in) {
      flush();
      draw_stand_in(font, cx, y);
      cx += char_width(font, gfx_stand_in);
      continue;
    }
    run[n++] = *c;
    if (n == run_limit) flush();
  }
  flush();
}
