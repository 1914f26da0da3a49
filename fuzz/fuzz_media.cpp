// Arbitrary WAV and picture files through the sound and picture conversion:
// nothing may read or write outside the sound buffer, the picture arrays or
// the file, a sound that is accepted must hold exactly the groups its
// index announces, and a picture that is accepted exactly one picture.
//
// Input: byte 0 picks the kind (even: WAV; odd: a picture, its bits 1..3
// the file's ending, bits 4..5 the framing), the rest is the file. With
// bit 6 also set, bytes 1..6 are a picture's width, height, channels and
// orientation tag and the rest its pixels, handed to the framing alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "base/le.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "media/sound.h"
#include "platform/files.h"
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
                               ("qa_fuzz_media_" + std::to_string(::getpid())))
                                  .string();
    setenv("QUORVAN_ROOT", root.c_str(), 1);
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
