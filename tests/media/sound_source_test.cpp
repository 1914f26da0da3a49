// Recordings of every common kind against sox's own conversion: sox makes
// one signal (two tones and a sweep, a different tone in each channel) as a
// 48 kHz stereo 24-bit WAV, a 22.05 kHz 8-bit WAV, a 96 kHz float WAV, a
// 64-bit float WAV and an OGG Vorbis file. Each is made into a sound, and
// each stored sound, decoded, must match the sound made from sox's
// conversion of the same file to 44.1 kHz mono 16-bit, which takes the path
// a plain recording always took. Then the files no reader should take: a
// WAV claiming 2^32 samples, OGG files cut or damaged.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/sound.h"
#include "media/sound_source.h"
#include "media/store.h"
#include "media_fixture.h"
#include "media_inputs.h"

using namespace media_inputs;

namespace {

class sound_source_media : public sound_folder_test {
 protected:
  // The sound made from one file of the folder, decoded to 16-bit samples.
  std::vector<int16_t> made(const std::string& name, bool normalise = false) {
    uint32_t parts = 0;
    const uint8_t r = sound_make(name.c_str(), "Made~", &parts, normalise);
    EXPECT_EQ(r, wav_ok) << name;
    std::vector<int16_t> out;
    if (r != wav_ok) return out;
    const std::vector<uint8_t> data(sound_buffer + sound_buffer_length - stored_length(), sound_buffer + sound_buffer_length);
    EXPECT_EQ(sound_decode(data.data(), uint32_t(data.size()), 0, out), sound_decode_ok) << name;
    sound_buffer_length = 0;
    return out;
  }
  // The data behind the header in sound_buffer.
  static uint32_t stored_length() {
    uint32_t at = 0;
    while (at < sound_buffer_length && sound_buffer[at] != 0x03) ++at;
    return sound_buffer_length - (at + 1);
  }
};

// Signal-to-noise ratio of `got` against `want` in dB, over their common length.
double snr_db(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
  const size_t n = std::min(want.size(), got.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  return 10 * std::log10(signal / (noise > 0 ? noise : 1e-9));
}

TEST_F(sound_source_media, every_kind_matches_sox_s_own_conversion_through_the_plain_path) {
  // Left: 440 Hz and a sweep; right: 1250 Hz and the same sweep; 3 seconds.
  const std::string master = host_of("master.wav");
  run("sox -n -c 3 -r 96000 -b 32 -e floating-point " + quoted(master) +
      " synth 3 sine 440 sine 1250 sine 60:8000 remix 1,3 2,3 gain -n -3");
  struct kind {
    const char* name;
    const char* options;  // what sox makes of the master
    size_t channels;
  } kinds[] = {
      {"48k stereo 24-bit.wav", "-r 48000 -b 24", 2},
      {"22k 8-bit.wav", "-r 22050 -b 8 -c 1", 1},
      {"96k float.wav", "", 2},
      {"32k double.wav", "-r 32000 -e floating-point -b 64", 2},
      {"48k stereo.ogg", "-r 48000", 2},
  };
  std::printf("%-24s %10s %10s\n", "file", "samples", "SNR (dB)");
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.name);
    if (std::strcmp(k.name, "96k float.wav") == 0)
      std::filesystem::copy_file(master, host_of(k.name));
    else
      run("sox " + quoted(master) + " " + k.options + " " + quoted(host_of(k.name)));
    const std::string reference = std::string("ref ") + k.name + ".wav";
    run("sox " + quoted(host_of(k.name)) + " -r 44100 -c 1 -b 16 -e signed-integer " + quoted(host_of(reference)));
    const std::vector<int16_t> want = made(reference);
    const std::vector<int16_t> got = made(k.name);
    // Three seconds at 22,050 samples a second, to within a sample.
    ASSERT_NEAR(double(got.size()), 3 * 22050.0, 1.0);
    ASSERT_NEAR(double(want.size()), double(got.size()), 1.0);
    const double snr = snr_db(want, got);
    std::printf("%-24s %10zu %10.1f\n", k.name, got.size(), snr);
    EXPECT_GT(snr, 40.0);
  }
}

TEST_F(sound_source_media, a_plain_recording_gives_the_bytes_it_always_gave) {
  // 44.1 kHz, 16 bits, one channel: taken sample for sample, as before the
  // reader took any other kind, with or without a chunk in front.
  std::vector<int16_t> samples;
  for (int i = 0; i < 4001; ++i) samples.push_back(int16_t(30000 * std::sin(i * 0.013) + (i * 7919) % 1201 - 600));
  samples[17] = -32768;
  samples[18] = 32767;
  sox_wav(host_of("Plain.wav"), samples);
  sox_wav(host_of("Junk.wav"), samples);
  insert_chunk_before_format(host_of("Junk.wav"), "JUNK", 28);
  for (const char* name : {"Plain", "Junk"}) {
    SCOPED_TRACE(name);
    uint32_t parts = 0;
    ASSERT_EQ(sound_make(name, "Plain~", &parts), wav_ok);
    const std::vector<uint8_t> data(sound_buffer + sound_buffer_length - stored_length(), sound_buffer + sound_buffer_length);
    EXPECT_EQ(data, expected_sound({samples}));
    sound_buffer_length = 0;
  }
}

TEST_F(sound_source_media, normalise_raises_a_quiet_recording_to_full_scale_and_keeps_the_parts_in_step) {
  // Two parts 30 and 20 dB below full scale: one gain for both, so the
  // louder reaches full scale and the other stays 10 dB below it.
  run("sox -n -r 48000 -c 2 " + quoted(host_of("Soft.wav")) + " synth 0.5 sine 300 gain -30");
  run("sox -n -r 48000 -c 2 " + quoted(host_of("Less soft.wav")) + " synth 0.5 sine 300 gain -20");
  auto peak = [](const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t x : v) p = std::max(p, std::abs(int(x)));
    return p;
  };
  const std::vector<int16_t> plain = made("Soft");
  EXPECT_NEAR(peak(plain), 32768 * std::pow(10, -30 / 20.0), 64);
  const std::vector<int16_t> raised = made("Soft", true);
  EXPECT_GE(peak(raised), 32768 - 2 * 64);
  const char* const paths[] = {"c:\\Sounds\\Soft.wav", "c:\\Sounds\\Less soft.wav", "c:\\Sounds\\Soft.wav"};
  std::vector<int16_t> parts[3];
  ASSERT_EQ(sound_convert(paths, 3, true, 1u << 30, parts), wav_ok);
  EXPECT_GE(peak(parts[1]), 32767 - 1);
  EXPECT_NEAR(peak(parts[0]), 32767 * std::pow(10, -10 / 20.0), 200);
  // Silence stays silence.
  sox_wav(host_of("Silence.wav"), std::vector<int16_t>(64, 0));
  uint32_t n = 0;
  ASSERT_EQ(sound_make("Silence", "Silence~", &n, true), wav_ok);
  sound_buffer_length = 0;
}

TEST_F(sound_source_media, hostile_files_get_a_reason_and_nothing_is_stored_or_allocated) {
  // A WAV whose data chunk claims 2^32 - 1 bytes of 8-bit samples at 8 kHz
  // and whose file really is that long (sparse): 149 hours.
  {
    std::vector<uint8_t> head = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E',
                                 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
                                 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF};
    write_bytes(host_of("Huge.wav"), head);
    std::filesystem::resize_file(host_of("Huge.wav"), 44 + 0xFFFFFFFFull);
  }
  // The same claim in a short file is a recording whose writer never filled
  // its size in: read as far as the file goes.
  {
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E',
                                'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0,
                                'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 16; ++i) {
      wav.push_back(uint8_t(i * 1000));
      wav.push_back(uint8_t((i * 1000) >> 8));
    }
    write_bytes(host_of("Claims.wav"), wav);
  }
  // OGG files: cut in the middle, cut at a page boundary, a damaged byte.
  run("sox -n -r 44100 -c 2 " + quoted(host_of("Good.ogg")) + " synth 2 sine 440 sine 660");
  const std::vector<uint8_t> ogg = read_bytes(host_of("Good.ogg"));
  write_bytes(host_of("Cut.ogg"), std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(ogg.size() / 2)));
  size_t last_page = 0;
  for (size_t p = 0; p + 4 <= ogg.size(); ++p)
    if (std::memcmp(ogg.data() + p, "OggS", 4) == 0) last_page = p;
  ASSERT_GT(last_page, 0u);
  write_bytes(host_of("Cut at a page.ogg"), std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(last_page)));
  std::vector<uint8_t> damaged = ogg;
  damaged[damaged.size() / 2] ^= 0x10;
  write_bytes(host_of("Damaged.ogg"), damaged);
  write_bytes(host_of("One byte.ogg"), {'O'});
  write_bytes(host_of("Capture only.ogg"), {'O', 'g', 'g', 'S'});
  // A WAV named .ogg is read as the WAV it is.
  sox_wav(host_of("Named wrongly.ogg"), {100, 200, 300, 400});

  struct row {
    const char* name;
    uint8_t result;
  } rows[] = {
      {"Huge.wav", wav_too_long},        {"Cut.ogg", ogg_cut_short},          {"Cut at a page.ogg", ogg_cut_short},
      {"Damaged.ogg", ogg_damaged},      {"One byte.ogg", wav_not_pcm},       {"Capture only.ogg", ogg_cut_short},
      {"Claims.wav", wav_ok},            {"Good.ogg", wav_ok},                {"Named wrongly.ogg", wav_ok},
  };
  const uint16_t files = fs_header.file_count;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    uint32_t parts = 0;
    EXPECT_EQ(sound_make(r.name, "Hostile~", &parts), r.result);
    if (r.result != wav_ok) {
      EXPECT_EQ(sound_buffer_length, 0u);
    }
    sound_buffer_length = 0;
  }
  EXPECT_EQ(fs_header.file_count, files);
  // The short file's sixteen samples, as they are.
  std::vector<int16_t> claims;
  for (int i = 0; i < 16; ++i) claims.push_back(int16_t(i * 1000));
  uint32_t parts = 0;
  ASSERT_EQ(sound_make("Claims.wav", "Claims~", &parts), wav_ok);
  const std::vector<uint8_t> data(sound_buffer + sound_buffer_length - stored_length(), sound_buffer + sound_buffer_length);
  EXPECT_EQ(data, expected_sound({claims}));
  sound_buffer_length = 0;
}

}  // namespace
