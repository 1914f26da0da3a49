#include "display/message_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/font_metrics.h"
#include "display/name_text.h"

namespace {

constexpr int text_font = 0;
constexpr int margin = 16;
constexpr int caption_height = 30;
constexpr int line_height = 22;
constexpr int widest_text = 480;
constexpr int narrowest = 300;
constexpr int ok_width = 100, ok_height = 32;

struct colour {
  uint8_t r, g, b;
};
constexpr colour white{0xFF, 0xFF, 0xFF};
constexpr colour ink{0x00, 0x00, 0x00};
constexpr colour caption_back{0x22, 0x3E, 0x64};
constexpr colour border{0x8A, 0x96, 0xA6};
constexpr colour button_face{0xE1, 0xE6, 0xEE};
constexpr colour button_down{0xB8, 0xC4, 0xD4};
constexpr colour button_edge{0x3A, 0x5E, 0x8C};

// The picture's width, height and bgr0 must be set before drawing, because every pixel is placed
// and clipped by them.
struct canvas {
  plat_message_picture& p;
  void fill(int x, int y, int w, int h, colour c) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) {
        if (xx < 0 || yy < 0 || xx >= p.width || yy >= p.height) continue;
        uint8_t* px = p.bgr0.data() + (size_t(yy) * size_t(p.width) + size_t(xx)) * 4;
        px[0] = c.b;
        px[1] = c.g;
        px[2] = c.r;
        px[3] = 0;
      }
  }
  void frame(int x, int y, int w, int h, colour c) {
    fill(x, y, w, 1, c);
    fill(x, y + h - 1, w, 1, c);
    fill(x, y, 1, h, c);
    fill(x + w - 1, y, 1, h, c);
  }
  // One glyph of the font, set bits in `c`.
  int glyph(int font, char ch, int x, int y, colour c) {
    const uint8_t* f = font_table[font];
    const int h = f[1];
    if (ch == gfx_stand_in) {
      const int w = font_widths[font]['0' - font_first_char];
      frame(x + 1, y + h / 5, w - 2, h * 3 / 5, c);
      return w;
    }
    const unsigned char u = static_cast<unsigned char>(ch);
    // Bytes outside 32..126 are neither drawn nor given width, matching the width that
    // gfx_name_width measures.
    if (u < 32 || u > 126) return 0;
    const int g = u - font_first_char;
    const int w = f[2 + 3 * g];
    const uint8_t* bits = f + le16(f + 3 + 3 * g);
    for (int r = 0; r < h; ++r)
      for (int col = 0; col < w; ++col) {
        const int bit = r * w + col;
        if ((bits[bit >> 3] >> (bit & 7)) & 1) fill(x + col, y + r, 1, 1, c);
      }
    return w;
  }
  void text(int font, const std::string& shown, int x, int y, colour c) {
    for (char ch : shown) x += glyph(font, ch, x, y, c);
  }
};

int width_of(const std::string& shown) { return gfx_name_width(text_font, shown.c_str()); }

// The text as the fonts draw it (stand-ins for what they lack), broken into
// lines of at most `widest` pixels between words; a word wider than a line
// is broken where it must.
std::vector<std::string> lines_of(const char* text, int widest) {
  std::vector<std::string> lines;
  std::vector<char> shown(4096);
  // A width of 1 << 20 leaves only the 4096-byte buffer able to cut the text, and it is then ended
  // with the cut mark.
  gfx_name_fit(text_font, text ? text : "", 1 << 20, shown.data(), shown.size());
  std::string rest = shown.data();
  std::string line;
  size_t i = 0;
  // The <= lets the piece after the last space, or an empty text, count as a word; consecutive
  // spaces give empty words that still add a space.
  while (i <= rest.size()) {
    size_t end = rest.find(' ', i);
    if (end == std::string::npos) end = rest.size();
    std::string word = rest.substr(i, end - i);
    i = end + 1;
    std::string joined = line.empty() ? word : line + " " + word;
    if (width_of(joined) <= widest) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // Splits an overlong word into the longest pieces that fit; a piece keeps at least one
    // character even when that character is wider than a line, so the loop ends.
    while (width_of(word) > widest) {
      size_t n = word.size();
      while (n > 1 && width_of(word.substr(0, n)) > widest) --n;
      lines.push_back(word.substr(0, n));
      word = word.substr(n);
    }
    line = word;
  }
  // An empty text still yields one empty line, so the button sits below a text row.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  // Keeps message_window_lines lines and trims the last one until it fits with the cut mark
  // appended.
  if (lines.size() > size_t(message_window_lines)) {
    lines.resize(message_window_lines);
    std::string& last = lines.back();
    while (!last.empty() && width_of(last + gfx_cut_mark) > widest) last.pop_back();
    last += gfx_cut_mark;
  }
  return lines;
}

}  // namespace

bool message_window_paint(const char* caption, const char* text, bool ok_down, plat_message_picture& picture) {
  // The caption is fitted to the same width and cut with the mark when it is wider.
  const std::vector<std::string> lines = lines_of(text, widest_text);
  char caption_shown[256];
  gfx_name_fit(text_font, caption ? caption : "", widest_text, caption_shown, sizeof caption_shown);
  int text_w = width_of(caption_shown);
  for (const std::string& l : lines)
    if (width_of(l) > text_w) text_w = width_of(l);
  // For example, a widest line of 200 pixels gives 232, which is raised to 300.
  picture.width = text_w + 2 * margin < narrowest ? narrowest : text_w + 2 * margin;
  const int text_top = caption_height + margin;
  picture.ok_width = ok_width;
  picture.ok_height = ok_height;
  picture.ok_x = (picture.width - ok_width) / 2;
  // For example, with 3 lines, text_top is 46, ok_y is 46 + 66 + 16 = 128 and the height is 176.
  picture.ok_y = text_top + int(lines.size()) * line_height + margin;
  picture.height = picture.ok_y + ok_height + margin;
  picture.bgr0.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
  canvas c{picture};
  c.fill(0, 0, picture.width, picture.height, white);
  c.fill(0, 0, picture.width, caption_height, caption_back);
  // The caption is centred in its bar; for font 0, (30 - 19) / 2 puts it at y 5.
  c.text(text_font, caption_shown, margin - 4, (caption_height - font_heights[text_font]) / 2, white);
  for (size_t l = 0; l < lines.size(); ++l) c.text(text_font, lines[l], margin, text_top + int(l) * line_height, ink);
  c.fill(picture.ok_x, picture.ok_y, ok_width, ok_height, ok_down ? button_down : button_face);
  c.frame(picture.ok_x, picture.ok_y, ok_width, ok_height, button_edge);
  c.frame(picture.ok_x + 1, picture.ok_y + 1, ok_width - 2, ok_height - 2, button_edge);
  const int label_w = width_of("OK");
  // While pressed, the label moves one pixel right and down.
  c.text(text_font, "OK", picture.ok_x + (ok_width - label_w) / 2 + (ok_down ? 1 : 0),
         picture.ok_y + (ok_height - font_heights[text_font]) / 2 + (ok_down ? 1 : 0), ink);
  // The border is drawn last, so it lies over the caption bar's edges.
  c.frame(0, 0, picture.width, picture.height, border);
  return true;
}

void message_window_register() { plat_message_box_set_painter(message_window_paint); }
