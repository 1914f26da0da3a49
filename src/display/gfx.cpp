// The frame, the colour word, the drawing primitives and the presentation.
#include "display/gfx.h"

#include <bit>
#include <cstring>

#include "base/le.h"
#include "display/font_metrics.h"
#include "platform/window.h"
#include "storage/fs.h"
#include "storage/storage.h"

uint8_t frame_pixels[frame_height][frame_width][3];
uint16_t draw_colour = 0;
bool frame_dirty = false;
uint64_t gfx_draw_count = 0;
gfx_rect dirty_rect = {0, 0, -1, -1};

bool gfx_text_log_on = false;
std::vector<gfx_text_record> gfx_text_log;
bool gfx_draw_log_on = false;
std::vector<gfx_draw_record> gfx_draw_log;

namespace {

// Rows of blue, green, red, 0 handed to the window.
uint8_t present_buffer[frame_height][frame_width][4];

constexpr int text_max_chars = 100;
constexpr int text_max_scan = 256;

// Little-endian 32-bit words of the frame buffers, as single loads and
// stores where the host is little-endian.
inline uint32_t load32(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return le32(p);
  }
}
inline void store32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
  } else {
    put_le32(p, v);
  }
}

inline void expand(uint16_t colour, uint8_t rgb[3]) {
  const unsigned blue5 = colour >> 11;
  const unsigned green6 = (colour >> 5) & 0x3F;
  const unsigned red5 = colour & 0x1F;
  // The top bit of a 5-bit channel adds 7; bit value 16 of green adds 3.
  rgb[0] = uint8_t(red5 * 8 + (red5 >> 4) * 7);
  rgb[1] = uint8_t(green6 * 4 + ((green6 >> 4) & 1) * 3);
  rgb[2] = uint8_t(blue5 * 8 + (blue5 >> 4) * 7);
}

// Every colour word expanded once (red in the low byte), for pictures.
const uint32_t* expanded_colours() {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(65536);
    for (uint32_t w = 0; w < 65536; ++w) {
      uint8_t rgb[3];
      expand(uint16_t(w), rgb);
      t[w] = rgb[0] | (uint32_t(rgb[1]) << 8) | (uint32_t(rgb[2]) << 16);
    }
    return t;
  }();
  return table.data();
}

// The dirty rectangle grows by one pixel around every pixel set, even for
// pixels outside the frame; the first pixel of a clean frame starts it.
inline void mark_dirty(int32_t x, int32_t y) {
  if (!frame_dirty) {
    if (x < 1) x = 1;
    if (x > frame_width - 1) x = frame_width - 1;
    if (y < 1) y = 1;
    if (y > frame_height - 1) y = frame_height - 1;
    dirty_rect = {x - 1, y - 1, x + 1, y + 1};
    frame_dirty = true;
    return;
  }
  if (x - 1 < dirty_rect.left) dirty_rect.left = x - 1;
  if (y - 1 < dirty_rect.top) dirty_rect.top = y - 1;
  if (x + 1 > dirty_rect.right) dirty_rect.right = x + 1;
  if (y + 1 > dirty_rect.bottom) dirty_rect.bottom = y + 1;
}

inline void put_pixel(uint16_t x, uint16_t y, const uint8_t rgb[3]) {
  if (x < frame_width && y < frame_height) {
    uint8_t* p = frame_pixels[y][x];
    p[0] = rgb[0];
    p[1] = rgb[1];
    p[2] = rgb[2];
  }
  mark_dirty(x, y);
}

const uint8_t* font_of(int font) {
  if (font < 0 || font >= font_count) return nullptr;
  return font_table[font];
}

// The glyph index (0..94) a text byte is drawn with, or -1 when it is
// skipped: bytes are signed, 127 is drawn as 126, everything below 32
// (controls and the bytes 128..255) takes no room.
inline int glyph_of(char c) {
  int v = static_cast<signed char>(c);
  if (v > 126) v = 126;
  if (v < font_first_char) return -1;
  return v - font_first_char;
}

// Length of the text as drawn: up to its NUL (looked for within 256 bytes),
// at most 100 characters.
int text_span(const char* text) {
  if (text == nullptr) return 0;
  int n = 0;
  while (n < text_max_scan && text[n] != 0) ++n;
  return n < text_max_chars ? n : text_max_chars;
}

int span_width(const uint8_t* f, const char* text, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const int g = glyph_of(text[i]);
    if (g >= 0) sum += f[2 + 3 * g];
  }
  return sum;
}

// Rows and columns a glyph's ink spans (first > last when it has none).
struct ink_box {
  int8_t first_row, last_row, first_col, last_col;
};

const ink_box& glyph_box(int font, int g) {
  static ink_box boxes[font_count][font_char_count];
  static bool ready = false;
  if (!ready) {
    for (int f = 0; f < font_count; ++f)
      for (int i = 0; i < font_char_count; ++i) {
        const uint8_t* fd = font_table[f];
        const int h = fd[1], w = fd[2 + 3 * i];
        const uint8_t* bits = fd + le16(fd + 3 + 3 * i);
        ink_box b = {127, -1, 127, -1};
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) {
            const int bit = r * w + c;
            if (!((bits[bit >> 3] >> (bit & 7)) & 1)) continue;
            if (r < b.first_row) b.first_row = int8_t(r);
            if (r > b.last_row) b.last_row = int8_t(r);
            if (c < b.first_col) b.first_col = int8_t(c);
            if (c > b.last_col) b.last_col = int8_t(c);
          }
        boxes[f][i] = b;
      }
    ready = true;
  }
  return boxes[font][g];
}

void draw_glyph(int font, int g, int32_t x, int32_t y, const uint8_t rgb[3]) {
  const uint8_t* f = font_table[font];
  const int h = f[1];
  const int w = f[2 + 3 * g];
  const uint8_t* bits = f + le16(f + 3 + 3 * g);
  const ink_box& box = glyph_box(font, g);
  if (box.last_row < 0) return;
  const int32_t x0 = x + box.first_col, x1 = x + box.last_col;
  const int32_t y0 = y + box.first_row, y1 = y + box.last_row;
  if (x0 >= 1 && x1 <= frame_width - 1 && y0 >= 1 && y1 <= frame_height - 1) {
    // Wholly inside, away from the edges where the first pixel is limited:
    // the dirty rectangle grows by the ink's corners as it would pixel by
    // pixel, and the pixels are set directly.
    mark_dirty(x0, y0);
    mark_dirty(x1, y1);
    for (int r = box.first_row; r <= box.last_row; ++r) {
      uint32_t bit = uint32_t(r * w + box.first_col);
      uint8_t* p = frame_pixels[y + r][x0];
      for (int c = box.first_col; c <= box.last_col; ++c, ++bit, p += 3) {
        if (!((bits[bit >> 3] >> (bit & 7)) & 1)) continue;
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
      }
    }
    return;
  }
  uint32_t bit = 0;
  for (int r = 0; r < h; ++r) {
    const int32_t py = y + r;
    for (int c = 0; c < w; ++c, ++bit) {
      if (!((bits[bit >> 3] >> (bit & 7)) & 1)) continue;
      const int32_t px = x + c;
      // Text is not clipped, but a glyph pushed past the 16-bit coordinate
      // range is not wrapped round onto the other side of the frame.
      if (px > 0xFFFF || py > 0xFFFF) continue;
      put_pixel(uint16_t(px), uint16_t(py), rgb);
    }
  }
}

// A new record of the draw log (only called while it is on).
gfx_draw_record& logged(gfx_call kind, int x, int y) {
  gfx_draw_log.emplace_back();
  gfx_draw_record& r = gfx_draw_log.back();
  r.kind = kind;
  r.x = x;
  r.y = y;
  r.colour = draw_colour;
  return r;
}

// Calls `f(px, py)` for each pixel of the area that lies in the frame, row
// by row (the 16-bit positions wrap as the drawing calls always did).
template <typename F>
void for_each_pixel_in_frame(uint16_t x, uint16_t y, uint16_t width, uint16_t height, F f) {
  for (uint16_t r = 0; r < height; ++r) {
    const uint16_t py = uint16_t(y + r);
    if (py >= frame_height) continue;
    for (uint16_t c = 0; c < width; ++c) {
      const uint16_t px = uint16_t(x + c);
      if (px < frame_width) f(px, py);
    }
  }
}

void log_area(gfx_call kind, int x, int y, int width, int height) {
  gfx_draw_record& r = logged(kind, x, y);
  r.width = width;
  r.height = height;
}

}  // namespace

void gfx_expand(uint16_t colour, uint8_t rgb[3]) { expand(colour, rgb); }

uint32_t gfx_rgb_at(int x, int y) {
  if (x < 0 || x >= frame_width || y < 0 || y >= frame_height) return 0;
  const uint8_t* p = frame_pixels[y][x];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void gfx_pixel(uint16_t x, uint16_t y) {
  ++gfx_draw_count;
  if (gfx_draw_log_on) logged(gfx_call::pixel, x, y);
  uint8_t rgb[3];
  expand(draw_colour, rgb);
  put_pixel(x, y, rgb);
}

void gfx_fill(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  ++gfx_draw_count;
  if (gfx_draw_log_on) log_area(gfx_call::fill, x, y, width, height);
  uint8_t rgb[3];
  expand(draw_colour, rgb);
  for_each_pixel_in_frame(x, y, width, height, [&](uint16_t px, uint16_t py) { put_pixel(px, py, rgb); });
}

void gfx_fade(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  ++gfx_draw_count;
  if (gfx_draw_log_on) log_area(gfx_call::fade, x, y, width, height);
  for_each_pixel_in_frame(x, y, width, height, [](uint16_t px, uint16_t py) {
    uint8_t rgb[3];
    for (int k = 0; k < 3; ++k) rgb[k] = uint8_t(frame_pixels[py][px][k] + (255 - frame_pixels[py][px][k]) * 3 / 5);
    put_pixel(px, py, rgb);
  });
}

void gfx_clear() {
  if (gfx_draw_log_on) log_area(gfx_call::clear, 0, 0, frame_width, frame_height);
  std::memset(frame_pixels, 0xFF, sizeof frame_pixels);
  frame_dirty = false;
}

int gfx_font_height(int font) {
  const uint8_t* f = font_of(font);
  return f ? f[1] : 0;
}

int gfx_text_width(int font, const char* text) {
  const uint8_t* f = font_of(font);
  if (!f) return 0;
  return span_width(f, text, text_span(text));
}

void gfx_text(int font, uint16_t x, uint16_t y, const char* text, uint16_t width,
              uint16_t flags) {
  ++gfx_draw_count;
  const int n = text_span(text);
  const uint8_t* f = font_of(font);
  int32_t start = x;
  if (f && (flags & 2)) {
    start = int32_t(x) + (int32_t(width) - span_width(f, text, n)) / 2;
    if (start < 0) start = 0;
  }
  if (gfx_text_log_on) {
    gfx_text_log.push_back({std::string(text ? text : "", size_t(n)), font, start, y, draw_colour});
  }
  if (gfx_draw_log_on) {
    gfx_draw_record& r = logged(gfx_call::text, start, y);
    r.font = font;
    r.text.assign(text ? text : "", size_t(n));
  }
  if (!f) return;
  uint8_t rgb[3];
  expand(draw_colour, rgb);
  int32_t cx = start;
  for (int i = 0; i < n; ++i) {
    const int g = glyph_of(text[i]);
    if (g < 0) continue;
    draw_glyph(font, g, cx, y, rgb);
    cx += f[2 + 3 * g];
  }
}

namespace {

// Where a stored file's data starts in the image and how many bytes of it
// there are; false for an index that names no file.
bool picture_data(int index, uint32_t& address, uint32_t& length) {
  if (index < 0 || index >= fs_header.file_count) return false;
  const uint32_t offset = fs_data_offset(index);
  const uint32_t total = fs_length(index);
  const uint32_t first = fs_first_block(index);
  if (first >= storage_block_count || total <= offset) return false;
  address = first * storage_block_size + offset;
  length = total - offset;
  if (address >= storage_size) return false;
  if (length > storage_size - address) length = storage_size - address;
  return true;
}

// Colour word k of a row in the image.
inline uint16_t stored_word(uint32_t address) {
  return uint16_t(storage_read(address) | (storage_read(address + 1) << 8));
}

// Sets one pixel of a row from its colour word, unless the word is clear
// and clear pixels are to be skipped.
inline void put_word(uint8_t* p, uint16_t word, const uint32_t* table, bool clear_corners) {
  if (clear_corners && word == picture_clear_colour) return;
  const uint32_t rgb = table[word];
  p[0] = uint8_t(rgb);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb >> 16);
}

// Sets n pixels of one picture row from the image, as n calls of gfx_pixel
// would: each in its colour, the dirty rectangle grown around each (along a
// row the first and last pixel decide it), draw_colour left at the last.
void draw_row(uint32_t address, uint32_t n, uint16_t x, uint16_t y, bool clear_corners) {
  if (uint32_t(x) + n - 1 > 0xFFFF) {
    // The row wraps round the 16-bit coordinates: pixel by pixel.
    for (uint32_t c = 0; c < n; ++c, address += 2) {
      draw_colour = stored_word(address);
      if (clear_corners && draw_colour == picture_clear_colour) continue;
      uint8_t rgb[3];
      expand(draw_colour, rgb);
      put_pixel(uint16_t(x + c), y, rgb);
    }
    return;
  }
  mark_dirty(x, y);
  if (n > 1) mark_dirty(int32_t(x) + int32_t(n) - 1, y);
  draw_colour = stored_word(address + 2 * (n - 1));
  if (y >= frame_height || x >= frame_width) return;
  const uint32_t inside = (x + n > uint32_t(frame_width)) ? uint32_t(frame_width) - x : n;
  uint8_t* p = frame_pixels[y][x];
  // Unscramble a piece of the row at a time, then expand the words. A row
  // may start at any address, odd ones too.
  uint8_t plain[512];
  for (uint32_t done = 0; done < inside;) {
    uint32_t words = inside - done;
    if (words > 256) words = 256;
    storage_read_bytes(address, plain, 2 * words);
    const uint32_t* table = expanded_colours();
    uint32_t i = 0;
    for (; i + 4 <= words; i += 4, p += 12) {
      const uint16_t w0 = uint16_t(plain[2 * i] | (plain[2 * i + 1] << 8));
      const uint16_t w1 = uint16_t(plain[2 * i + 2] | (plain[2 * i + 3] << 8));
      const uint16_t w2 = uint16_t(plain[2 * i + 4] | (plain[2 * i + 5] << 8));
      const uint16_t w3 = uint16_t(plain[2 * i + 6] | (plain[2 * i + 7] << 8));
      if (clear_corners && ((w0 == picture_clear_colour) | (w1 == picture_clear_colour) |
                            (w2 == picture_clear_colour) | (w3 == picture_clear_colour))) {
        // Four pixels with a clear one: those leave the frame as it is.
        put_word(p, w0, table, true);
        put_word(p + 3, w1, table, true);
        put_word(p + 6, w2, table, true);
        put_word(p + 9, w3, table, true);
        continue;
      }
      const uint32_t a = table[w0];
      const uint32_t b = table[w1];
      const uint32_t c = table[w2];
      const uint32_t e = table[w3];
      store32(p, a | (b << 24));
      store32(p + 4, (b >> 8) | (c << 16));
      store32(p + 8, (c >> 16) | (e << 8));
    }
    for (; i < words; ++i, p += 3)
      put_word(p, uint16_t(plain[2 * i] | (plain[2 * i + 1] << 8)), table, clear_corners);
    address += 2 * words;
    done += words;
  }
}

}  // namespace

int gfx_picture_size(int index, uint16_t* width, uint16_t* height) {
  uint32_t address = 0, length = 0;
  uint16_t w = 0, h = 0;
  const bool ok = picture_data(index, address, length) && length >= 4;
  if (ok) {
    w = uint16_t(storage_read(address) | (storage_read(address + 1) << 8));
    h = uint16_t(storage_read(address + 2) | (storage_read(address + 3) << 8));
  }
  if (width) *width = w;
  if (height) *height = h;
  return ok ? 4 : 0;
}

void gfx_picture(int index, uint16_t x, uint16_t y) {
  if (index < 0 || index >= fs_header.file_count) return;
  char version[32] = {0};
  if (fs_field(index, 3, version) == 0) return;
  if (version[0] != '1' || version[1] != '.') return;
  fs_run();

  uint32_t address = 0, length = 0;
  if (!picture_data(index, address, length)) return;
  gfx_picture_body(address, length, x, y);
}

void gfx_picture_body(uint32_t address, uint32_t length, uint16_t x, uint16_t y, bool clear_corners) {
  ++gfx_draw_count;
  if (gfx_draw_log_on) {
    gfx_draw_record& r = logged(gfx_call::picture, x, y);
    r.address = address;
    r.length = length;
    r.clear_corners = clear_corners;
  }
  if (length < 4 || address >= storage_size) return;
  if (length > storage_size - address) length = storage_size - address;
  const uint32_t width = uint32_t(storage_read(address) | (storage_read(address + 1) << 8));
  const uint32_t height = uint32_t(storage_read(address + 2) | (storage_read(address + 3) << 8));
  // A picture whose rows run past its data is drawn as far as its data goes.
  uint32_t left = (length - 4) / 2;
  uint32_t at = address + 4;
  for (uint32_t r = 0; r < height && left > 0; ++r) {
    const uint32_t n = width < left ? width : left;
    if (n == 0) break;
    draw_row(at, n, x, uint16_t(y + r), clear_corners);
    at += 2 * n;
    left -= n;
  }
}

void gfx_present(bool all) {
  int32_t top = 0, bottom = frame_height;
  if (!all) {
    top = dirty_rect.top < 0 ? 0 : dirty_rect.top;
    bottom = dirty_rect.bottom + 1 > frame_height ? frame_height : dirty_rect.bottom + 1;
    if (top >= bottom) return;
  }
  // Four pixels at a time: three words of red, green, blue in, four words
  // of blue, green, red, 0 out.
  static_assert(frame_width % 4 == 0);
  for (int32_t r = top; r < bottom; ++r) {
    const uint8_t* s = frame_pixels[r][0];
    uint8_t* d = present_buffer[r][0];
    for (int c = 0; c < frame_width; c += 4, s += 12, d += 16) {
      const uint32_t w0 = load32(s), w1 = load32(s + 4), w2 = load32(s + 8);
      store32(d, ((w0 >> 16) & 0xFF) | (w0 & 0xFF00) | ((w0 & 0xFF) << 16));
      store32(d + 4, ((w1 >> 8) & 0xFF) | ((w1 & 0xFF) << 8) | ((w0 >> 24) << 16));
      store32(d + 8, (w2 & 0xFF) | ((w1 >> 24) << 8) | (w1 & 0xFF0000));
      store32(d + 12, (w2 >> 24) | ((w2 >> 8) & 0xFF00) | ((w2 & 0xFF00) << 8));
    }
  }
  plat_present(&present_buffer[0][0][0], frame_width, frame_height, top, bottom);
}

void gfx_reset() {
  gfx_clear();
  draw_colour = 0;
  dirty_rect = {0, 0, -1, -1};
  // The log switches belong to whoever reads the logs; only their records go.
  gfx_text_log.clear();
  gfx_draw_log.clear();
}
