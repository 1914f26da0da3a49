// Sound files from outside, turned into what the controller sound is made
// from: 44.1 kHz, 16-bit, one channel.
//
// WAV: every PCM form (8-bit unsigned; 16, 24 and 32-bit integer, or any
// width up to 32 bits in whole bytes), 32 and 64-bit float, the extensible
// form of either, its chunks in any order. OGG Vorbis through stb_vorbis.
// Any rate from 8 to 192 kHz, any number of channels up to 32 (mixed down to
// one by their mean), resampled by the band-limited filter of resample.h.
// A 44.1 kHz 16-bit mono WAV passes through unchanged, sample for sample.
//
// Decoding is bounded: the length is checked against the caller's limit
// from the file's own figures before anything is allocated for its samples,
// and again while decoding, so a file that lies about its length cannot
// take more either.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t sound_source_rate = 44100;
constexpr uint32_t sound_source_min_rate = 8000;
constexpr uint32_t sound_source_max_rate = 192000;
constexpr uint32_t sound_source_max_channels = 32;
// An OGG file is read whole before it is decoded; one larger than this is
// far longer than any sound the controller holds.
constexpr uint32_t sound_source_max_ogg_bytes = 64u << 20;

// The file kinds taken, by the ending of their names, separated by spaces
// as the Select File page's filter takes them.
constexpr const char* sound_source_kinds = ".wav .ogg";
// Whether `name` ends in one of them, in any case.
bool sound_source_kind_known(const char* name);

// Decodes the WAV or OGG file at `win_path` (told apart by its content) into
// `out` at 44.1 kHz, one channel, full scale +-1.0, not yet rounded. At most
// `max_samples` samples: a longer sound is refused with wav_too_long. The
// result is a code of media/sound.h (wav_ok, wav_cannot_open, wav_not_pcm,
// wav_bad_channels, wav_bad_rate, wav_bad_bits, wav_no_data, wav_cut_short,
// wav_too_long, ogg_damaged, ogg_cut_short).
uint8_t sound_source_decode(const char* win_path, uint64_t max_samples, std::vector<float>& out);

// The gain Normalise applies to the given sounds together: the one that
// takes their highest peak to full scale (1 when all are silent).
float sound_source_gain(const std::vector<float>* const* sounds, int count);

// 16-bit samples: each value times `gain` times 32768, rounded to the
// nearest and held within -32768..32767 (not-a-number becomes 0).
void sound_source_to_pcm(const std::vector<float>& in, float gain, std::vector<int16_t>& out);
