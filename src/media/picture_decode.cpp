#include "media/picture_decode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <stb_image.h>
#include <stb_image_resize.h>

#include "platform/files.h"

uint32_t picture_max_side = 16000;
picture_image picture_framed[picture_framing_count];
picture_source_info picture_source;

namespace {

// ---------------------------------------------------------------------------
// The file, read as the decoder asks for it.

int read_part(void* user, char* data, int size) {
  return int(std::fread(data, 1, size_t(size > 0 ? size : 0), static_cast<std::FILE*>(user)));
}
void skip_part(void* user, int n) { std::fseek(static_cast<std::FILE*>(user), n, SEEK_CUR); }
int at_end(void* user) {
  std::FILE* f = static_cast<std::FILE*>(user);
  return std::feof(f) || std::ferror(f);
}
const stbi_io_callbacks file_callbacks = {read_part, skip_part, at_end};

enum class kind { none, png, jpeg, gif, bmp, tga };

bool ends_with(const char* path, const char* ending) {
  const size_t n = std::strlen(path), m = std::strlen(ending);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char c = path[n - m + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// The kind by the file's first bytes. TGA files have no mark of their own:
// only a file named ".tga" is taken as one, so nothing else can pass for a
// TGA by chance.
kind kind_of(const uint8_t* head, size_t n, const char* path) {
  if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0) return kind::png;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return kind::jpeg;
  if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) return kind::gif;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return kind::bmp;
  if (ends_with(path, ".tga")) return kind::tga;
  return kind::none;
}

// What the decoder's refusal means to the user: forms of a known kind that
// it does not decode, against data that is broken.
uint8_t refusal(const char* reason, kind k) {
  if (!reason) return picture_damaged;
  static const char* const unsupported[] = {
      "BMP RLE",     "BMP JPEG/PNG", "unknown BMP",        "only 8-bit",  "no header height",
      "1/2/4/8/16-bit only", "bad bits_per_channel", "unsupported", "bad format",
  };
  if (std::strcmp(reason, "outofmem") == 0) return picture_no_memory;
  if (std::strcmp(reason, "too large") == 0) return picture_too_large;
  for (const char* u : unsupported)
    if (std::strcmp(reason, u) == 0) return picture_unreadable;
  // A TGA has no mark to tell it from other data: one the decoder cannot
  // read may not be a TGA at all.
  return k == kind::tga ? picture_unreadable : picture_damaged;
}

// ---------------------------------------------------------------------------
// Orientation: how the stored pixels map onto the upright picture. An
// upright pixel (X, Y) is the stored pixel (sx, sy) with sx = X or Y (Y when
// turned by a quarter, `swap`), mirrored when `mirror_x`, and sy likewise.

struct turn {
  bool swap, mirror_x, mirror_y;
};

turn turn_of(uint8_t orientation) {
  switch (orientation) {
    case 2: return {false, true, false};
    case 3: return {false, true, true};
    case 4: return {false, false, true};
    case 5: return {true, false, false};
    case 6: return {true, false, true};
    case 7: return {true, true, true};
    case 8: return {true, true, false};
    default: return {false, false, false};
  }
}

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The decoder this program is built with (Debian's stb_image 2.27) trusts
// the symbol counts of a JPEG's Huffman tables: a table claiming more than
// 256 symbols is written past its end. Every table segment of the file is
// checked here first, read the way the decoder reads it (table after table
// while the segment's length lasts), walking the marker segments and
// passing over the bytes between them as it does (progressive files define
// tables between their scans). False when a table claims too many symbols.
bool jpeg_tables_sound(std::FILE* f) {
  std::rewind(f);
  if (std::fgetc(f) != 0xFF || std::fgetc(f) != 0xD8) return true;  // not for this check to judge
  for (;;) {
    // Coded data, and bytes between segments, which the decoder passes
    // over looking for the next marker.
    int c = std::fgetc(f);
    if (c == EOF) return true;
    if (c != 0xFF) continue;
    int m;
    do m = std::fgetc(f);
    while (m == 0xFF);
    if (m == EOF) return true;
    if (m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;  // stuffed byte, restart marker
    if (m == 0xD9) return true;                                         // the end of the image
    const int hi = std::fgetc(f), lo = std::fgetc(f);
    if (hi == EOF || lo == EOF) return true;
    long left = long(hi << 8 | lo) - 2;
    if (m != 0xC4) {
      if (left < 0 || std::fseek(f, left, SEEK_CUR) != 0) return true;
      continue;
    }
    // Past the file's end the decoder reads zeros: so does this check.
    auto next = [f] {
      const int b = std::fgetc(f);
      return b == EOF ? 0 : b;
    };
    while (left > 0) {
      const int q = next();
      if (q >> 4 > 1 || (q & 15) > 3) return true;  // refused by the decoder itself
      long symbols = 0;
      for (int i = 0; i < 16; ++i) symbols += next();
      if (symbols > 256) return false;
      if (std::fseek(f, symbols, SEEK_CUR) != 0) return true;
      left -= 17 + symbols;
    }
  }
}

// A resized piece before it is turned and laid into the frame: at most
// 480 x 180 pixels of up to 4 channels.
uint8_t resized[bmp_width * bmp_height * 4];

}  // namespace

uint8_t picture_jpeg_orientation(const uint8_t* data, uint32_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  uint32_t at = 2;
  for (int segments = 0; segments < 64 && at + 4 <= size; ++segments) {
    if (data[at] != 0xFF) return 1;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // the image data (or its end) comes first
    const uint32_t length = be16(data + at + 2);
    if (length < 2) return 1;
    const uint32_t body = at + 4, end = at + 2 + length;
    if (marker == 0xE1 && end <= size && length >= 2 + 6 + 8 && std::memcmp(data + body, "Exif\0\0", 6) == 0) {
      const uint8_t* tiff = data + body + 6;
      const uint32_t tiff_size = end - (body + 6);
      const bool little = tiff[0] == 'I' && tiff[1] == 'I';
      if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
      auto u16 = [&](uint32_t o) { return little ? uint16_t(tiff[o] | tiff[o + 1] << 8) : be16(tiff + o); };
      auto u32 = [&](uint32_t o) {
        return little ? uint32_t(tiff[o] | tiff[o + 1] << 8 | tiff[o + 2] << 16 | uint32_t(tiff[o + 3]) << 24)
                      : be32(tiff + o);
      };
      if (u16(2) != 42) return 1;
      const uint32_t ifd = u32(4);
      if (ifd > tiff_size || tiff_size - ifd < 2) return 1;
      const uint32_t count = u16(ifd);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = ifd + 2 + 12 * i;
        if (entry > tiff_size || tiff_size - entry < 12) return 1;
        if (u16(entry) != 0x0112) continue;
        // A SHORT (type 3), one of it, held in the entry itself.
        if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 1;
        const uint16_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? uint8_t(value) : 1;
      }
      return 1;
    }
    at = end;
  }
  return 1;
}

bool picture_frame(const uint8_t* pixels, uint32_t width, uint32_t height, int channels, uint8_t orientation,
                   uint8_t framing, picture_image& out) {
  std::memset(out, 0, sizeof out);
  if (!pixels || width == 0 || height == 0 || channels < 1 || channels > 4) return false;
  const turn t = turn_of(orientation);
  // The upright picture's size.
  const double upright_w = t.swap ? height : width;
  const double upright_h = t.swap ? width : height;

  // The part of the upright picture taken (u0..u1 across, v0..v1 down, as
  // fractions) and the rectangle of the frame it fills.
  double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  int out_x = 0, out_y = 0, out_w = bmp_width, out_h = bmp_height;
  if (framing == picture_fill) {
    const double scale = std::fmax(bmp_width / upright_w, bmp_height / upright_h);
    const double keep_u = bmp_width / (upright_w * scale), keep_v = bmp_height / (upright_h * scale);
    u0 = (1 - keep_u) / 2;
    u1 = u0 + keep_u;
    v0 = (1 - keep_v) / 2;
    v1 = v0 + keep_v;
  } else if (framing == picture_fit) {
    const double scale = std::fmin(bmp_width / upright_w, bmp_height / upright_h);
    out_w = int(std::lround(upright_w * scale));
    out_h = int(std::lround(upright_h * scale));
    if (out_w < 1) out_w = 1;
    if (out_h < 1) out_h = 1;
    if (out_w > bmp_width) out_w = bmp_width;
    if (out_h > bmp_height) out_h = bmp_height;
    out_x = (bmp_width - out_w) / 2;
    out_y = (bmp_height - out_h) / 2;
  }

  // The same part in stored coordinates, and the stored-way-round size of
  // the piece it becomes.
  double s0 = t.swap ? v0 : u0, s1 = t.swap ? v1 : u1;
  double r0 = t.swap ? u0 : v0, r1 = t.swap ? u1 : v1;
  if (t.mirror_x) {
    const double a = 1 - s1;
    s1 = 1 - s0;
    s0 = a;
  }
  if (t.mirror_y) {
    const double a = 1 - r1;
    r1 = 1 - r0;
    r0 = a;
  }
  const int piece_w = t.swap ? out_h : out_w;
  const int piece_h = t.swap ? out_w : out_h;

  const bool whole = s0 == 0 && s1 == 1 && r0 == 0 && r1 == 1;
  if (whole && uint32_t(piece_w) == width && uint32_t(piece_h) == height) {
    std::memcpy(resized, pixels, size_t(width) * height * size_t(channels));
  } else {
    const int alpha = channels == 2 ? 1 : channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE;
    // Values are filtered as they are stored (no gamma conversion), as
    // ImageMagick and most tools scale; Catmull-Rom keeps edges crisp when
    // enlarging and, widened by the reduction, averages properly when
    // making smaller.
    if (!stbir_resize_region(pixels, int(width), int(height), 0, resized, piece_w, piece_h, 0, STBIR_TYPE_UINT8,
                             channels, alpha, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                             STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr, float(s0), float(r0),
                             float(s1), float(r1)))
      return false;
  }

  // Turned upright and laid into the frame; transparency over black.
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) {
      int sx = t.swap ? y : x, sy = t.swap ? x : y;
      if (t.mirror_x) sx = piece_w - 1 - sx;
      if (t.mirror_y) sy = piece_h - 1 - sy;
      const uint8_t* p = resized + (size_t(sy) * piece_w + sx) * channels;
      uint8_t* o = out[out_y + y][out_x + x];
      switch (channels) {
        case 1: o[0] = o[1] = o[2] = p[0]; break;
        case 2: o[0] = o[1] = o[2] = uint8_t((p[0] * p[1] + 127) / 255); break;
        case 3: o[0] = p[0], o[1] = p[1], o[2] = p[2]; break;
        default:
          for (int k = 0; k < 3; ++k) o[k] = uint8_t((p[k] * p[3] + 127) / 255);
          break;
      }
    }
  return true;
}

uint8_t picture_decode(const char* path, uint8_t framings) {
  picture_source = picture_source_info{};
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) return picture_cannot_open;
  // The head: the kind's mark and, for a JPEG, its Exif block.
  static uint8_t head[70 * 1024];
  const size_t head_size = std::fread(head, 1, sizeof head, f);
  const kind k = kind_of(head, head_size, path);
  if (k == kind::none) {
    std::fclose(f);
    return picture_unreadable;
  }
  const uint8_t orientation = k == kind::jpeg ? picture_jpeg_orientation(head, uint32_t(head_size)) : 1;

  if (k == kind::jpeg && !jpeg_tables_sound(f)) {
    std::fclose(f);
    return picture_damaged;
  }

  // The size first, from the headers alone: nothing is allocated for a
  // picture that is too large.
  int w = 0, h = 0, channels = 0;
  std::rewind(f);
  if (!stbi_info_from_callbacks(&file_callbacks, f, &w, &h, &channels)) {
    // The size query tells only that no kind fitted. The decoder itself
    // says why, stopping at the same header; a TGA, which has no mark to
    // be told by, is not handed to it: what claims to be one may be
    // anything.
    uint8_t r = picture_unreadable;
    if (k != kind::tga) {
      std::rewind(f);
      int dw = 0, dh = 0, dc = 0;
      uint8_t* pixels = stbi_load_from_callbacks(&file_callbacks, f, &dw, &dh, &dc, 0);
      r = pixels ? uint8_t(picture_damaged) : refusal(stbi_failure_reason(), k);
      stbi_image_free(pixels);
    }
    std::fclose(f);
    return r;
  }
  // A top-down BMP reports its height negative here (the decoder itself
  // turns it round).
  const int64_t width = w, height = h < 0 && k == kind::bmp ? -int64_t(h) : h;
  if (width <= 0 || height <= 0) {
    std::fclose(f);
    return picture_damaged;
  }
  if (width > picture_max_side || height > picture_max_side) {
    std::fclose(f);
    return picture_too_large;
  }
  std::rewind(f);
  int dw = 0, dh = 0;
  uint8_t* pixels = stbi_load_from_callbacks(&file_callbacks, f, &dw, &dh, &channels, 0);
  std::fclose(f);
  if (!pixels) return refusal(stbi_failure_reason(), k);
  if (dw != width || dh != height || channels < 1 || channels > 4) {
    stbi_image_free(pixels);
    return picture_damaged;
  }

  w = dw;
  h = dh;
  const turn t = turn_of(orientation);
  picture_source.width = uint32_t(t.swap ? h : w);
  picture_source.height = uint32_t(t.swap ? w : h);
  picture_source.orientation = orientation;
  picture_source.exact = picture_source.width == uint32_t(bmp_width) && picture_source.height == uint32_t(bmp_height);
  uint8_t result = picture_stored;
  for (uint8_t framing = 0; framing < picture_framing_count && result == picture_stored; ++framing)
    if ((framings & (1 << framing)) &&
        !picture_frame(pixels, uint32_t(w), uint32_t(h), channels, orientation, framing, picture_framed[framing]))
      result = picture_no_memory;  // the resizer's working memory
  stbi_image_free(pixels);
  return result;
}

uint8_t picture_import_file(const char* path, const char* name, uint8_t framing) {
  if (picture_is_exact_bmp(path)) return picture_convert_file(path, name);
  if (framing >= picture_framing_count) framing = picture_fill;
  const uint8_t r = picture_decode(path, uint8_t(1 << framing));
  if (r != picture_stored) return r;
  return picture_store_image(picture_framed[framing], name);
}
