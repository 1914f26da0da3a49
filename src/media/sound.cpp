#include "media/sound.h"

#include <cstdio>
#include <cstring>

#include "base/le.h"
#include "platform/files.h"
#include "platform/window.h"
#include "storage/fs.h"

uint8_t sound_buffer[sound_buffer_size];
uint32_t sound_buffer_length = 0;
char sound_folder[sound_folder_size];

namespace {

constexpr int path_size = sound_folder_size + 1 + sound_part_name_size + 8;
constexpr uint32_t group_bytes = 5;
constexpr uint32_t group_input_bytes = 16;  // eight 16-bit input samples make one group

// Bounded append of `source` behind the text in `target` (`size` bytes).
void append(char* target, size_t size, const char* source) {
  size_t t = std::strlen(target);
  while (*source && t + 1 < size) target[t++] = *source++;
  target[t] = 0;
}

void wav_path(const char* base_name, char* path) {
  path[0] = 0;
  append(path, path_size, sound_folder);
  append(path, path_size, "\\");
  append(path, path_size, base_name);
  append(path, path_size, ".wav");
}

// What a WAV file's header tells.
struct wav_head {
  uint8_t bytes[wav_head_size];
  uint32_t read = 0;       // bytes actually read (the rest is zero)
  int64_t file_size = -1;  // -1 when the size could not be learnt
  // The "fmt " fields from the audio format on: the file's own chunk when
  // its chunks could be walked, else the canonical header's bytes 20 on.
  uint8_t format[wav_format_size] = {};
  uint32_t format_size = 0;
  int32_t tag = -1;        // position of the "data" tag, -1 when not usable
  uint32_t data_size = 0;  // behind the tag, no more than the file holds
  bool cut = false;        // the file ends inside its chunks, before its data
};

enum { head_ok, head_open_failed, head_close_failed };

bool chunk_id_readable(const uint8_t* id) {
  for (int k = 0; k < 4; ++k)
    if (id[k] < 0x20 || id[k] > 0x7E) return false;
  return true;
}

// Reads `count` bytes at `position` of the file: from the bytes read first
// when they hold them, else from the file itself. false when the file ends
// before.
bool read_at(std::FILE* f, const wav_head& h, int64_t position, uint8_t* out, uint32_t count) {
  if (position < 0 || h.file_size < 0 || position + count > h.file_size) return false;
  if (position + count <= h.read) {
    std::memcpy(out, h.bytes + position, count);
    return true;
  }
  return std::fseek(f, long(position), SEEK_SET) == 0 && std::fread(out, 1, count, f) == count;
}

// Walks the RIFF chunks from the start to the "data" chunk, so chunks that
// writers put in front ("JUNK", "bext", "LIST", "fact") are stepped over
// wherever they lie. false when the file is no chunk list this can follow
// (not RIFF WAVE, an unreadable chunk name, "data" before "fmt "); the
// canonical offsets are used then.
bool walk_chunks(std::FILE* f, wav_head& h) {
  if (h.read < 12 || std::memcmp(h.bytes, "RIFF", 4) != 0 || std::memcmp(h.bytes + 8, "WAVE", 4) != 0)
    return false;
  bool format_found = false;
  for (int64_t position = 12;;) {
    uint8_t chunk[8];
    if (!read_at(f, h, position, chunk, 8)) {
      // The file ends before the next chunk's name and size are complete.
      h.cut = true;
      return true;
    }
    if (!chunk_id_readable(chunk)) return false;
    const uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !format_found) {
      const uint32_t want = size < wav_format_size ? size : wav_format_size;
      std::memset(h.format, 0, sizeof h.format);
      if (size < 16 || !read_at(f, h, position + 8, h.format, want)) {
        h.cut = true;
        h.format_size = 0;
        return true;
      }
      h.format_size = want;
      format_found = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format_found) return false;
      h.tag = int32_t(position);
      h.data_size = size;
      return true;
    }
    // Chunks are padded to an even length.
    position += 8 + int64_t(size) + (size & 1);
  }
}

int read_head(const char* base_name, wav_head& h) {
  char path[path_size];
  wav_path(base_name, path);
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) return head_open_failed;
  std::memset(h.bytes, 0, sizeof h.bytes);
  h.read = uint32_t(std::fread(h.bytes, 1, sizeof h.bytes, f));
  h.file_size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) h.file_size = std::ftell(f);
  h.tag = -1;
  h.data_size = 0;
  h.cut = false;
  h.format_size = 0;
  const bool walked = walk_chunks(f, h);
  if (std::fclose(f) != 0) return head_close_failed;
  if (!walked) {
    // The canonical header's fixed offsets, and the first "data" tag whose
    // size lies within the first 1024 bytes.
    h.cut = false;
    h.tag = -1;
    std::memcpy(h.format, h.bytes + 20, wav_format_size);
    h.format_size = 16;
    for (uint32_t p = 0; p + 8 <= h.read && p <= uint32_t(wav_last_tag_offset); ++p)
      if (std::memcmp(h.bytes + p, "data", 4) == 0) {
        h.tag = int32_t(p);
        h.data_size = le32(h.bytes + p + 4);
        break;
      }
  }
  if (h.tag < 0) return head_ok;
  uint64_t size = h.data_size;
  // A recording that ends early (or a writer that never filled the size in)
  // is read only as far as the file goes.
  if (h.file_size >= 0) {
    const int64_t behind = h.file_size - (int64_t(h.tag) + 8);
    const uint64_t available = behind > 0 ? uint64_t(behind) : 0;
    if (size > available) size = available;
  }
  h.data_size = uint32_t(size);
  return head_ok;
}

// The sample format behind WAVE_FORMAT_EXTENSIBLE: the sub-format's GUID
// is the plain format's number followed by these fourteen bytes.
constexpr uint8_t extensible_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool is_pcm(const wav_head& h) {
  // The low byte of the format, as the controller's own tools check it.
  if (h.format[0] == 1) return true;
  if (le16(h.format) != 0xFFFE || h.format_size < wav_format_size || le16(h.format + 16) < 22) return false;
  return le16(h.format + 24) == 1 && std::memcmp(h.format + 26, extensible_guid_tail, 14) == 0;
}

uint64_t groups_of(uint64_t count) { return (count + 3) / 4; }

}  // namespace

uint16_t sound_sample(int16_t a, int16_t b) {
  // Halved before adding so the sum stays within 16 bits; the shift keeps
  // the sign, so -32768 .. 32766 becomes -512 .. 511.
  const int16_t sum = int16_t(a / 2 + b / 2);
  return uint16_t((sum >> 6) + 512);
}

void sound_pack(const uint16_t s[4], uint8_t out[5]) {
  out[0] = uint8_t(s[0] >> 2);
  out[1] = uint8_t(((s[0] & 0x03) << 6) | ((s[1] >> 4) & 0x3F));
  out[2] = uint8_t(((s[1] & 0x0F) << 4) | ((s[2] >> 6) & 0x0F));
  out[3] = uint8_t(((s[2] & 0x3F) << 2) | ((s[3] >> 8) & 0x03));
  out[4] = uint8_t(s[3]);
}

uint32_t wav_sample_count(const char* base_name) {
  static wav_head h;
  if (read_head(base_name, h) != head_ok || h.tag < 0) return 0;
  return h.data_size / 2;
}

uint8_t wav_convert_part(const char* base_name) {
  static wav_head h;
  const int r = read_head(base_name, h);
  if (r == head_open_failed) {
    plat_message_box("Message", "Error");
    return wav_cannot_open;
  }
  if (r == head_close_failed) return wav_cannot_open;
  // Cut before its format is complete, a file tells nothing else.
  if (h.cut && h.format_size == 0) return wav_cut_short;
  if (!is_pcm(h)) return wav_not_pcm;
  if (h.format[2] != 1) return wav_not_mono;
  if (le32(h.format + 4) != 44100) return wav_not_44100;
  if (h.format[14] != 16) return wav_not_16_bits;
  if (h.tag < 0) return h.cut ? wav_cut_short : wav_no_data;

  const uint32_t count = h.data_size / 4;
  const uint64_t groups = groups_of(count);
  if (uint64_t(sound_buffer_length) + groups * group_bytes > sound_buffer_size) return wav_too_long;

  char path[path_size];
  wav_path(base_name, path);
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) {
    plat_message_box("Message", "Error");
    return wav_cannot_open;
  }
  if (std::fseek(f, long(h.tag) + 8, SEEK_SET) != 0) {
    std::fclose(f);
    return wav_cannot_open;
  }
  // The input goes through a block of whole groups at a time; only the bytes
  // the count needs are read (a final odd sample is not used).
  constexpr uint32_t block_groups = 4096;
  static uint8_t block[block_groups * group_input_bytes];
  uint8_t* out = sound_buffer + sound_buffer_length;
  const uint64_t input_bytes = uint64_t(count) * 4;
  uint64_t done_bytes = 0;
  uint32_t produced = 0;
  while (done_bytes < input_bytes) {
    uint64_t want = input_bytes - done_bytes;
    if (want > sizeof block) want = sizeof block;
    const size_t got = std::fread(block, 1, size_t(want), f);
    // A file that shrank since it was counted reads as silence.
    if (got < want) std::memset(block + got, 0, size_t(want - got));
    uint64_t at = 0;
    // Whole groups first, then the last one padded with silence.
    for (; at + group_input_bytes <= want; at += group_input_bytes) {
      const uint8_t* in = block + at;
      const uint16_t s[4] = {sound_sample(int16_t(le16(in)), int16_t(le16(in + 2))),
                             sound_sample(int16_t(le16(in + 4)), int16_t(le16(in + 6))),
                             sound_sample(int16_t(le16(in + 8)), int16_t(le16(in + 10))),
                             sound_sample(int16_t(le16(in + 12)), int16_t(le16(in + 14)))};
      sound_pack(s, out);
      out += group_bytes;
      produced += 4;
    }
    for (; at < want; at += group_input_bytes) {
      uint16_t s[4];
      for (int k = 0; k < 4; ++k) {
        const uint64_t i = at + uint64_t(k) * 4;
        if (produced < count && i + 4 <= want) {
          const int16_t a = int16_t(le16(block + i));
          const int16_t b = int16_t(le16(block + i + 2));
          s[k] = sound_sample(a, b);
          ++produced;
        } else {
          s[k] = sound_silence;
        }
      }
      sound_pack(s, out);
      out += group_bytes;
    }
    done_bytes += want;
  }
  std::fclose(f);
  sound_buffer_length = uint32_t(out - sound_buffer);
  return wav_ok;
}

uint8_t sound_make(const char* list, const char* name, uint32_t* parts) {
  // The list with a "+" behind it, cut at every "+".
  constexpr int max_parts = 128;
  static char names[max_parts][sound_part_name_size];
  uint32_t n = 0;
  {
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
  if (parts) *parts = n;

  uint8_t header[fs_max_header];
  int h = fs_make_header(header, name, "", "Sound", "2.00");
  if (h < 0) h = 0;
  std::memcpy(sound_buffer, header, size_t(h));
  sound_buffer_length = uint32_t(h);

  // The index first, from the files' sizes; the groups follow it.
  static uint32_t counts[max_parts];
  uint64_t offset = 1 + 8ull * n;
  sound_buffer[sound_buffer_length++] = uint8_t(n);
  for (uint32_t i = 0; i < n; ++i) {
    counts[i] = wav_sample_count(names[i]) / 2;
    put_le32(sound_buffer + sound_buffer_length, uint32_t(offset));
    put_le32(sound_buffer + sound_buffer_length + 4, counts[i]);
    sound_buffer_length += 8;
    offset += groups_of(counts[i]) * group_bytes;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t r = wav_convert_part(names[i]);
    if (r != wav_ok) {
      sound_buffer_length = 0;
      return r;
    }
  }
  // The groups must be exactly those the index announces.
  if (uint64_t(h) + offset != sound_buffer_length) {
    sound_buffer_length = 0;
    return sound_changed;
  }
  // A sound of no sample at all would be stored as an empty file that plays
  // nothing; a single empty part among three is a part left silent.
  uint64_t samples = 0;
  for (uint32_t i = 0; i < n; ++i) samples += counts[i];
  if (samples == 0) {
    sound_buffer_length = 0;
    return sound_empty;
  }
  return wav_ok;
}

int sound_parts(const uint8_t* data, uint32_t length, sound_part parts[sound_max_parts]) {
  if (!data || length < 1) return 0;
  const int n = data[0];
  if (n != 1 && n != 3) return 0;
  if (length < 1u + 8u * uint32_t(n)) return 0;
  for (int i = 0; i < n; ++i) {
    parts[i].offset = le32(data + 1 + 8 * i);
    parts[i].count = le32(data + 5 + 8 * i);
    const uint64_t end = uint64_t(parts[i].offset) + groups_of(parts[i].count) * group_bytes;
    if (parts[i].offset < 1u + 8u * uint32_t(n) || end > length) return 0;
  }
  return n;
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

int16_t sound_to_pcm(uint16_t value) { return int16_t((int(value & 0x3FF) - 512) * 64); }

bool sound_decode(const uint8_t* data, uint32_t length, int loops, std::vector<int16_t>& out) {
  out.clear();
  sound_part parts[sound_max_parts];
  const int n = sound_parts(data, length, parts);
  if (n == 0) return false;
  auto add = [&](const sound_part& p) {
    for (uint32_t k = 0; k < p.count; ++k) out.push_back(sound_to_pcm(sound_unpack(data + p.offset, k)));
  };
  if (n == 1) {
    add(parts[0]);
    return true;
  }
  add(parts[0]);
  for (int i = 0; i < loops; ++i) add(parts[1]);
  add(parts[2]);
  return true;
}

uint8_t wav_read_samples(const char* base_name, std::vector<int16_t>& out) {
  out.clear();
  static wav_head h;
  const int r = read_head(base_name, h);
  if (r != head_ok) return wav_cannot_open;
  if (h.bytes[20] != 1) return wav_not_pcm;
  if (h.bytes[22] != 1) return wav_not_mono;
  if (le32(h.bytes + 24) != 44100) return wav_not_44100;
  if (h.bytes[34] != 16) return wav_not_16_bits;
  if (h.tag < 0) return wav_no_data;
  const uint32_t count = h.data_size / 2;
  if (count > wav_preview_seconds * 44100u) return wav_too_long;
  char path[path_size];
  wav_path(base_name, path);
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) return wav_cannot_open;
  if (std::fseek(f, long(h.tag) + 8, SEEK_SET) != 0) {
    std::fclose(f);
    return wav_cannot_open;
  }
  std::vector<uint8_t> bytes(size_t(count) * 2);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  out.resize(got / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(le16(bytes.data() + 2 * i));
  return wav_ok;
}

void sound_media_reset() {
  sound_buffer_length = 0;
  sound_folder[0] = 0;
}
