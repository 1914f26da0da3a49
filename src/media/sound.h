// Controller sounds from recordings: 44.1 kHz 16-bit mono samples (what
// media/sound_source.h makes of a WAV or OGG file) halved to 22,050 samples
// per second, each sample reduced to 10 bits and four samples
// packed into five bytes. A sound file's data is the part count n (1 or 3),
// n pairs of u32 (offset of the part's groups from the start of the data,
// number of samples), then the parts' groups without gaps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The whole file (header, index, groups) is built here before anything is
// written; a sound that would not fit is refused.
constexpr uint32_t sound_buffer_size = 2097152;
constexpr int sound_folder_size = 1024;  // a folder as long as Select File gives, and a NUL
constexpr uint32_t sound_sample_rate = 22050;
constexpr uint16_t sound_silence = 512;
// A WAV file's chunks are walked from its start to the "data" chunk, past
// whatever chunks a writer puts in front. A file whose chunks cannot be
// walked is examined as the canonical 44-byte header within its first 1024
// bytes: the format fields at their fixed offsets, and the first "data" tag
// whose size lies inside those bytes.
constexpr int wav_head_size = 1024;
constexpr int wav_last_tag_offset = wav_head_size - 8;
// The "fmt " fields read: up to the extensible format's sub-format GUID.
constexpr uint32_t wav_format_size = 40;
// Longest part name the source list is cut into.
constexpr int sound_part_name_size = 256;

extern uint8_t sound_buffer[sound_buffer_size];
extern uint32_t sound_buffer_length;
// The folder every source file of the sound being made comes from, without
// its final "\".
extern char sound_folder[sound_folder_size];

// Results of the conversion (sound_make, sound_convert, sound_source_decode).
enum : uint8_t {
  wav_ok = 0,
  wav_cannot_open = 1,   // cannot be opened or read
  wav_not_pcm = 2,       // a WAV encoding other than integer PCM or float
  wav_bad_rate = 3,      // a sample rate outside 8 to 192 kHz
  wav_bad_bits = 4,      // integer samples of 0 or more than 32 bits, float ones not of 32 or 64
  wav_bad_channels = 5,  // no channel, or more than 32
  wav_no_data = 6,       // no "data" tag with its size inside the first 1024 bytes
  wav_too_long = 7,      // the groups would not fit into sound_buffer
  wav_cut_short = 9,     // the file ends inside its header, before its data
  sound_empty = 10,      // the source files hold no sample at all
  ogg_damaged = 11,      // an OGG file with a damaged page, or no Vorbis stream in it
  ogg_cut_short = 12,    // an OGG file that ends before its stream does
};

// One output sample from two neighbouring input samples, 0..1023.
uint16_t sound_sample(int16_t a, int16_t b);
// Four 10-bit samples, most significant bit first, into five bytes.
void sound_pack(const uint16_t samples[4], uint8_t out[5]);
// The stored samples of `count` 44.1 kHz input samples: each pair halved
// and reduced to 10 bits (a final odd sample is not used), four to a group
// of five bytes, the last group filled with silence. `out` must hold
// sound_group_bytes(count) bytes.
uint32_t sound_group_bytes(uint64_t count);
void sound_groups(const int16_t* samples, uint64_t count, uint8_t* out);

// The 44.1 kHz samples a sound of `parts` parts may hold in all, with the
// header that `name` makes: what fills sound_buffer to within one group.
uint64_t sound_max_samples(const char* name, uint32_t parts);

// Converts the sound files at `paths` (Windows-style paths of WAV or OGG
// files) into 44.1 kHz 16-bit mono samples, one vector per file, all of
// them together at most `max_samples` long. With `normalise` one gain
// takes the loudest peak of all of them to full scale.
uint8_t sound_convert(const char* const* paths, uint32_t count, bool normalise, uint64_t max_samples,
                      std::vector<int16_t>* out);

// Builds the complete file named `name` in sound_buffer from the source list
// (base names joined by "+", each the name of a file in sound_folder, with
// its ending ".wav" or ".ogg", or without one for ".wav"): header, index and
// every part's groups. Nothing is stored. `parts` receives the number of
// names the list was cut into.
uint8_t sound_make(const char* list, const char* name, uint32_t* parts, bool normalise = false);
// The same from files named by their whole paths.
uint8_t sound_make_files(const char* const* paths, uint32_t count, const char* name, bool normalise);

// Reading a stored sound back, to hear it on the PC before a controller
// plays it.
constexpr int sound_max_parts = 3;
struct sound_part {
  uint32_t offset = 0;  // of the part's groups, from the start of the data
  uint32_t count = 0;   // samples
};
// The index of a sound file's data (the data behind the file header): the
// number of parts (1 or 3); 0 when the data is not laid out exactly as a
// sound is stored: the first part right behind the index, each next one
// right behind the groups of the one before, and the data ending with the
// last part's groups. Only the index bytes are read; `length` is the whole
// data's length.
int sound_parts(const uint8_t* data, uint32_t length, sound_part parts[sound_max_parts]);
// Sample k (0 .. 1023) of the groups starting at `groups`.
uint16_t sound_unpack(const uint8_t* groups, uint32_t k);
// A stored sample as a 16-bit one: silence (512) becomes 0, each step 64.
int16_t sound_to_pcm(uint16_t value);
// Hearing a stored sound is bounded as hearing a recording is: at most
// this long, the looping part's repeats included.
constexpr uint32_t wav_preview_seconds = 600;
constexpr uint64_t sound_max_play_samples = uint64_t(wav_preview_seconds) * sound_sample_rate;
// Samples the sound plays with the looping part `loops` times.
uint64_t sound_play_length(const sound_part* parts, int n, int loops);
enum : uint8_t { sound_decode_ok, sound_decode_bad, sound_decode_too_long };
// The whole sound as 16-bit samples at sound_sample_rate, in the order a
// controller plays it: the start, the looping part `loops` times, the stop
// (a Single sound: its one part). sound_decode_bad when the data is not a
// sound, sound_decode_too_long when it would play longer than
// sound_max_play_samples (nothing is decoded then).
uint8_t sound_decode(const uint8_t* data, uint32_t length, int loops, std::vector<int16_t>& out);
// What part `which` of the sound made from the files at `paths` will sound
// like once stored (with the gain Normalise gives all of them, as Create
// gives it): its stored samples as 16-bit ones at sound_sample_rate. Files
// other than `which` that cannot be read are left out of the gain.
uint8_t sound_preview(const char* const* paths, uint32_t count, uint32_t which, bool normalise,
                      std::vector<int16_t>& out);

// The message the Sound Manager shows for a result other than wav_ok (and
// qstore prints).
const char* sound_message(uint8_t result);

// The name the Sound Manager lets a user type for a sound: 2 to 23
// characters, to which it adds the user mark "~".
constexpr int sound_typed_name_min = 2;
constexpr int sound_typed_name_max = 23;
// The name a sound made from the file at `path` gets without a keyboard:
// the file's name without its folder and ending, cut to
// sound_typed_name_max characters, with "~" behind it.
void sound_name_from_file(const char* path, char* name, size_t size);

// Empty buffer and folder (start-up and tests).
void sound_media_reset();
