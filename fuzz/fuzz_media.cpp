// Arbitrary WAV, OGG and picture files through the sound and picture
// conversion, arbitrary stored sounds through the reader that plays them,
// arbitrary samples and rates through the resampler, and arbitrary pixels
// through the framing: nothing may read or write outside the sound buffer,
// the picture arrays or the file, a sound that is accepted must hold exactly
// the groups its index announces, a stored sound that is read must lie in
// its stored layout, the resampler must give the length it promises, and a
// picture that is accepted must be exactly one picture.
//
// Input: byte 0 picks the kind, the rest is the file. Even: 0 or 2 modulo 8
// a WAV file, 4 an OGG file, 6 a stored sound and the resampler. Odd: a
// picture, bits 1..3 the file's ending, bits 4..5 the framing; with bit 6
// also set, bytes 1..6 are a picture's width, height, channels and
// orientation tag and the rest its pixels, handed to the framing alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/le.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "media/resample.h"
#include "media/sound.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

void write_input(const char* win_path, const uint8_t* data, size_t size) {
  std::FILE* f = plat_fopen(win_path, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    static std::string root = (std::filesystem::temp_directory_path() /
                               ("qa_fuzz_media_" + std::to_string(plat_process_self())))
                                  .string();
    plat_set_env("QUORVAN_ROOT", root.c_str());
    std::filesystem::create_directories(root + "/c/F");
    storage_reset();
    storage_format();
    fs_run();
    std::strcpy(sound_folder, "c:\\F");
    // Inputs claim any size: decoding 16,000 x 16,000 pixels of nothing
    // takes seconds and would leave no time for anything else.
    picture_max_side = 600;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    ready = true;
  }
  if (size < 1) return 0;
  const int kind = data[0] % 8;
  if (kind == 6) {
    // A stored sound as the Sound Manager plays it: only the stored layout
    // is read, every part within the data, the last ending the data.
    sound_part parts[sound_max_parts];
    const int n = sound_parts(data + 1, uint32_t(size - 1), parts);
    if (n != 0 && n != 1 && n != 3) std::abort();
    if (n) {
      uint64_t end = 1 + 8 * uint64_t(n);
      for (int i = 0; i < n; ++i) {
        if (parts[i].offset != end) std::abort();
        end += (uint64_t(parts[i].count) + 3) / 4 * 5;
      }
      if (end != size - 1) std::abort();
    }
    std::vector<int16_t> played;
    const uint8_t r = sound_decode(data + 1, uint32_t(size - 1), 2, played);
    if ((r == sound_decode_bad) != (n == 0)) std::abort();
    if (r == sound_decode_ok && played.size() != sound_play_length(parts, n, 2)) std::abort();
    // The same bytes as samples, at a rate the first two bytes pick.
    if (size >= 3) {
      const uint32_t rate = 8000 + uint32_t(le16(data + 1)) * 3;  // 8 to 204.6 kHz
      std::vector<float> in;
      for (size_t i = 3; i + 1 < size; i += 2) in.push_back(float(int16_t(le16(data + i))) / 32768.0f);
      std::vector<float> out;
      resample(in.data(), in.size(), rate, 44100, out);
      if (out.size() != resample_length(in.size(), rate, 44100)) std::abort();
      for (float v : out)
        if (!(v > -2.0f && v < 2.0f)) std::abort();
    }
    return 0;
  }
  if (kind == 4) {
    write_input("c:\\F\\in.ogg", data + 1, size - 1);
    uint32_t parts = 0;
    sound_make("in.ogg", "Fuzz~", &parts);
    sound_buffer_length = 0;
    return 0;
  }
  if (data[0] % 2 == 0) {
    write_input("c:\\F\\in.wav", data + 1, size - 1);
    uint32_t parts = 0;
    if (sound_make("in", "Fuzz~", &parts) == wav_ok) {
      // The header up to its end mark, then the part count, one index
      // entry and that part's groups.
      uint32_t at = 0;
      while (at < sound_buffer_length && sound_buffer[at] != 0x03) ++at;
      ++at;
      if (at + 9 > sound_buffer_length || sound_buffer[at] != 1) std::abort();
      const uint32_t offset = le32(sound_buffer + at + 1), count = le32(sound_buffer + at + 5);
      if (offset != 9 || uint64_t(at) + 9 + (uint64_t(count) + 3) / 4 * 5 != sound_buffer_length) std::abort();
    }
    sound_buffer_length = 0;
  } else if (data[0] & 0x40) {
    // The framing of any size, shape, channel count and orientation.
    if (size < 8) return 0;
    const uint32_t width = 1 + (data[1] | (data[2] & 1) << 8), height = 1 + (data[3] | (data[4] & 1) << 8);
    const int channels = 1 + data[5] % 4;
    static uint8_t pixels[512 * 512 * 4];
    const size_t need = size_t(width) * height * size_t(channels);
    for (size_t i = 0; i < need; ++i) pixels[i] = data[7 + i % (size - 7)];
    static picture_image framed;
    for (uint8_t framing = 0; framing < picture_framing_count; ++framing)
      if (!picture_frame(pixels, width, height, channels, data[6] % 10, framing, framed)) std::abort();
  } else {
    static const char* const paths[8] = {"c:\\F\\in.bmp", "c:\\F\\in.png", "c:\\F\\in.jpg",
                                         "c:\\F\\in.gif", "c:\\F\\in.tga", "c:\\F\\in.jpeg",
                                         "c:\\F\\in.BMP", "c:\\F\\in.txt"};
    const char* path = paths[(data[0] >> 1) & 7];
    write_input(path, data + 1, size - 1);
    if (picture_import_file(path, "Fuzz~", uint8_t((data[0] >> 4) & 3)) == picture_stored) {
      const int16_t index = fs_find("Fuzz~");
      if (index < 0 || fs_length(index) != fs_data_offset(index) + picture_data_size) std::abort();
      fs_delete(index);
      fs_run();
    }
  }
  return 0;
}
