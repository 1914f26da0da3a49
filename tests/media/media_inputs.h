// Test inputs made the way users make them: WAV recordings written by sox,
// BMP pictures written by ImageMagick's convert. The sample values and
// pixels are chosen by the test (a raw or PPM file handed to the tool), so
// the stored bytes can be checked against values worked out here.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "storage/fs.h"
#include "support/store_fill.h"

namespace media_inputs {

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

inline void run(const std::string& command) {
  const int r = std::system(("( " + command + " ) 2>/dev/null").c_str());
  ASSERT_EQ(r, 0) << "failed: " << command;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The samples as sox's raw input beside `path` (little-endian 16-bit); the
// raw file's path.
inline std::string raw_samples_beside(const std::string& path, const std::vector<int16_t>& samples) {
  const std::string raw = path + ".raw";
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(uint8_t(uint16_t(s)));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  write_bytes(raw, bytes);
  return raw;
}

// A WAV file written by sox from the given 16-bit samples (44.1 kHz mono
// unless `output_options` asks sox for something else, e.g. "-c 2",
// "-r 48000", "-b 8", "-e floating-point -b 32").
inline void sox_wav(const std::string& path, const std::vector<int16_t>& samples,
                    const std::string& output_options = "") {
  const std::string raw = raw_samples_beside(path, samples);
  run("sox -t raw -r 44100 -e signed-integer -b 16 -c 1 -L " + quoted(raw) + " " + output_options + " " +
      quoted(path));
  std::filesystem::remove(raw);
}

// The same recording streamed through a pipe: sox cannot go back to fill in
// the sizes and leaves its placeholder in the "data" chunk.
inline void sox_wav_streamed(const std::string& path, const std::vector<int16_t>& samples) {
  const std::string raw = raw_samples_beside(path, samples);
  run("cat " + quoted(raw) + " | sox -t raw -r 44100 -e signed-integer -b 16 -c 1 -L - -t wav - | cat > " +
      quoted(path));
  std::filesystem::remove(raw);
}

// A long recording from sox's own synthesiser (a sine and its overtone).
inline void sox_tone(const std::string& path, double seconds) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  run("sox -r 44100 -n -r 44100 -b 16 -c 1 " + quoted(path) + " synth " + std::to_string(seconds) +
      " sine 440 sine 880 remix - gain -3");
}

// Puts a "LIST" chunk of `info_bytes` (an INFO list naming the software, as
// ffmpeg and many editors write it) between the "fmt " and "data" chunks of
// a WAV file. This sox writes no such chunk itself, even with a comment.
inline void insert_list_chunk(const std::string& path, uint32_t info_bytes) {
  std::vector<uint8_t> wav = read_bytes(path);
  ASSERT_GE(wav.size(), 44u);
  ASSERT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  std::vector<uint8_t> chunk = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 0, 0, 0, 0};
  const uint32_t text_length = info_bytes;
  for (uint32_t i = 0; i < text_length; ++i) chunk.push_back(i + 1 == text_length ? 0 : uint8_t('a' + i % 26));
  if (chunk.size() % 2) chunk.push_back(0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) chunk[at + k] = uint8_t(v >> (8 * k));
  };
  put32(4, uint32_t(chunk.size() - 8));
  put32(16, text_length);
  wav.insert(wav.begin() + 36, chunk.begin(), chunk.end());
  const uint32_t riff = uint32_t(wav.size() - 8);
  for (int k = 0; k < 4; ++k) wav[4 + k] = uint8_t(riff >> (8 * k));
  write_bytes(path, wav);
}

// Puts a chunk of `body_bytes` bytes named `id` ("JUNK", "bext") right
// behind "WAVE", in front of "fmt " and any chunk put there before, as
// broadcast recorders and some editors write them; an odd length gets its
// pad byte.
inline void insert_chunk_before_format(const std::string& path, const char* id, uint32_t body_bytes) {
  std::vector<uint8_t> wav = read_bytes(path);
  ASSERT_GE(wav.size(), 20u);
  ASSERT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  std::vector<uint8_t> chunk(id, id + 4);
  for (int k = 0; k < 4; ++k) chunk.push_back(uint8_t(body_bytes >> (8 * k)));
  for (uint32_t i = 0; i < body_bytes; ++i) chunk.push_back(uint8_t(i * 37 + 11));
  if (body_bytes % 2) chunk.push_back(0);
  wav.insert(wav.begin() + 12, chunk.begin(), chunk.end());
  const uint32_t riff = uint32_t(wav.size() - 8);
  for (int k = 0; k < 4; ++k) wav[4 + k] = uint8_t(riff >> (8 * k));
  write_bytes(path, wav);
}

// Rewrites the plain 16-byte "fmt " chunk of a sox file as the 40-byte
// WAVE_FORMAT_EXTENSIBLE form (format 0xFFFE, sub-format GUID of PCM), as
// other writers store even 16-bit mono recordings.
inline void make_extensible(const std::string& path) {
  std::vector<uint8_t> wav = read_bytes(path);
  ASSERT_GE(wav.size(), 44u);
  ASSERT_EQ(wav[16], 16);
  ASSERT_EQ(wav[20], 1);
  const uint8_t bits = wav[34];
  std::vector<uint8_t> extra = {22, 0, bits, 0, 4, 0, 0, 0,  // size, valid bits, channel mask
                                1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  wav.insert(wav.begin() + 36, extra.begin(), extra.end());
  wav[16] = 40;
  wav[20] = 0xFE;
  wav[21] = 0xFF;
  const uint32_t riff = uint32_t(wav.size() - 8);
  for (int k = 0; k < 4; ++k) wav[4 + k] = uint8_t(riff >> (8 * k));
  write_bytes(path, wav);
}

// Writes a 16-bit value into a file at `at`.
inline void patch_u16(const std::string& path, size_t at, uint16_t value) {
  std::vector<uint8_t> wav = read_bytes(path);
  ASSERT_GE(wav.size(), at + 2);
  wav[at] = uint8_t(value);
  wav[at + 1] = uint8_t(value >> 8);
  write_bytes(path, wav);
}

// Position of the "data" tag in a file, -1 when missing.
inline long data_tag_at(const std::string& path) {
  const std::vector<uint8_t> wav = read_bytes(path);
  for (size_t p = 0; p + 4 <= wav.size(); ++p)
    if (wav[p] == 'd' && wav[p + 1] == 'a' && wav[p + 2] == 't' && wav[p + 3] == 'a') return long(p);
  return -1;
}

struct rgb {
  uint8_t r, g, b;
};

// A BMP written by convert from pixels given top row first; `format` is the
// output format and options, e.g. "-type TrueColor BMP3:" for the 24-bit
// files every paint program writes.
inline void convert_bmp(const std::string& path, int width, int height,
                        const std::function<rgb(int x, int y)>& pixel,
                        const std::string& format = "-type TrueColor BMP3:") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string ppm = path + ".ppm";
  std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const rgb c = pixel(x, y);
      bytes.push_back(c.r);
      bytes.push_back(c.g);
      bytes.push_back(c.b);
    }
  write_bytes(ppm, bytes);
  const size_t colon = format.rfind(' ');
  const std::string options = colon == std::string::npos ? "" : format.substr(0, colon);
  const std::string type = colon == std::string::npos ? format : format.substr(colon + 1);
  run("convert " + quoted(ppm) + " " + options + " " + type + quoted(path));
  std::filesystem::remove(ppm);
}

// The BMP a user gets from "convert photo.png photo.bmp": no format named,
// no options. For a picture of more than 256 colours ImageMagick writes 24
// bits per pixel behind a 124-byte information header, so its pixels begin
// at byte 138.
inline void convert_default_bmp(const std::string& path, int width, int height,
                                const std::function<rgb(int x, int y)>& pixel) {
  const std::string png = path + ".png";
  convert_bmp(png, width, height, pixel, "PNG:");
  run("convert " + quoted(png) + " " + quoted(path));
  std::filesystem::remove(png);
}

// ---------------------------------------------------------------------------
// Values worked out independently of the program.

// One output sample: both inputs halved toward zero, summed, divided by 64
// rounding down, moved up by 512.
inline uint16_t expected_sample(int16_t a, int16_t b) {
  const double sum = std::trunc(a / 2.0) + std::trunc(b / 2.0);
  return uint16_t(int(std::floor(sum / 64.0)) + 512);
}

// The five bytes of four 10-bit samples: a 40-bit number A B C D, high byte
// first.
inline std::vector<uint8_t> expected_group(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  const uint64_t v = (uint64_t(a) << 30) | (uint64_t(b) << 20) | (uint64_t(c) << 10) | uint64_t(d);
  std::vector<uint8_t> out;
  for (int k = 4; k >= 0; --k) out.push_back(uint8_t(v >> (8 * k)));
  return out;
}

// The data of a sound file made from the given parts (each a list of input
// samples), as the controller reads it.
inline std::vector<uint8_t> expected_sound(const std::vector<std::vector<int16_t>>& parts) {
  std::vector<uint8_t> index, groups;
  const size_t n = parts.size();
  index.push_back(uint8_t(n));
  uint32_t offset = uint32_t(1 + 8 * n);
  for (const auto& samples : parts) {
    const uint32_t count = uint32_t(samples.size() / 2);
    for (int k = 0; k < 4; ++k) index.push_back(uint8_t(offset >> (8 * k)));
    for (int k = 0; k < 4; ++k) index.push_back(uint8_t(count >> (8 * k)));
    std::vector<uint16_t> v;
    for (uint32_t j = 0; j < count; ++j) v.push_back(expected_sample(samples[2 * j], samples[2 * j + 1]));
    while (v.size() % 4) v.push_back(512);
    for (size_t j = 0; j < v.size(); j += 4) {
      const auto g = expected_group(v[j], v[j + 1], v[j + 2], v[j + 3]);
      groups.insert(groups.end(), g.begin(), g.end());
    }
    offset += uint32_t(v.size() / 4 * 5);
  }
  index.insert(index.end(), groups.begin(), groups.end());
  return index;
}

inline uint16_t expected_colour(int r, int g, int b) { return uint16_t((b >> 3) << 11 | (g >> 2) << 5 | (r >> 3)); }

// The stored word of output pixel (X, Y) of a 480 x 180 picture: the 2 x 2
// block's channel sums divided by four, then the colour word.
inline uint16_t expected_pixel(const std::function<rgb(int, int)>& source, int X, int Y) {
  int r = 0, g = 0, b = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const rgb c = source(2 * X + dx, 2 * Y + dy);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  return expected_colour(r / 4, g / 4, b / 4);
}

// ---------------------------------------------------------------------------
// The store as the tests read it.

inline std::vector<uint8_t> stored_data(const char* name) {
  const int16_t index = fs_find(name);
  if (index < 0) return {};
  const uint32_t offset = fs_data_offset(index);
  const uint32_t length = fs_length(index);
  std::vector<uint8_t> v(length > offset ? length - offset : 0);
  if (!v.empty()) fs_read(index, offset, v.data(), uint32_t(v.size()));
  return v;
}

inline std::string stored_field(const char* name, int field) {
  char out[256] = {0};
  fs_field(fs_find(name), field, out);
  return out;
}


inline uint32_t le_u32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v.at(at)) | uint32_t(v.at(at + 1)) << 8 | uint32_t(v.at(at + 2)) << 16 | uint32_t(v.at(at + 3)) << 24;
}

// The 16-bit samples of a WAV file's data chunk.
inline std::vector<int16_t> wav_samples(const std::string& path) {
  const std::vector<uint8_t> bytes = read_bytes(path);
  const long at = data_tag_at(path);
  std::vector<int16_t> out;
  if (at < 0) return out;
  const uint32_t size = le_u32(bytes, size_t(at) + 4);
  for (size_t i = size_t(at) + 8; i + 1 < bytes.size() && i + 1 < size_t(at) + 8 + size; i += 2)
    out.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
  return out;
}

}  // namespace media_inputs
