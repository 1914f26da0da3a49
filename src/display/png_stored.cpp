// The frame as a PNG file without a compression library: the image data is
// a zlib stream of stored (uncompressed) deflate blocks. The files are about
// 1.4 MB, but any PNG reader takes them, and a system without libpng (the
// Windows build) still writes screenshots.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "display/gfx.h"

namespace {

uint32_t crc_table[256];
bool crc_ready = false;

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size) {
  if (!crc_ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      crc_table[n] = c;
    }
    crc_ready = true;
  }
  for (size_t i = 0; i < size; ++i) crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// PNG stores its numbers big-endian, unlike everything else we write.
void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  put_u32_be(out, uint32_t(body.size()));
  const size_t type_at = out.size();
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(type[i]));
  for (uint8_t v : body) out.push_back(v);
  const uint32_t crc = crc32_update(0xFFFFFFFFu, &out[type_at], body.size() + 4) ^ 0xFFFFFFFFu;
  put_u32_be(out, crc);
}

}  // namespace

void gfx_png_encode_stored(std::vector<uint8_t>& out) {
  out.clear();
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (uint8_t v : signature) out.push_back(v);

  std::vector<uint8_t> header;
  put_u32_be(header, frame_width);
  put_u32_be(header, frame_height);
  header.push_back(8);  // bits per sample
  header.push_back(2);  // colour type: RGB
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering (each row says "none")
  header.push_back(0);  // no interlace
  put_chunk(out, "IHDR", header);

  // The raw image: each row a filter byte 0 and its RGB bytes.
  const size_t row = size_t(frame_width) * 3 + 1;
  std::vector<uint8_t> raw(row * frame_height);
  for (int y = 0; y < frame_height; ++y) {
    raw[row * y] = 0;
    const uint8_t* from = frame_pixels[y][0];
    std::copy(from, from + row - 1, &raw[row * y + 1]);
  }

  std::vector<uint8_t> z;
  z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
  z.push_back(0x78);  // deflate, 32 KiB window
  z.push_back(0x01);  // no dictionary, fastest level; 0x7801 is a multiple of 31
  size_t done = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - done, 65535);
    const bool last = done + n == raw.size();
    z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(done), raw.begin() + long(done + n));
    done += n;
  } while (done < raw.size());
  uint32_t a = 1, b = 0;  // Adler-32 of the raw data
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put_u32_be(z, (b << 16) | a);
  put_chunk(out, "IDAT", z);
  put_chunk(out, "IEND", {});
}

int gfx_write_png_stored(const char* host_path) {
  if (host_path == nullptr) return 1;
  std::vector<uint8_t> bytes;
  gfx_png_encode_stored(bytes);
  std::FILE* file = std::fopen(host_path, "wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return (std::fclose(file) == 0 && written) ? 0 : 1;
}
