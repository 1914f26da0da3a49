#include "media/sound_source.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/le.h"
#include "base/text.h"
#include "media/resample.h"
#include "media/sound.h"
#include "platform/files.h"
#include "platform/window.h"

// stb_vorbis is C written to compile as C++ too; its own warnings are not
// this program's.
#pragma GCC diagnostic push
#ifdef __clang__
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

bool sound_source_kind_known(const char* name) {
  return name && text_ending_in(name, uint32_t(std::strlen(name)), sound_source_kinds) > 0;
}

namespace {

// ---------------------------------------------------------------------------
// WAV

// What a WAV file's header tells.
struct wav_head {
  uint8_t bytes[wav_head_size];
  uint32_t read = 0;       // bytes actually read (the rest is zero)
  int64_t file_size = -1;
  // The "fmt " fields from the audio format on: the file's own chunk when
  // its chunks could be walked, else the canonical header's bytes 20 on.
  uint8_t format[wav_format_size] = {};
  uint32_t format_size = 0;
  int64_t tag = -1;        // position of the "data" tag, -1 when not usable
  uint64_t data_size = 0;  // behind the tag, no more than the file holds
  bool cut = false;        // the file ends inside its chunks, before its data
};

bool chunk_id_readable(const uint8_t* id) {
  for (int k = 0; k < 4; ++k)
    if (id[k] < 0x20 || id[k] > 0x7E) return false;
  return true;
}

bool seek_to(std::FILE* f, int64_t position) {
  return position >= 0 && position <= int64_t(LONG_MAX) && std::fseek(f, long(position), SEEK_SET) == 0;
}

// Reads `count` bytes at `position`: from the bytes read first when they
// hold them, else from the file. false when the file ends before.
bool read_at(std::FILE* f, const wav_head& h, int64_t position, uint8_t* out, uint32_t count) {
  if (position < 0 || position + count > h.file_size) return false;
  if (position + count <= h.read) {
    std::memcpy(out, h.bytes + position, count);
    return true;
  }
  return seek_to(f, position) && std::fread(out, 1, count, f) == count;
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
      h.tag = position;
      h.data_size = size;
      return true;
    }
    // Chunks are padded to an even length.
    position += 8 + int64_t(size) + (size & 1);
  }
}

// The file's size from the open file; where a long cannot hold it (files
// of 2 GiB and more on Windows), from the folder entry.
int64_t size_of(std::FILE* f, const char* win_path) {
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long n = std::ftell(f);
    if (n >= 0) return n;
  }
  return plat_file_size(win_path);
}

// Reads the header of the file at `win_path`, which stays open in `*file`.
bool read_head(const char* win_path, wav_head& h, std::FILE** file) {
  std::FILE* f = plat_fopen(win_path, "rb");
  if (!f) return false;
  std::memset(h.bytes, 0, sizeof h.bytes);
  h.read = uint32_t(std::fread(h.bytes, 1, sizeof h.bytes, f));
  h.file_size = size_of(f, win_path);
  if (h.file_size < int64_t(h.read)) h.file_size = h.read;
  h.tag = -1;
  h.data_size = 0;
  h.cut = false;
  h.format_size = 0;
  if (!walk_chunks(f, h)) {
    // The canonical header's fixed offsets, and the first "data" tag whose
    // size lies within the first 1024 bytes.
    h.cut = false;
    h.tag = -1;
    std::memcpy(h.format, h.bytes + 20, wav_format_size);
    h.format_size = 16;
    for (uint32_t p = 0; p + 8 <= h.read && p <= uint32_t(wav_last_tag_offset); ++p)
      if (std::memcmp(h.bytes + p, "data", 4) == 0) {
        h.tag = p;
        h.data_size = le32(h.bytes + p + 4);
        break;
      }
  }
  if (h.tag >= 0) {
    // A recording that ends early (or a writer that never filled the size
    // in) is read only as far as the file goes.
    const int64_t behind = h.file_size - (h.tag + 8);
    const uint64_t available = behind > 0 ? uint64_t(behind) : 0;
    if (h.data_size > available) h.data_size = available;
  }
  *file = f;
  return true;
}

// The sample format behind WAVE_FORMAT_EXTENSIBLE: the sub-format's GUID
// is the plain format's number followed by these fourteen bytes.
constexpr uint8_t extensible_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

enum encoding { enc_none, enc_integer, enc_float };

encoding encoding_of(const wav_head& h) {
  // The low byte of the format, as the controller's own tools check it.
  if (h.format[0] == 1) return enc_integer;
  if (le16(h.format) == 3) return enc_float;
  if (le16(h.format) != 0xFFFE || h.format_size < wav_format_size || le16(h.format + 16) < 22) return enc_none;
  if (std::memcmp(h.format + 26, extensible_guid_tail, 14) != 0) return enc_none;
  if (le16(h.format + 24) == 1) return enc_integer;
  if (le16(h.format + 24) == 3) return enc_float;
  return enc_none;
}

// One sample of `bytes` bytes as a value of full scale +-1.
inline float sample_value(const uint8_t* p, int bytes, encoding e) {
  if (e == enc_float) {
    if (bytes == 4) {
      uint32_t bits = le32(p);
      float v;
      std::memcpy(&v, &bits, 4);
      return v;
    }
    const uint64_t bits = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return float(v);
  }
  switch (bytes) {
    case 1: return float(int(p[0]) - 128) * (1.0f / 128.0f);
    case 2: return float(int16_t(le16(p))) * (1.0f / 32768.0f);
    case 3: {
      const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) * (1.0f / 8388608.0f);
    }
    default: return float(double(int32_t(le32(p))) * (1.0 / 2147483648.0));
  }
}

uint8_t wav_decode(const char* win_path, uint64_t max_samples, std::vector<float>& mono, uint32_t& rate) {
  static wav_head h;
  std::FILE* f = nullptr;
  if (!read_head(win_path, h, &f)) {
    plat_message_box("Message", "Error");
    return wav_cannot_open;
  }
  struct closer {
    std::FILE* f;
    ~closer() { std::fclose(f); }
  } closing{f};
  // Cut before its format is complete, a file tells nothing else.
  if (h.cut && h.format_size == 0) return wav_cut_short;
  const encoding e = encoding_of(h);
  if (e == enc_none) return wav_not_pcm;
  const uint32_t channels = le16(h.format + 2);
  if (channels == 0 || channels > sound_source_max_channels) return wav_bad_channels;
  rate = le32(h.format + 4);
  if (rate < sound_source_min_rate || rate > sound_source_max_rate) return wav_bad_rate;
  const uint32_t bits = le16(h.format + 14);
  if (e == enc_integer ? bits == 0 || bits > 32 : bits != 32 && bits != 64) return wav_bad_bits;
  if (h.tag < 0) return h.cut ? wav_cut_short : wav_no_data;

  const int bytes = int(bits + 7) / 8;
  const uint32_t frame = channels * uint32_t(bytes);
  const uint64_t frames = h.data_size / frame;
  if (resample_length(frames, rate, sound_source_rate) > max_samples) return wav_too_long;
  if (!seek_to(f, h.tag + 8)) return wav_cannot_open;

  mono.clear();
  mono.reserve(size_t(frames));
  constexpr uint32_t block_bytes = 1u << 16;
  static uint8_t block[block_bytes];
  const uint32_t block_frames = block_bytes / frame;
  const float mean = 1.0f / float(channels);
  for (uint64_t done = 0; done < frames;) {
    const uint64_t want = frames - done < block_frames ? frames - done : block_frames;
    const size_t got = std::fread(block, frame, size_t(want), f);
    for (size_t k = 0; k < got; ++k) {
      const uint8_t* p = block + k * frame;
      float sum = 0.0f;
      for (uint32_t c = 0; c < channels; ++c) sum += sample_value(p + c * uint32_t(bytes), bytes, e);
      mono.push_back(channels == 1 ? sum : sum * mean);
    }
    // A file that shrank since its size was learnt ends here.
    if (got < want) break;
    done += want;
  }
  return wav_ok;
}

// ---------------------------------------------------------------------------
// OGG

uint32_t ogg_crc_table[256];

void make_crc_table() {
  if (ogg_crc_table[1]) return;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
    ogg_crc_table[i] = r;
  }
}

// Walks the Ogg pages from the start to the end of the file: each page must
// carry its capture pattern and a correct checksum, follow the one before
// without a gap, and the last must end the stream (its end-of-stream flag)
// exactly at the end of the file. A file cut anywhere fails the last test.
uint8_t check_pages(const uint8_t* data, size_t size) {
  make_crc_table();
  size_t at = 0;
  bool ended = false;
  while (at < size) {
    if (size - at < 27) return ogg_cut_short;
    const uint8_t* page = data + at;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return ogg_damaged;
    const size_t segments = page[26];
    if (size - at < 27 + segments) return ogg_cut_short;
    size_t body = 0;
    for (size_t s = 0; s < segments; ++s) body += page[27 + s];
    const size_t length = 27 + segments + body;
    if (size - at < length) return ogg_cut_short;
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t b = i >= 22 && i < 26 ? 0 : page[i];
      crc = (crc << 8) ^ ogg_crc_table[((crc >> 24) ^ b) & 0xFF];
    }
    if (crc != le32(page + 22)) return ogg_damaged;
    ended = (page[5] & 0x04) != 0;
    at += length;
  }
  return ended ? wav_ok : ogg_cut_short;
}

uint8_t ogg_decode(const char* win_path, uint64_t max_samples, std::vector<float>& mono, uint32_t& rate) {
  std::vector<uint8_t> file;
  {
    std::FILE* f = plat_fopen(win_path, "rb");
    if (!f) {
      plat_message_box("Message", "Error");
      return wav_cannot_open;
    }
    const int64_t size = size_of(f, win_path);
    if (size > int64_t(sound_source_max_ogg_bytes)) {
      std::fclose(f);
      return wav_too_long;
    }
    bool ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
      file.resize(size_t(size));
      ok = std::fread(file.data(), 1, file.size(), f) == file.size();
    }
    std::fclose(f);
    if (!ok) return wav_cannot_open;
  }
  const uint8_t pages = check_pages(file.data(), file.size());
  if (pages != wav_ok) return pages;

  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(file.data(), int(file.size()), &error, nullptr);
  if (!v) return ogg_damaged;
  struct closer {
    stb_vorbis* v;
    ~closer() { stb_vorbis_close(v); }
  } closing{v};
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels <= 0) return ogg_damaged;
  if (info.channels > int(sound_source_max_channels)) return wav_bad_channels;
  rate = info.sample_rate;
  if (rate < sound_source_min_rate || rate > sound_source_max_rate) return wav_bad_rate;
  // The length the last page claims, before anything is decoded; the
  // decoding below holds to the limit as well, whatever the pages claim.
  const uint64_t claimed = stb_vorbis_stream_length_in_samples(v);
  if (resample_length(claimed, rate, sound_source_rate) > max_samples) return wav_too_long;
  const uint64_t max_frames = max_samples * rate / sound_source_rate + 1;
  stb_vorbis_seek_start(v);
  mono.clear();
  mono.reserve(size_t(claimed));
  const float mean = 1.0f / float(info.channels);
  for (;;) {
    int channels = 0;
    float** outputs = nullptr;
    const int n = stb_vorbis_get_frame_float(v, &channels, &outputs);
    if (n <= 0) break;
    if (mono.size() + size_t(n) > max_frames) return wav_too_long;
    for (int k = 0; k < n; ++k) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += outputs[c][k];
      mono.push_back(channels == 1 ? sum : sum * mean);
    }
  }
  return wav_ok;
}

}  // namespace

uint8_t sound_source_decode(const char* win_path, uint64_t max_samples, std::vector<float>& out) {
  out.clear();
  // The kind by the file's first bytes: an Ogg stream begins with its
  // capture pattern, whatever the file is called.
  bool ogg = false;
  {
    std::FILE* f = plat_fopen(win_path, "rb");
    if (!f) {
      plat_message_box("Message", "Error");
      return wav_cannot_open;
    }
    uint8_t magic[4] = {};
    ogg = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    std::fclose(f);
  }
  std::vector<float> mono;
  uint32_t rate = 0;
  const uint8_t r = ogg ? ogg_decode(win_path, max_samples, mono, rate) : wav_decode(win_path, max_samples, mono, rate);
  if (r != wav_ok) return r;
  if (rate == sound_source_rate) {
    out.swap(mono);
  } else {
    resample(mono.data(), mono.size(), rate, sound_source_rate, out);
  }
  if (out.size() > max_samples) {
    out.clear();
    return wav_too_long;
  }
  return wav_ok;
}

float sound_source_gain(const std::vector<float>* const* sounds, int count) {
  float peak = 0.0f;
  for (int i = 0; i < count; ++i)
    for (float v : *sounds[i]) {
      const float a = std::fabs(v);
      if (a > peak) peak = a;  // not-a-number never counts
    }
  // Full scale is the largest positive 16-bit value.
  return peak > 0.0f ? (32767.0f / 32768.0f) / peak : 1.0f;
}

void sound_source_to_pcm(const std::vector<float>& in, float gain, std::vector<int16_t>& out) {
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const float v = in[i] * gain * 32768.0f;
    int32_t s;
    if (!(v == v))
      s = 0;
    else if (v >= 32767.0f)
      s = 32767;
    else if (v <= -32768.0f)
      s = -32768;
    else
      s = int32_t(std::lround(v));
    out[i] = int16_t(s);
  }
}
