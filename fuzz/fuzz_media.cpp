// Arbitrary WAV and BMP files through the sound and picture conversion:
// nothing may read or write outside the sound buffer, the picture arrays or
// the file, and a sound that is accepted must hold exactly the groups its
// index announces.
//
// Input: byte 0 picks the kind (even: WAV, odd: BMP), the rest is the file.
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
  } else {
    write_input("c:\\F\\in.bmp", data + 1, size - 1);
    if (picture_convert_file("c:\\F\\in.bmp", "Fuzz~") == picture_stored) {
      const int16_t index = fs_find("Fuzz~");
      if (index < 0 || fs_length(index) != fs_data_offset(index) + picture_data_size) std::abort();
      fs_delete(index);
      fs_run();
    }
  }
  return 0;
}
