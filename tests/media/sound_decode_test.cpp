// A stored sound read back into samples, as the Sound Manager plays it: each
// part (start, loop, stop) against the source recording's samples, within
// what the stored form loses (half the rate, ten bits), and the index checks
// that keep a damaged file from being read beyond its end.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/sound.h"
#include "media/store.h"
#include "media_fixture.h"
#include "media_inputs.h"

using namespace media_inputs;

namespace {

using sound_reading = sound_folder_test;

std::vector<int16_t> noise(int count, unsigned seed) {
  std::vector<int16_t> v;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    v.push_back(int16_t(seed >> 16));
  }
  return v;
}

TEST_F(sound_reading, each_part_gives_back_its_source_samples_within_the_loss_of_the_stored_form) {
  // A tone of sox's own, a full-scale ramp and noise with an odd count: the
  // extremes of the 16-bit range and a last sample that is not stored.
  sox_tone(wav("horn_start"), 0.05);
  std::vector<int16_t> ramp;
  for (int i = 0; i < 1002; ++i) ramp.push_back(int16_t(-32768 + i * 65535 / 1001));
  sox_wav(wav("horn_loop"), ramp);
  sox_wav(wav("horn_stop"), noise(777, 7));
  uint32_t parts_made = 0;
  ASSERT_EQ(sound_make("horn_start+horn_loop+horn_stop", "Horn~", &parts_made), wav_ok);
  ASSERT_EQ(media_store(sound_buffer, sound_buffer_length), fs_ok);
  const std::vector<uint8_t> data = stored_data("Horn~");

  sound_part parts[sound_max_parts];
  ASSERT_EQ(sound_parts(data.data(), uint32_t(data.size()), parts), 3);
  const char* names[3] = {"horn_start", "horn_loop", "horn_stop"};
  std::vector<std::vector<int16_t>> decoded(3);
  for (int p = 0; p < 3; ++p) {
    const std::vector<int16_t> source = wav_samples(wav(names[p]));
    ASSERT_FALSE(source.empty()) << names[p];
    ASSERT_EQ(parts[p].count, source.size() / 2) << names[p];
    for (uint32_t k = 0; k < parts[p].count; ++k) {
      const int16_t got = sound_to_pcm(sound_unpack(data.data() + parts[p].offset, k));
      // The stored sample stands for the mean of two source samples, cut to
      // a step of 64: never above it, less than a step below.
      const int mean = (int(source[2 * k]) + int(source[2 * k + 1])) / 2;
      ASSERT_LE(got, mean + 1) << names[p] << " sample " << k;
      ASSERT_GT(got, mean - 64 - 1) << names[p] << " sample " << k;
      decoded[p].push_back(got);
    }
    // The rest of the last group is silence.
    for (uint32_t k = parts[p].count; k % 4 != 0; ++k)
      EXPECT_EQ(sound_unpack(data.data() + parts[p].offset, k), sound_silence) << names[p];
  }
  // The whole sound plays the start, the loop twice and the stop.
  std::vector<int16_t> whole;
  ASSERT_EQ(sound_decode(data.data(), uint32_t(data.size()), 2, whole), sound_decode_ok);
  std::vector<int16_t> expected = decoded[0];
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), decoded[1].begin(), decoded[1].end());
  expected.insert(expected.end(), decoded[2].begin(), decoded[2].end());
  EXPECT_EQ(whole, expected);
}

TEST_F(sound_reading, unpacking_reads_the_ten_bit_values_that_packing_wrote) {
  const uint16_t values[][4] = {{0, 1023, 512, 1}, {1023, 0, 1, 1022}, {341, 682, 85, 938}};
  for (const auto& v : values) {
    uint8_t group[5];
    sound_pack(v, group);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(sound_unpack(group, k), v[k]) << k;
  }
  EXPECT_EQ(sound_to_pcm(512), 0);
  EXPECT_EQ(sound_to_pcm(0), -32768);
  EXPECT_EQ(sound_to_pcm(1023), 32704);
}

TEST_F(sound_reading, an_index_that_points_outside_the_data_is_refused) {
  // A Single sound of 8 samples: 1 + 8 + two groups.
  std::vector<uint8_t> good = {1, 9, 0, 0, 0, 8, 0, 0, 0};
  good.resize(good.size() + 10, 0x80);
  sound_part parts[sound_max_parts];
  ASSERT_EQ(sound_parts(good.data(), uint32_t(good.size()), parts), 1);
  struct bad_case {
    const char* what;
    size_t at;
    uint8_t value;
    size_t length;
  } cases[] = {
      {"two parts", 0, 2, good.size()},
      {"no parts", 0, 0, good.size()},
      {"a count beyond the data", 5, 9, good.size()},
      {"an offset beyond the data", 1, 200, good.size()},
      {"an offset into the index", 1, 4, good.size()},
      {"the last group cut off", 0, 1, good.size() - 1},
      {"the index cut off", 0, 1, 5},
  };
  for (const bad_case& c : cases) {
    std::vector<uint8_t> data = good;
    data[c.at] = c.value;
    std::vector<int16_t> out = {1};
    EXPECT_EQ(sound_parts(data.data(), uint32_t(c.length), parts), 0) << c.what;
    EXPECT_EQ(sound_decode(data.data(), uint32_t(c.length), 2, out), sound_decode_bad) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

}  // namespace

namespace {

// A sound's data from its part table and `groups` bytes of sample groups.
std::vector<uint8_t> sound_table(const std::vector<std::pair<uint32_t, uint32_t>>& parts, size_t groups) {
  std::vector<uint8_t> data = {uint8_t(parts.size())};
  for (const auto& [offset, count] : parts)
    for (uint32_t v : {offset, count})
      for (int k = 0; k < 4; ++k) data.push_back(uint8_t(v >> (8 * k)));
  data.resize(data.size() + groups, 0x80);
  return data;
}

// Only the layout a sound is stored in is read: the first part right behind
// the index, each next part right behind the groups of the one before, the
// data ending with the last part's groups.
TEST(sound_layout, part_tables_that_break_the_stored_layout_are_refused) {
  struct layout_case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    size_t groups;
    bool readable;
  } cases[] = {
      {"a Single sound as stored", {{9, 8}}, 10, true},
      {"three parts as stored", {{25, 8}, {35, 5}, {45, 0}}, 20, true},
      {"an empty loop as stored", {{25, 4}, {30, 0}, {30, 4}}, 10, true},
      {"the parts overlapping", {{25, 8}, {25, 8}, {25, 8}}, 10, false},
      {"the loop inside the start", {{25, 8}, {30, 4}, {35, 4}}, 15, false},
      {"a gap between two parts", {{25, 4}, {35, 4}, {40, 4}}, 20, false},
      {"the first part not behind the index", {{17, 8}}, 18, false},
      {"the first part of three behind a Single's index", {{9, 4}, {14, 4}, {19, 4}}, 20, false},
      {"bytes behind the last part", {{9, 8}}, 11, false},
      {"a count far beyond the data", {{9, 0xFFFFFFFF}}, 10, false},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> data = sound_table(c.parts, c.groups);
    sound_part parts[sound_max_parts];
    EXPECT_EQ(sound_parts(data.data(), uint32_t(data.size()), parts), c.readable ? int(c.parts.size()) : 0);
  }
}

}  // namespace
