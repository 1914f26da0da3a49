// WAV recordings made by sox turned into controller sounds: the stored bytes
// against values worked out from the samples, the refusals, and the limits
// of the sound buffer and of the header search.
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/sound.h"
#include "media/store.h"
#include "media_fixture.h"
#include "media_inputs.h"

using namespace media_inputs;

namespace {

class sound_media : public sound_folder_test {
 protected:
  // Makes and stores a sound as the page does; returns the result code.
  uint8_t make_and_store(const char* list, const char* name) {
    uint32_t parts = 0;
    const uint8_t r = sound_make(list, name, &parts);
    if (r == wav_ok) {
      EXPECT_EQ(media_store(sound_buffer, sound_buffer_length), fs_ok);
    }
    sound_buffer_length = 0;
    return r;
  }
};

std::vector<int16_t> ramp(size_t n, int start, int step) {
  std::vector<int16_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(int16_t((start + int(i) * step) % 32768));
  return v;
}

TEST_F(sound_media, samples_halve_round_and_pack_as_the_controller_reads_them) {
  // Values where truncation toward zero, the arithmetic shift and the
  // extremes each make a difference.
  const std::vector<int16_t> edges = {-32768, -32768, 32767, 32767, -1, -1, 1, 1,   -128, -1,
                                      -129,   -1,     127,   1,     64, 63, -64, -63, 0,    -32768};
  struct row {
    const char* name;
    std::vector<int16_t> samples;
    uint32_t data_bytes;  // 0: not checked
  } rows[] = {
      {"Eight", ramp(8, 1000, 4000), 14},         // one group: offset 9, count 4
      {"Ten", ramp(10, -20000, 3333), 19},        // count 5: two groups, the last three 512
      {"Edges", edges, 1 + 8 + 15},               // ten outputs, three groups
      {"Odd", ramp(8 * 3 + 1, -7000, 555), 1 + 8 + 3 * 5},  // 8k + 1: the last sample unused
      {"Two", {-5000, 7000}, 1 + 8 + 5},          // the fewest samples that make a sound
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    sox_wav(wav(r.name), r.samples);
    const std::string name = std::string(r.name) + "~";
    ASSERT_EQ(make_and_store(r.name, name.c_str()), wav_ok);
    const std::vector<uint8_t> data = stored_data(name.c_str());
    EXPECT_EQ(data, expected_sound({r.samples}));
    EXPECT_EQ(data.size(), r.data_bytes);
    EXPECT_EQ(stored_field(name.c_str(), 2), "Sound");
    EXPECT_EQ(stored_field(name.c_str(), 3), "2.00");
    EXPECT_EQ(stored_field(name.c_str(), 1), "");
  }
  // The worked example: eight samples give offset 9 and count 4.
  const std::vector<uint8_t> eight = stored_data("Eight~");
  ASSERT_EQ(eight.size(), 14u);
  EXPECT_EQ(eight[0], 1);
  EXPECT_EQ(le_u32(eight, 1), 9u);
  EXPECT_EQ(le_u32(eight, 5), 4u);
  // Ten samples: count 5, the second group's last three values silence.
  const std::vector<uint8_t> ten = stored_data("Ten~");
  EXPECT_EQ(le_u32(ten, 5), 5u);
  const auto tail = expected_group(expected_sample(int16_t(-20000 + 8 * 3333), int16_t(-20000 + 9 * 3333)), 512,
                                   512, 512);
  EXPECT_EQ(std::vector<uint8_t>(ten.end() - 5, ten.end()), tail);
}

TEST_F(sound_media, three_parts_follow_each_other_without_gaps) {
  const auto start = ramp(8 * 2 + 1, 300, 1500), loop = std::vector<int16_t>{}, stop = ramp(10, -9000, 2100);
  sox_wav(wav("bell_start"), start);
  sox_wav(wav("bell_loop"), loop);
  sox_wav(wav("bell_stop"), stop);
  ASSERT_EQ(make_and_store("bell_start+bell_loop+bell_stop", "Bell~"), wav_ok);
  const std::vector<uint8_t> data = stored_data("Bell~");
  EXPECT_EQ(data, expected_sound({start, loop, stop}));
  // Offsets: 25, then 25 + 2 groups = 35 for the empty part, and 35 again.
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(le_u32(data, 1), 25u);
  EXPECT_EQ(le_u32(data, 9), 35u);
  EXPECT_EQ(le_u32(data, 13), 0u);
  EXPECT_EQ(le_u32(data, 17), 35u);
  EXPECT_EQ(le_u32(data, 21), 5u);
}

TEST_F(sound_media, recordings_with_more_in_their_header_or_less_in_their_data) {
  const auto samples = ramp(18, -16000, 1777);
  // A LIST chunk ahead of the data, the data tag at 1016 (the last place
  // where its size still lies in the first 1024 bytes), a recording streamed
  // by sox through a pipe with its size left as a placeholder, and one cut
  // short in the middle of its samples.
  sox_wav(wav("Listed"), samples);
  insert_list_chunk(wav("Listed"), 31);
  sox_wav(wav("Late"), samples);
  insert_list_chunk(wav("Late"), 960);
  ASSERT_EQ(data_tag_at(wav("Late")), 1016);
  sox_wav_streamed(wav("Streamed"), samples);
  ASSERT_GT(le_u32(read_bytes(wav("Streamed")), 40), 0x10000000u);
  sox_wav(wav("Cut"), samples);
  std::filesystem::resize_file(wav("Cut"), 44 + 11 * 2 + 1);  // 11 whole samples and a stray byte

  struct row {
    const char* base;
    std::vector<int16_t> kept;
  } rows[] = {
      {"Listed", samples},
      {"Late", samples},
      {"Streamed", samples},
      {"Cut", std::vector<int16_t>(samples.begin(), samples.begin() + 11)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.base);
    const std::string name = std::string(r.base) + "~";
    ASSERT_EQ(make_and_store(r.base, name.c_str()), wav_ok);
    EXPECT_EQ(stored_data(name.c_str()), expected_sound({r.kept}));
  }
}

TEST_F(sound_media, refusals_store_nothing) {
  const auto samples = ramp(16, 100, 900);
  sox_wav(wav("ULaw"), samples, "-e u-law");
  sox_wav(wav("Rate4k"), samples, "-r 4000");
  sox_wav(wav("Rate256k"), samples, "-r 256000");
  // A chunk whose name is no text: the chunks cannot be walked, and the
  // "data" tag behind it lies too late to be searched.
  sox_wav(wav("TooLate"), samples);
  insert_list_chunk(wav("TooLate"), 962);
  ASSERT_EQ(data_tag_at(wav("TooLate")), 1018);
  patch_u16(wav("TooLate"), 36, 0);
  sox_wav(wav("Good"), samples);
  // A recording that ends before its "data" chunk.
  const std::vector<uint8_t> good = read_bytes(wav("Good"));
  write_bytes(wav("NoData"), std::vector<uint8_t>(good.begin(), good.begin() + 36));
  struct row {
    const char* list;
    uint8_t result;
  } rows[] = {
      {"ULaw", wav_not_pcm},         {"Rate4k", wav_bad_rate},       {"Rate256k", wav_bad_rate},
      {"TooLate", wav_no_data},      {"NoData", wav_cut_short},      {"Missing", wav_cannot_open},
      {"Good+Missing+Good", wav_cannot_open},                        {"Good+Good+ULaw", wav_not_pcm},
  };
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    headless_clear_messages();
    uint32_t parts = 0;
    EXPECT_EQ(sound_make(r.list, "Refused~", &parts), r.result);
    EXPECT_EQ(sound_buffer_length, 0u);
    // Only a file that cannot be opened is also reported in a box.
    const bool boxed = r.result == wav_cannot_open;
    ASSERT_EQ(h->messages().size(), boxed ? 1u : 0u);
    if (boxed) {
      EXPECT_EQ(h->messages()[0].caption, "Message");
      EXPECT_EQ(h->messages()[0].text, "Error");
    }
  }
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_find("Refused~"), -1);
}

// Recordings as broadcast recorders and editors write them: chunks in front
// of "fmt ", the extensible form of the format, a "data" chunk far behind a
// long LIST chunk. Each gives exactly the sound of the plain sox file.
TEST_F(sound_media, chunks_in_front_of_the_format_and_the_extensible_form_give_the_plain_sound) {
  const auto samples = ramp(26, -12000, 1234);
  sox_wav(wav("Plain"), samples);
  sox_wav(wav("Junk"), samples);
  insert_chunk_before_format(wav("Junk"), "JUNK", 28);
  sox_wav(wav("Broadcast"), samples);
  insert_chunk_before_format(wav("Broadcast"), "bext", 602 + 41);  // an odd coding history: a pad byte
  insert_chunk_before_format(wav("Broadcast"), "JUNK", 28);
  sox_wav(wav("Extensible"), samples);
  make_extensible(wav("Extensible"));
  sox_wav(wav("Both"), samples);
  make_extensible(wav("Both"));
  insert_chunk_before_format(wav("Both"), "JUNK", 92);
  sox_wav(wav("Far"), samples);
  insert_list_chunk(wav("Far"), 3000);
  ASSERT_GT(data_tag_at(wav("Far")), 1016);
  ASSERT_EQ(make_and_store("Plain", "Plain~"), wav_ok);
  const std::vector<uint8_t> plain = stored_data("Plain~");
  ASSERT_EQ(plain, expected_sound({samples}));
  for (const char* base : {"Junk", "Broadcast", "Extensible", "Both", "Far"}) {
    SCOPED_TRACE(base);
    const std::string name = std::string(base) + "~";
    ASSERT_EQ(make_and_store(base, name.c_str()), wav_ok);
    EXPECT_EQ(stored_data(name.c_str()), plain);
  }
}

// Fields no reader can take, files cut inside their header, and files
// without a sample: each refused with the reason that is really wrong.
TEST_F(sound_media, refusals_name_the_real_reason) {
  const auto samples = ramp(16, 100, 900);
  // The extensible form with another sub-format than PCM or float (A-law).
  sox_wav(wav("ExtALaw"), samples);
  make_extensible(wav("ExtALaw"));
  patch_u16(wav("ExtALaw"), 44, 6);
  // Float samples of 16 bits, integer ones of 40, no channel, 33 channels.
  sox_wav(wav("Float16"), samples);
  patch_u16(wav("Float16"), 20, 3);
  sox_wav(wav("Bits40"), samples);
  patch_u16(wav("Bits40"), 34, 40);
  sox_wav(wav("Channels0"), samples);
  patch_u16(wav("Channels0"), 22, 0);
  sox_wav(wav("Channels33"), samples);
  patch_u16(wav("Channels33"), 22, 33);
  sox_wav(wav("Good"), samples);
  const std::vector<uint8_t> good = read_bytes(wav("Good"));
  ASSERT_EQ(std::string(good.begin() + 36, good.begin() + 40), "data");
  // Cut inside the data chunk's size, right behind its name, and inside the format.
  write_bytes(wav("CutSize"), std::vector<uint8_t>(good.begin(), good.begin() + 42));
  write_bytes(wav("CutTag"), std::vector<uint8_t>(good.begin(), good.begin() + 40));
  write_bytes(wav("CutFormat"), std::vector<uint8_t>(good.begin(), good.begin() + 30));
  sox_wav(wav("Empty"), {});
  ASSERT_EQ(read_bytes(wav("Empty")).size(), 44u);
  sox_wav(wav("One"), {1234});  // one input sample makes no output sample
  struct row {
    const char* list;
    uint8_t result;
  } rows[] = {
      {"ExtALaw", wav_not_pcm},      {"Float16", wav_bad_bits},    {"Bits40", wav_bad_bits},
      {"Channels0", wav_bad_channels}, {"Channels33", wav_bad_channels},
      {"CutSize", wav_cut_short},    {"CutTag", wav_cut_short},    {"CutFormat", wav_cut_short},
      {"Empty", sound_empty},        {"One", sound_empty},         {"Empty+Empty+One", sound_empty},
  };
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    uint32_t parts = 0;
    EXPECT_EQ(sound_make(r.list, "Refused~", &parts), r.result);
    EXPECT_EQ(sound_buffer_length, 0u);
  }
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_find("Refused~"), -1);
  // One empty part among three is a silent part, not an empty sound.
  ASSERT_EQ(make_and_store("Good+Empty+Good", "Parts~"), wav_ok);
  EXPECT_EQ(stored_data("Parts~"), expected_sound({samples, {}, samples}));
}

// Files with two fields wrong each: the one reported is the first in the
// order format, channels, rate, bits.
TEST_F(sound_media, two_wrong_fields_report_the_first_in_the_order_format_channels_rate_bits) {
  const auto samples = ramp(16, -300, 700);
  struct patch {
    size_t at;
    uint16_t value;
  };
  const patch ulaw = {20, 7}, no_channel = {22, 0}, rate_4k = {24, 4000}, bits_40 = {34, 40};
  struct row {
    const char* base;
    std::vector<patch> patches;
    uint8_t result;
  } rows[] = {
      {"FormatChannels", {ulaw, no_channel}, wav_not_pcm}, {"FormatRate", {ulaw, rate_4k}, wav_not_pcm},
      {"FormatBits", {ulaw, bits_40}, wav_not_pcm},         {"ChannelsRate", {no_channel, rate_4k}, wav_bad_channels},
      {"ChannelsBits", {no_channel, bits_40}, wav_bad_channels}, {"RateBits", {rate_4k, bits_40}, wav_bad_rate},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.base);
    sox_wav(wav(r.base), samples);
    for (const patch& p : r.patches) patch_u16(wav(r.base), p.at, p.value);
    uint32_t parts = 0;
    EXPECT_EQ(sound_make(r.base, "Refused~", &parts), r.result);
  }
  EXPECT_EQ(fs_find("Refused~"), -1);
}

// The largest single sound the buffer holds, counted from the header the
// name makes: its groups fill the 2,097,152 bytes to within one group.
TEST_F(sound_media, the_buffer_bounds_a_sound_to_about_76_seconds) {
  uint8_t header[fs_max_header];
  const uint32_t h_bytes = uint32_t(fs_make_header(header, "Long~", "", "Sound", "2.00"));
  const uint32_t groups = (sound_buffer_size - h_bytes - 9) / 5;
  const uint32_t fits = groups * 8;  // input samples of the longest sound that fits
  EXPECT_NEAR(fits / 44100.0, 76.0, 0.2);
  const std::string fits_path = wav("Fits"), over_path = wav("Over");
  run("sox -r 44100 -n -r 44100 -b 16 -c 1 " + quoted(fits_path) + " synth " + std::to_string(fits) + "s sine 300");
  run("sox -r 44100 -n -r 44100 -b 16 -c 1 " + quoted(over_path) + " synth " + std::to_string(fits + 8) + "s sine 300");

  uint32_t parts = 0;
  EXPECT_EQ(sound_make("Over", "Long~", &parts), wav_too_long);
  EXPECT_EQ(sound_buffer_length, 0u);
  ASSERT_EQ(sound_make("Fits", "Long~", &parts), wav_ok);
  EXPECT_EQ(sound_buffer_length, h_bytes + 9 + groups * 5);
  EXPECT_GT(sound_buffer_length, sound_buffer_size - 5);
  // Three parts that fit one by one but not together are refused as well.
  const uint32_t third = fits / 3 / 8 * 8 + 8;
  run("sox -r 44100 -n -r 44100 -b 16 -c 1 " + quoted(wav("Third")) + " synth " + std::to_string(third) + "s sine 500");
  EXPECT_EQ(sound_make("Third+Third+Third", "Long~", &parts), wav_too_long);
  EXPECT_EQ(sound_make("Third+Third", "Long~", &parts), wav_ok);
  sound_buffer_length = 0;
}

TEST_F(sound_media, a_store_without_room_keeps_nothing_of_the_sound) {
  sox_tone(wav("Whistle"), 2.0);
  fill_store(2);
  const uint16_t files = fs_header.file_count, free_blocks = fs_header.free_blocks;
  uint32_t parts = 0;
  ASSERT_EQ(sound_make("Whistle", "Whistle~", &parts), wav_ok);
  EXPECT_EQ(media_store(sound_buffer, sound_buffer_length), fs_no_room);
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_find("Whistle~"), -1);
  // The store is idle and takes a file that fits.
  sox_wav(wav("Click"), ramp(8, 0, 100));
  ASSERT_EQ(make_and_store("Click", "Click~"), wav_ok);
  EXPECT_EQ(stored_data("Click~").size(), 14u);
}

}  // namespace
