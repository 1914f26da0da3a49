/*
 * Turns one or more sound files into the stored sound format and reads that format back. Input
 * samples are averaged in pairs by sound_sample into 10-bit values, and sound_pack puts four of
 * them into each 5-byte group. sound_make_files lays into the shared sound_buffer a header, a
 * one-byte part count, one 8-byte little-endian index entry per part (offset, stored count) and
 * then each part's groups. sound_parts checks that layout; sound_decode plays one part, or with
 * three parts the first, the middle one `loops` times and the last. sound_make takes its files
 * from sound_folder, which sound_media_reset clears along with the buffer's length.
 */
#include "media/sound.h"

#include <cstdio>
#include <cstring>

#include "base/le.h"
#include "media/sound_source.h"
#include "platform/files.h"
#include "platform/window.h"
#include "storage/fs.h"

// The stored sound being built; only its first sound_buffer_length bytes are valid, and the length
// is 0 after any failure.
uint8_t sound_buffer[sound_buffer_size];
uint32_t sound_buffer_length = 0;
char sound_folder[sound_folder_size];

namespace {

// Room for the folder, the "\" separator, one part name and its ending with the terminator.
constexpr int path_size = sound_folder_size + 1 + sound_part_name_size + 8;
constexpr uint32_t group_bytes = 5;

// Bounded append of `source` behind the text in `target` (`size` bytes).
void append(char* target, size_t size, const char* source) {
  // `target` must already hold a terminated string; text that does not fit is dropped.
  size_t t = std::strlen(target);
  while (*source && t + 1 < size) target[t++] = *source++;
  target[t] = 0;
}

// Stored samples rounded up to whole groups of four, e.g. 5 samples take 2 groups.
uint64_t groups_of(uint64_t count) { return (count + 3) / 4; }

// The header's size for `name`, or 0 when fs_make_header refuses it.
uint32_t header_bytes(const char* name) {
  uint8_t header[fs_max_header];
  const int h = fs_make_header(header, name, "", "Sound", "2.00");
  return h < 0 ? 0 : uint32_t(h);
}

}  // namespace

uint16_t sound_sample(int16_t a, int16_t b) {
  // Halved before adding so the sum stays within 16 bits; the shift keeps
  // the sign, so -32768 .. 32766 becomes -512 .. 511.
  const int16_t sum = int16_t(a / 2 + b / 2);
  // Example: a = b = 1000 gives sum 1000, 1000 >> 6 = 15, word 527.
  return uint16_t((sum >> 6) + 512);
}

// Four 10-bit words packed high bits first into 40 bits: for words of 0x200 the bytes are 0x80,
// 0x20, 0x08, 0x02, 0x00. sound_unpack reverses it.
void sound_pack(const uint16_t s[4], uint8_t out[5]) {
  out[0] = uint8_t(s[0] >> 2);
  out[1] = uint8_t(((s[0] & 0x03) << 6) | ((s[1] >> 4) & 0x3F));
  out[2] = uint8_t(((s[1] & 0x0F) << 4) | ((s[2] >> 6) & 0x0F));
  out[3] = uint8_t(((s[2] & 0x3F) << 2) | ((s[3] >> 8) & 0x03));
  out[4] = uint8_t(s[3]);
}

// Bytes for `count` input samples: 11 samples give 5 stored words, 2 groups, 10 bytes.
uint32_t sound_group_bytes(uint64_t count) { return uint32_t(groups_of(count / 2) * group_bytes); }

void sound_groups(const int16_t* in, uint64_t count, uint8_t* out) {
  const uint64_t outputs = count / 2;  // a final odd sample is not used
  uint64_t j = 0;
  // Whole groups first, then the last one filled with silence.
  for (; j + 4 <= outputs; j += 4, out += group_bytes) {
    const int16_t* p = in + 2 * j;
    const uint16_t s[4] = {sound_sample(p[0], p[1]), sound_sample(p[2], p[3]), sound_sample(p[4], p[5]),
                           sound_sample(p[6], p[7])};
    sound_pack(s, out);
  }
  // The last group is padded with sound_silence so that every group keeps its 5 bytes.
  if (j < outputs) {
    uint16_t s[4];
    for (int k = 0; k < 4; ++k, ++j) s[k] = j < outputs ? sound_sample(in[2 * j], in[2 * j + 1]) : sound_silence;
    sound_pack(s, out);
  }
}

// Each 5-byte group holds eight input samples; the extra 1 lets an odd last sample in, since it is
// dropped anyway. With 12 bytes left: 12 / 5 = 2 groups, so 17 samples.
uint64_t sound_max_samples(const char* name, uint32_t parts) {
  const uint64_t fixed = uint64_t(header_bytes(name)) + 1 + 8ull * parts;
  if (fixed >= sound_buffer_size) return 0;
  // Every whole group holds eight input samples; one more odd sample is
  // never stored.
  return (sound_buffer_size - fixed) / group_bytes * 8 + 1;
}

// Each file may use only what the files before it left of `max_samples`, so the parts together
// stay within the bound. With `normalise` one gain is taken over all parts, so their levels stay
// matched. Each part's float samples are freed once converted.
uint8_t sound_convert(const char* const* paths, uint32_t count, bool normalise, uint64_t max_samples,
                      std::vector<int16_t>* out) {
  std::vector<std::vector<float>> decoded(count);
  uint64_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t r = sound_source_decode(paths[i], max_samples - used, decoded[i]);
    if (r != wav_ok) return r;
    used += decoded[i].size();
  }
  float gain = 1.0f;
  if (normalise) {
    std::vector<const std::vector<float>*> all;
    for (const auto& d : decoded) all.push_back(&d);
    gain = sound_source_gain(all.data(), int(all.size()));
  }
  for (uint32_t i = 0; i < count; ++i) {
    sound_source_to_pcm(decoded[i], gain, out[i]);
    std::vector<float>().swap(decoded[i]);
  }
  return wav_ok;
}

uint8_t sound_make_files(const char* const* paths, uint32_t n, const char* name, bool normalise) {
  sound_buffer_length = 0;
  const uint32_t h = header_bytes(name);
  std::vector<std::vector<int16_t>> samples(n);
  const uint8_t r = sound_convert(paths, n, normalise, sound_max_samples(name, n), samples.data());
  if (r != wav_ok) return r;

  // The index, then each part's groups right behind the one before.
  uint64_t length = uint64_t(h) + 1 + 8ull * n;
  // Counts stored words, half the input samples, to tell a sound that is silent throughout.
  uint64_t stored = 0;
  for (const auto& s : samples) {
    length += sound_group_bytes(s.size());
    stored += s.size() / 2;
  }
  // Per-part rounding to whole groups can still go past the buffer even when the sample bound was
  // kept.
  if (length > sound_buffer_size) return wav_too_long;
  // A sound of no sample at all would be stored as an empty file that plays
  // nothing; a single empty part among three is a part left silent.
  if (stored == 0) return sound_empty;

  uint8_t header[fs_max_header];
  fs_make_header(header, name, "", "Sound", "2.00");
  std::memcpy(sound_buffer, header, h);
  uint32_t at = h;
  // The part count and the index offsets count from this byte, behind the header, which is where
  // sound_parts expects its data to start.
  sound_buffer[at++] = uint8_t(n);
  // Offsets run on from the end of the index: with one part its groups begin at 9.
  uint32_t offset = 1 + 8 * n;
  for (const auto& s : samples) {
    put_le32(sound_buffer + at, offset);
    put_le32(sound_buffer + at + 4, uint32_t(s.size() / 2));
    at += 8;
    offset += sound_group_bytes(s.size());
  }
  for (const auto& s : samples) {
    sound_groups(s.data(), s.size(), sound_buffer + at);
    at += sound_group_bytes(s.size());
  }
  sound_buffer_length = at;
  return wav_ok;
}

uint8_t sound_make(const char* list, const char* name, uint32_t* parts, bool normalise) {
  // The list with a "+" behind it, cut at every "+".
  constexpr int max_parts = 128;
  static char names[max_parts][sound_part_name_size];
  static char paths[max_parts][path_size];
  const char* path_of[max_parts];
  uint32_t n = 0;
  {
    // A null or empty list gives one part with an empty name; "a+b+" gives three, the last empty.
    // Beyond 128 parts the rest of the list is ignored, and names are cut to fit.
    const char* p = list ? list : "";
    while (n < uint32_t(max_parts)) {
      int k = 0;
      while (*p && *p != '+') {
        if (k < sound_part_name_size - 1) names[n][k++] = *p;
        ++p;
      }
      names[n][k] = 0;
      ++n;
      if (!*p) break;
      ++p;  // past the "+"
    }
  }
  // The count is set even when the conversion then fails.
  if (parts) *parts = n;
  for (uint32_t i = 0; i < n; ++i) {
    paths[i][0] = 0;
    append(paths[i], path_size, sound_folder);
    append(paths[i], path_size, "\\");
    append(paths[i], path_size, names[i]);
    // A name without a known sound ending is read as a WAV file.
    if (!sound_source_kind_known(names[i])) append(paths[i], path_size, ".wav");
    path_of[i] = paths[i];
  }
  const uint8_t r = sound_make_files(path_of, n, name, normalise);
  if (r != wav_ok) sound_buffer_length = 0;
  return r;
}

// Returns the part count (1 or 3), or 0 when the index does not match the data. Each offset must
// equal the end of the part before it, and the last part must end exactly at `length`, so no gap
// or trailing byte is accepted.
int sound_parts(const uint8_t* data, uint32_t length, sound_part parts[sound_max_parts]) {
  if (!data || length < 1) return 0;
  const int n = data[0];
  if (n != 1 && n != 3) return 0;
  if (length < 1u + 8u * uint32_t(n)) return 0;
  // Each part starts where the one before ends; the data ends with the last.
  uint64_t expected = 1 + 8 * uint64_t(n);
  for (int i = 0; i < n; ++i) {
    parts[i].offset = le32(data + 1 + 8 * i);
    parts[i].count = le32(data + 5 + 8 * i);
    if (parts[i].offset != expected) return 0;
    expected += groups_of(parts[i].count) * group_bytes;
    if (expected > length) return 0;
  }
  return expected == length ? n : 0;
}

uint16_t sound_unpack(const uint8_t* groups, uint32_t k) {
  const uint8_t* g = groups + size_t(k / 4) * group_bytes;
  switch (k % 4) {
    case 0: return uint16_t(g[0] << 2 | g[1] >> 6);
    case 1: return uint16_t((g[1] & 0x3F) << 4 | g[2] >> 4);
    case 2: return uint16_t((g[2] & 0x0F) << 6 | g[3] >> 2);
    default: return uint16_t((g[3] & 0x03) << 8 | g[4]);
  }
}

// Centres the 10-bit word and scales it back to 16 bits: 0 gives -32768, 1023 gives 32704, 527
// gives 960.
int16_t sound_to_pcm(uint16_t value) { return int16_t((int(value & 0x3FF) - 512) * 64); }

// A negative `loops` plays the middle part no times, matching sound_decode's loop.
uint64_t sound_play_length(const sound_part* parts, int n, int loops) {
  if (n == 1) return parts[0].count;
  if (n != 3) return 0;
  return uint64_t(parts[0].count) + uint64_t(loops > 0 ? loops : 0) * parts[1].count + parts[2].count;
}

uint8_t sound_decode(const uint8_t* data, uint32_t length, int loops, std::vector<int16_t>& out) {
  out.clear();
  sound_part parts[sound_max_parts];
  const int n = sound_parts(data, length, parts);
  if (n == 0) return sound_decode_bad;
  // The length is checked before reserving, so a large loop count is refused without allocating.
  if (sound_play_length(parts, n, loops) > sound_max_play_samples) return sound_decode_too_long;
  out.reserve(size_t(sound_play_length(parts, n, loops)));
  auto add = [&](const sound_part& p) {
    for (uint32_t k = 0; k < p.count; ++k) out.push_back(sound_to_pcm(sound_unpack(data + p.offset, k)));
  };
  if (n == 1) {
    add(parts[0]);
    return sound_decode_ok;
  }
  add(parts[0]);
  for (int i = 0; i < loops; ++i) add(parts[1]);
  add(parts[2]);
  return sound_decode_ok;
}

// Gives one part as it would sound once stored, at its stored length and 10-bit resolution.
uint8_t sound_preview(const char* const* paths, uint32_t count, uint32_t which, bool normalise,
                      std::vector<int16_t>& out) {
  out.clear();
  if (which >= count) return wav_cannot_open;
  // What Create would store: the same bound, and with Normalise the same
  // gain, which the other parts' peaks share.
  const uint64_t max_samples = sound_max_samples("", count);
  std::vector<float> part;
  const uint8_t r = sound_source_decode(paths[which], max_samples, part);
  if (r != wav_ok) return r;
  float gain = 1.0f;
  if (normalise) {
    std::vector<std::vector<float>> others(count);
    std::vector<const std::vector<float>*> all = {&part};
    for (uint32_t i = 0; i < count; ++i) {
      // Empty slots and other files that fail to decode are left out of the shared gain and do not
      // stop the preview.
      if (i == which || !paths[i] || !paths[i][0]) continue;
      if (sound_source_decode(paths[i], max_samples, others[i]) == wav_ok) all.push_back(&others[i]);
    }
    gain = sound_source_gain(all.data(), int(all.size()));
  }
  std::vector<int16_t> pcm;
  sound_source_to_pcm(part, gain, pcm);
  const uint64_t stored = pcm.size() / 2;
  out.resize(size_t(stored));
  // Sent through sound_sample and back, so the preview carries the same pair averaging and
  // rounding as the stored data.
  for (uint64_t j = 0; j < stored; ++j) out[size_t(j)] = sound_to_pcm(sound_sample(pcm[2 * j], pcm[2 * j + 1]));
  return wav_ok;
}

// Codes without their own text, such as wav_cannot_open, get the general message.
const char* sound_message(uint8_t result) {
  switch (result) {
    case wav_not_pcm: return "Error - Format not PCM!";
    case wav_bad_rate: return "Error - Sample rate not between 8 and 192 kHz!";
    case wav_bad_bits: return "Error - Resolution not 8 to 32 Bits, nor 32 or 64-bit float!";
    case wav_bad_channels: return "Error - Number of Channels not between 1 and 32!";
    case wav_no_data: return "Error - WAV sound data must begin within the first 1024 bytes!";
    case wav_cut_short: return "Error - WAV file damaged - it ends before its sound data!";
    case sound_empty: return "Error - The sound file holds no sound samples!";
    case wav_too_long: return "Error - Sound too long! All parts together may last about 76 seconds.";
    case ogg_damaged: return "Error - OGG file damaged, or not OGG Vorbis!";
    case ogg_cut_short: return "Error - OGG file damaged - it ends before its sound does!";
    default: return "Error Opening File!";
  }
}

// Example: "C:\snd\bell.wav" gives "bell~". Only the last '.' ends the name, and the name is also
// cut to fit `size` with its "~" and terminator.
void sound_name_from_file(const char* path, char* name, size_t size) {
  // The file's name behind its folder (either kind of separator) and
  // before its ending.
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  size_t end = std::strlen(base);
  for (size_t i = end; i > 0; --i)
    if (base[i - 1] == '.') {
      end = i - 1;
      break;
    }
  if (end > size_t(sound_typed_name_max)) end = sound_typed_name_max;
  if (size == 0) return;
  size_t n = 0;
  for (; n < end && n + 2 < size; ++n) name[n] = base[n];
  name[n++] = '~';
  name[n] = 0;
}

// Empties the stored sound and the folder, so sound_make then looks for files with no folder in
// front of their names.
void sound_media_reset() {
  sound_buffer_length = 0;
  sound_folder[0] = 0;
}
