// The PNG writer that needs no library: a reader of our own takes the file
// apart (chunks and their CRCs, the zlib stream of stored blocks and its
// Adler-32, the filter byte of each row) and finds the frame's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/gfx.h"

namespace {

// PNG stores chunk lengths, image sizes, CRCs and the Adler-32 value big-endian.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Bitwise CRC-32 in the reflected form PNG uses, starting from all ones and inverted at the end.
uint32_t crc32_of(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// An empty error means the file decoded. rgb holds width * 3 bytes per row, with the filter bytes
// removed.
struct decoded {
  std::string error;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

decoded decode(const std::vector<uint8_t>& f) {
  decoded d;
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (f.size() < 8 || std::memcmp(f.data(), signature, 8) != 0) return d.error = "signature", d;
  std::vector<uint8_t> z;
  size_t at = 8;
  bool ended = false;
  // 12 bytes are each chunk's overhead: length, type and CRC. The CRC covers the type and the
  // data.
  while (at + 12 <= f.size() && !ended) {
    const uint32_t n = be32(&f[at]);
    if (at + 12 + n > f.size()) return d.error = "chunk length", d;
    const std::string type(reinterpret_cast<const char*>(&f[at + 4]), 4);
    if (crc32_of(&f[at + 4], n + 4) != be32(&f[at + 8 + n])) return d.error = "crc of " + type, d;
    const uint8_t* body = &f[at + 8];
    if (type == "IHDR") {
      // The header must be 13 bytes with bit depth 8, colour type 2 (RGB), and compression, filter
      // and interlace all 0.
      if (n != 13 || body[8] != 8 || body[9] != 2 || body[10] || body[11] || body[12]) return d.error = "IHDR", d;
      d.width = be32(body);
      d.height = be32(body + 4);
    } else if (type == "IDAT") {
      z.insert(z.end(), body, body + n);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + n;
  }
  // IEND must be present and must end the file exactly.
  if (!ended || at != f.size()) return d.error = "IEND", d;
  // At least the 2-byte zlib header and the 4-byte Adler-32 are needed. The header as a 16-bit
  // number must be a multiple of 31, with method 8.
  if (z.size() < 6 || (z[0] * 256 + z[1]) % 31 != 0 || (z[0] & 0x0F) != 8) return d.error = "zlib header", d;
  std::vector<uint8_t> raw;
  size_t p = 2;
  for (bool last = false; !last;) {
    if (p + 5 > z.size()) return d.error = "block header", d;
    last = z[p] & 1;
    // Any bit above the final-block bit means the block is not stored. Each block header is read
    // as a whole byte, so the writer must emit it that way.
    if ((z[p] >> 1) != 0) return d.error = "not a stored block", d;
    const uint16_t len = uint16_t(z[p + 1] | z[p + 2] << 8), nlen = uint16_t(z[p + 3] | z[p + 4] << 8);
    // NLEN must be the one's complement of LEN.
    if (uint16_t(~len) != nlen || p + 5 + len > z.size()) return d.error = "block length", d;
    raw.insert(raw.end(), z.begin() + long(p + 5), z.begin() + long(p + 5 + len));
    p += 5 + len;
  }
  if (p + 4 != z.size()) return d.error = "adler position", d;
  uint32_t a = 1, b = 0;
  // Adler-32 over the unpacked bytes, modulo 65521.
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  if (be32(&z[p]) != (b << 16 | a)) return d.error = "adler", d;
  // For 800 columns a row is 2401 bytes: a filter byte plus three bytes per pixel.
  const size_t row = size_t(d.width) * 3 + 1;
  if (raw.size() != row * d.height) return d.error = "image size", d;
  for (uint32_t y = 0; y < d.height; ++y) {
    if (raw[row * y] != 0) return d.error = "filter", d;
    d.rgb.insert(d.rgb.end(), raw.begin() + long(row * y + 1), raw.begin() + long(row * (y + 1)));
  }
  return d;
}

TEST(png_stored, the_frame_comes_back_from_the_file) {
  gfx_reset();
  // A pixel in the last row and column, and a block whose bytes straddle a
  // stored block's 65535-byte end.
  draw_colour = 0x07E0;
  gfx_fill(799, 599, 1, 1);
  draw_colour = 0xF800;
  // Rows 27 and 28 cover raw bytes 64827..69628, which crosses the first stored block's end at
  // 65535.
  gfx_fill(0, 27, 800, 2);
  std::vector<uint8_t> bytes;
  gfx_png_encode_stored(bytes);
  const decoded d = decode(bytes);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.width, uint32_t(frame_width));
  EXPECT_EQ(d.height, uint32_t(frame_height));
  ASSERT_EQ(d.rgb.size(), sizeof frame_pixels);
  // frame_pixels is compared byte for byte, so its rows must be in the same RGB order as the
  // decoded PNG rows.
  EXPECT_EQ(0, std::memcmp(d.rgb.data(), frame_pixels, d.rgb.size()));
  gfx_reset();
}

TEST(png_stored, a_file_that_cannot_be_made_is_reported) {
  // Both a path in a missing folder and a null path must return nonzero.
  EXPECT_NE(gfx_write_png_stored("/nonexistent-folder/qa/x.png"), 0);
  EXPECT_NE(gfx_write_png_stored(nullptr), 0);
}

}  // namespace
