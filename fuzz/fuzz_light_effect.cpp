// Opens arbitrary light-effect files into the editor, shapes what was opened
// and saves it again: whatever the file's counts say, nothing may be read
// outside the file or the sample arrays, and the editor must come out with a
// total it can hold.
//
// Input: byte 0 picks the version and the channel count the editor starts
// with, bytes 1..4 the operation and its number, the rest is the file's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/light_effect.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

void drop(const char* name) {
  const int16_t index = fs_find(name);
  if (index >= 0 && fs_delete(index) == fs_ok) fs_run();
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    storage_reset();
    storage_format();
    ready = true;
  }
  if (size < 5 || size > 4096) return 0;
  static const char* const versions[4] = {"2.00", "1.00", "2.", "3.00"};
  const uint8_t pick = data[0];
  const uint8_t op = data[1];
  const int32_t number = int16_t(data[2] | (data[3] << 8));
  const uint8_t second = data[4];
  data += 5;
  size -= 5;

  drop("Fuzzed");
  drop("Behind");
  drop("Fuzzed~");
  if (fs_write_file("Fuzzed", "", "Light Effect", versions[pick & 3], data, uint32_t(size)) != fs_ok) return 0;
  // Bright bytes right behind the file, for a reader that runs past its end.
  static uint8_t behind[512];
  for (uint8_t& b : behind) b = 0xEE;
  fs_write_file("Behind", "", "Light Effect", "2.00", behind, sizeof behind);

  light_reset();
  light_channels = (pick & 4) ? 2 : 1;
  light_load(fs_find("Fuzzed"));
  check(uint32_t(light_start) + light_looping + light_stop <= light_sample_count);
  check(light_end <= light_sample_count);
  check(light_index <= light_end);
  check(light_channels == 1 || light_channels == 2);

  switch (op % 10) {
    case 0: light_natural_increase(number); break;
    case 1: light_natural_decrease(number); break;
    case 2: light_sine(number); break;
    case 3: light_level_adjust(number); break;
    case 4: light_shift(number); break;
    case 5: light_average(number); break;
    case 6: light_strip_press(second & 1, uint16_t(number), (second >> 1) & 1); break;
    case 7: light_draw_sample(second & 1, uint16_t(number), uint8_t(second % 101)); break;
    case 8: light_set_index(uint16_t(number)); break;
    default: light_copy_channel(); break;
  }
  check(light_end <= light_sample_count);
  check(light_index <= light_end);

  for (int k = 0; k < 7; ++k) light_name[k] = "Fuzzed~"[k];
  light_name[7] = 0;
  if (light_save() == fs_ok) {
    const int16_t index = fs_find("Fuzzed~");
    check(index >= 0);
    const uint32_t expected = light_data_header + uint32_t(light_channels > 1 ? 2 : 1) * light_total();
    check(fs_length(index) - fs_data_offset(index) == expected);
  }
  return 0;
}
