// Controller sounds from WAV recordings: 44.1 kHz 16-bit mono PCM halved to
// 22,050 samples per second, each sample reduced to 10 bits and four samples
// packed into five bytes. A sound file's data is the part count n (1 or 3),
// n pairs of u32 (offset of the part's groups from the start of the data,
// number of samples), then the parts' groups without gaps.
#pragma once
#include <cstdint>
#include <vector>

// The whole file (header, index, groups) is built here before anything is
// written; a sound that would not fit is refused.
constexpr uint32_t sound_buffer_size = 2097152;
constexpr int sound_folder_size = 1024;  // a folder as long as Select File gives, and a NUL
constexpr uint32_t sound_sample_rate = 22050;
constexpr uint16_t sound_silence = 512;
// The WAV file's chunks are walked from its start to the "data" chunk, past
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

// Results of wav_convert_part and sound_make.
enum : uint8_t {
  wav_ok = 0,
  wav_cannot_open = 1,  // cannot be opened or closed
  wav_not_pcm = 2,
  wav_not_44100 = 3,
  wav_not_16_bits = 4,
  wav_not_mono = 5,
  wav_no_data = 6,      // no "data" tag with its size inside the first 1024 bytes
  wav_too_long = 7,     // the groups would not fit into sound_buffer
  sound_changed = 8,    // a source file changed between counting and converting
  wav_cut_short = 9,    // the file ends inside its header, before its data
  sound_empty = 10,     // the source files hold no sample at all
};

// Number of 16-bit samples of sound_folder\base_name.wav: the data size
// behind the "data" tag (no more than the file holds behind the tag) divided
// by 2; 0 when the file cannot be read or has no such tag. The format is not
// checked here.
uint32_t wav_sample_count(const char* base_name);

// Checks sound_folder\base_name.wav (format, channels, rate, bits, in that
// order; WAVE_FORMAT_EXTENSIBLE counts as the format its sub-format names)
// and appends its sample groups to sound_buffer. A file that cannot be
// opened is also reported in a message box ("Error", captioned "Message").
uint8_t wav_convert_part(const char* base_name);

// One output sample from two neighbouring input samples, 0..1023.
uint16_t sound_sample(int16_t a, int16_t b);
// Four 10-bit samples, most significant bit first, into five bytes.
void sound_pack(const uint16_t samples[4], uint8_t out[5]);

// Builds the complete file named `name` in sound_buffer from the source list
// (base names joined by "+"): header, index and every part's groups. Nothing
// is stored. `parts` receives the number of names the list was cut into.
uint8_t sound_make(const char* list, const char* name, uint32_t* parts);

// Reading a stored sound back, to hear it on the PC before a controller
// plays it.
constexpr int sound_max_parts = 3;
struct sound_part {
  uint32_t offset = 0;  // of the part's groups, from the start of the data
  uint32_t count = 0;   // samples
};
// The index of a sound file's data (the data behind the file header): the
// number of parts (1 or 3), each part's groups lying within `length` bytes;
// 0 when the data is not a sound that can be read.
int sound_parts(const uint8_t* data, uint32_t length, sound_part parts[sound_max_parts]);
// Sample k (0 .. 1023) of the groups starting at `groups`.
uint16_t sound_unpack(const uint8_t* groups, uint32_t k);
// A stored sample as a 16-bit one: silence (512) becomes 0, each step 64.
int16_t sound_to_pcm(uint16_t value);
// The whole sound as 16-bit samples at sound_sample_rate, in the order a
// controller plays it: the start, the looping part `loops` times, the stop
// (a Single sound: its one part). false when the data cannot be read.
bool sound_decode(const uint8_t* data, uint32_t length, int loops, std::vector<int16_t>& out);
// The samples of sound_folder\base_name.wav, at 44.1 kHz, after the checks
// wav_convert_part makes (its results; wav_too_long for a recording longer
// than wav_preview_seconds).
constexpr uint32_t wav_preview_seconds = 600;
uint8_t wav_read_samples(const char* base_name, std::vector<int16_t>& out);

// Empty buffer and folder (start-up and tests).
void sound_media_reset();
