/*
 * Holds the light effect being edited as global state: two rows of samples, the start, looping and
 * stop lengths, the marked range from light_index up to light_end, the current channel and a
 * one-level undo record. The operations that change samples, and light_new and light_load, first
 * call light_snapshot, so light_restore takes back only the latest of them. Index moves, strip
 * presses, section setting and channel switching take no snapshot. light_save writes a version-2
 * file and deletes the stored copy only after every part of the new one has been appended.
 * light_load checks the category and version fields, then hands off to a version-2 or version-1
 * reader, each of which clips its counts to the arrays.
 */
#include "media/light_effect.h"

#include <cmath>
#include <cstring>

#include "base/le.h"
#include "base/text.h"
#include "storage/fs.h"

char light_name[light_name_size];
uint8_t light_channels = 1;
// The defaults match fresh_samples: 20 + 50 + 20 = 90, which is also the default light_end.
uint16_t light_start = 20;
uint16_t light_looping = 50;
uint16_t light_stop = 20;
uint8_t light_samples[2][light_sample_count];
uint16_t light_index = 0;
uint16_t light_end = 90;
uint8_t light_channel = 0;
// Index moves, drawing and the brightness answer set it; a load or a reset clears it to 0, and the
// curve and range operations leave it unchanged.
uint16_t light_level_shown = 0;
light_undo_record light_undo;

namespace {

constexpr int last_sample = light_sample_count - 1;
// The largest version-1 read is 3 + 2 * 398 bytes; with the zero added at each end, n + 2 is at
// most 400, which fills one channel.
constexpr uint16_t version1_max_count = 398;  // leaves room for the 0 before and after

// Any nonzero light_channel selects the second row.
uint8_t* channel_samples() { return light_samples[light_channel ? 1 : 0]; }

// The marked range as plain integers, clipped to the channel.
void marked_range(int32_t& first, int32_t& end) {
  // Only the end is clipped; when first is not below end, the range loops that use this do
  // nothing.
  first = light_index;
  end = light_end < light_sample_count ? light_end : light_sample_count;
}

// The curves' sample values, in single precision and cut toward zero as the
// controller's own editor computes them, so an effect looks the same on both.
int natural_increase_value(int32_t i, int32_t n) {
  // Worked example with n = 10 and i = 2: x = 1.0 and e ≈ 0.368, so the value is 63.2, cut to 63;
  // at i = 0 the value is 0.
  const float x = float(i) * 5.0f / float(n);
  const float e = float(std::exp(-double(x)));
  return int((1.0f - e) * 100.0f);
}

int natural_decrease_value(int32_t i, int32_t n) {
  const float x = float(i) * 5.0f / float(n);
  const float e = float(std::exp(-double(x)));
  // This mirrors the increase curve: n = 10 and i = 2 give 100 - 63.2 = 36.8, cut to 36.
  return int(100.0f - (1.0f - e) * 100.0f);
}

void fill_curve(int32_t n, int (*value)(int32_t, int32_t)) {
  // The snapshot is taken even when n <= 0, so such a call still replaces the undo state.
  light_snapshot();
  if (n <= 0) return;
  uint8_t* s = channel_samples();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = int32_t(light_index) + i;
    // A curve that starts near the end is cut short: from index 395 with n = 10, only positions
    // 395 to 399 are written.
    if (k > last_sample) break;
    s[k] = uint8_t(value(i, n));
  }
}

// Reads up to `size` bytes of a file's data into `out`; what the file does
// not hold stays 0, and nothing beyond the file's own length is read.
void read_data(int index, uint8_t* out, uint32_t size) {
  // Zeroing the buffer first means a short file leaves the rest of the buffer as zeros, which the
  // loaders then read as counts and samples of 0.
  std::memset(out, 0, size);
  const uint32_t length = fs_length(index);
  const uint32_t offset = fs_data_offset(index);
  // A file whose length does not exceed its data offset holds no data, and the buffer stays all
  // zero.
  if (length <= offset) return;
  const uint32_t held = length - offset;
  fs_read(index, offset, out, held < size ? held : size);
}

void take_channel_byte(uint8_t channels) {
  // Any other channel byte leaves the previous light_channels in place.
  if (channels == 1 || channels == 2) light_channels = channels;
}

// Sections that add up to more than the editor holds would send the drawing
// and the next save past the sample arrays: fit them, in order, into the
// file's total.
void fit_sections(uint16_t total) {
  // Sections that already fit in 400 are kept as they are. Otherwise they are clipped in order:
  // with total 100, start 300, looping 200 and stop 50, they become 100, 0 and 0.
  if (uint32_t(light_start) + light_looping + light_stop <= light_sample_count) return;
  if (light_start > total) light_start = total;
  // total - light_start cannot go below zero, because the line above keeps light_start <= total.
  if (light_looping > total - light_start) light_looping = uint16_t(total - light_start);
  if (light_stop > total - light_start - light_looping)
    light_stop = uint16_t(total - light_start - light_looping);
}

void load_version2(int index) {
  uint8_t data[light_data_header + 2 * light_sample_count];
  read_data(index, data, sizeof data);
  take_channel_byte(data[0]);
  // The total is read as signed, so values from 0x8000 up come out negative and are taken as 0;
  // values above 400 are clipped to 400.
  int32_t total = int16_t(le16(data + 1));
  if (total < 0) total = 0;
  if (total > light_sample_count) total = light_sample_count;
  light_end = uint16_t(total);
  light_start = le16(data + 3);
  light_looping = le16(data + 5);
  light_stop = le16(data + 7);
  fit_sections(uint16_t(total));
  // The second channel's samples follow the first channel's directly, starting at header + total.
  std::memcpy(light_samples[0], data + light_data_header, size_t(total));
  // The test is on the raw byte, not on light_channels. When it is 1 or less, channel 1 keeps its
  // previous samples, and positions past total keep their old values in both rows.
  if (data[0] > 1) std::memcpy(light_samples[1], data + light_data_header + total, size_t(total));
}

void load_version1(int index) {
  uint8_t data[3 + 2 * version1_max_count];
  read_data(index, data, sizeof data);
  take_channel_byte(data[0]);
  uint16_t n = le16(data + 1);
  if (n > version1_max_count) n = version1_max_count;
  const int channels = data[0] > 1 ? 2 : 1;
  for (int c = 0; c < channels; ++c) {
    uint8_t* s = light_samples[c];
    s[0] = 0;
    // In version 1 the second channel's n samples start at 3 + n.
    std::memcpy(s + 1, data + 3 + c * n, n);
    s[n + 1] = 0;
  }
  // The samples become one looping section, with a single zero sample as start and as stop; for n
  // = 10 this gives start 1, looping 10, stop 1 and range end 12.
  light_start = 1;
  light_looping = n;
  light_stop = 1;
  light_end = uint16_t(n + 2);
}

// A fresh effect's samples and sections: all samples 0, one channel,
// 20 / 50 / 20, range 0 .. 90.
void fresh_samples() {
  std::memset(light_samples, 0, sizeof light_samples);
  light_channels = 1;
  light_start = 20;
  light_looping = 50;
  light_stop = 20;
  light_index = 0;
  light_end = 90;
}

}  // namespace

uint16_t light_total() {
  const uint32_t total = uint32_t(light_start) + light_looping + light_stop;
  return uint16_t(total < light_sample_count ? total : light_sample_count);
}

// The copy overwrites the previous snapshot, so only one step can be undone; the current channel
// and the name are not recorded.
void light_snapshot() {
  std::memcpy(light_undo.samples, light_samples, sizeof light_samples);
  light_undo.start = light_start;
  light_undo.looping = light_looping;
  light_undo.stop = light_stop;
  light_undo.channels = light_channels;
  light_undo.index = light_index;
  light_undo.end = light_end;
}

// light_channel and light_level_shown are not part of the record, so they keep their current
// values.
void light_restore() {
  std::memcpy(light_samples, light_undo.samples, sizeof light_samples);
  light_start = light_undo.start;
  light_looping = light_undo.looping;
  light_stop = light_undo.stop;
  light_channels = light_undo.channels;
  light_index = light_undo.index;
  light_end = light_undo.end;
}

void light_new() {
  light_snapshot();
  fresh_samples();
}

int light_save() {
  fs_run();
  // The stored copy stays until the new one is complete: a store without
  // room for the new file keeps the user's effect as it was.
  const int16_t old = fs_find(light_name);
  uint8_t header[fs_max_header];
  const int h = fs_make_header(header, light_name, "", light_category, light_version);
  // If the header cannot be made, the save ends before any file is created.
  if (h < 0) return fs_too_much_data;
  const uint16_t total = light_total();
  const int channels = light_channels > 1 ? 2 : 1;
  // The file size is the sample bytes, the 9-byte data header and the store header: two channels
  // with total 90 need 2 * 90 + 9 + h bytes.
  int r = fs_create(uint32_t(channels) * total + light_data_header + uint32_t(h));
  if (r != fs_ok) return r;
  fs_run();
  r = fs_append(header, uint32_t(h));
  if (r != fs_ok) return r;
  fs_run();
  uint8_t head[light_data_header];
  head[0] = uint8_t(channels);
  // The channel count and the total are written from the same clipped values used for the sample
  // loop below, so the header matches the bytes that follow it.
  put_le16(head + 1, total);
  put_le16(head + 3, light_start);
  put_le16(head + 5, light_looping);
  put_le16(head + 7, light_stop);
  r = fs_append(head, sizeof head);
  if (r != fs_ok) return r;
  fs_run();
  for (int c = 0; c < channels; ++c) {
    r = fs_append_all(light_samples[c], total);
    if (r != fs_ok) return r;
  }
  fs_run();
  // Every earlier failure has already returned, so the old file is deleted only after all parts of
  // the new one have been appended.
  if (old >= 0) {
    fs_delete(old);
    fs_run();
  }
  return fs_ok;
}

int light_load(int file_index) {
  light_snapshot();
  char category[fs_name_size];
  char version[fs_name_size];
  // Field 2 is taken as the category and field 3 as the version; a zero from fs_field counts as an
  // unreadable header.
  if (fs_field(file_index, 2, category) == 0) return light_not_an_effect;
  if (text_compare(category, light_category, 32) != 0) return light_not_an_effect;
  if (fs_field(file_index, 3, version) == 0) return light_not_an_effect;
  // These are reset after the snapshot and before either reader runs, so both versions open on
  // channel 0 with the edit position at 0.
  light_channel = 0;
  light_index = 0;
  light_level_shown = 0;
  // Only the first two characters are compared, so "2.00" and "2.5" both read as version 2.
  if (text_compare(version, "2.", 2) == 0) {
    load_version2(file_index);
    return light_loaded;
  }
  if (text_compare(version, "1.", 2) == 0) {
    load_version1(file_index);
    return light_loaded;
  }
  return light_unknown_version;
}

int light_set_section(int which, uint16_t length) {
  // The lengths are copied before any change, so the sum uses the other two current values: with
  // start 20 and stop 20, a looping length of 360 is set and 361 is refused.
  const uint16_t lengths[3] = {light_start, light_looping, light_stop};
  uint32_t total = length;
  for (int k = 0; k < 3; ++k)
    if (k != which) total += lengths[k];
  if (total > light_sample_count) return light_section_refused;
  if (which == 0) light_start = length;
  else if (which == 1) light_looping = length;
  else light_stop = length;
  return light_section_set;
}

void light_set_index(uint16_t value) {
  // Worked example: with light_end at 90, a value of 120 moves the end to 121; a value above 399
  // is first clipped to 399.
  if (value > last_sample) value = last_sample;
  light_index = value;
  if (light_end < value) light_end = uint16_t(value + 1);
  light_level_shown = channel_samples()[value];
}

void light_strip_press(uint8_t channel, uint16_t i, uint8_t button) {
  // A press past the last sample is ignored before the channel changes.
  if (i > last_sample) return;
  light_channel = channel ? 1 : 0;
  if (button == 0) {
    light_index = i;
    if (light_end < i) light_end = uint16_t(i + 1);
  } else {
    light_end = i;
    // A right press before the range start pulls the start back: with index 50, a right press at
    // 30 gives end 30 and index 29.
    if (light_index > i) light_index = i == 0 ? 0 : uint16_t(i - 1);
  }
}

void light_draw_sample(uint8_t channel, uint16_t i, uint8_t value) {
  if (i > last_sample) return;
  // A snapshot is taken for each drawn sample, so an undo after a stroke brings back only the
  // stroke's last sample.
  light_snapshot();
  light_channel = channel ? 1 : 0;
  light_index = i;
  channel_samples()[i] = value;
  light_level_shown = value;
  if (light_end < i) light_end = uint16_t(i + 1);
}

void light_set_brightness(uint8_t value) {
  light_snapshot();
  channel_samples()[light_index < light_sample_count ? light_index : last_sample] = value;
  light_level_shown = value;
}

void light_natural_increase(int32_t n) { fill_curve(n, natural_increase_value); }
void light_natural_decrease(int32_t n) { fill_curve(n, natural_decrease_value); }

void light_sine(int32_t n) {
  light_snapshot();
  if (n <= 0) return;
  uint8_t* s = channel_samples();
  const float pi = 3.1415927f;
  // The angle rises by 180 / n degrees per sample, giving half a sine wave: n = 4 gives 0, 70,
  // 100, 70.
  const float step = 180.0f / float(n);
  float angle = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = int32_t(light_index) + i;
    if (k > last_sample) break;
    const float radians = angle * pi / 180.0f;
    s[k] = uint8_t(int(float(std::sin(double(radians))) * 100.0f));
    angle += step;
  }
}

void light_level_adjust(int32_t percent) {
  light_snapshot();
  uint8_t* s = channel_samples();
  int32_t first, end;
  marked_range(first, end);
  for (int32_t k = first; k < end; ++k) {
    // The product is cut toward zero, then clamped to 0..100: a sample of 90 at 150 percent gives
    // 135, stored as 100, and any negative percent gives 0.
    const int value = int(float(s[k]) * float(percent) / 100.0f);
    s[k] = uint8_t(value > 100 ? 100 : value < 0 ? 0 : value);
  }
}

void light_shift(int32_t places) {
  light_snapshot();
  uint8_t* s = channel_samples();
  int32_t first, end;
  marked_range(first, end);
  // Copies, not exchanges: what the range leaves behind keeps its values.
  // Position 0 is never written.
  if (places > 0) {
    // Moving right walks down from the range end, so each source is read before a lower copy could
    // overwrite it; targets past 399 are dropped.
    for (int32_t k = end - 1; k >= first; --k)
      if (k + places <= last_sample) s[k + places] = s[k];
  } else if (places < 0) {
    // Moving left walks upward for the same reason, and both source and target must lie in 1..399.
    for (int32_t k = first; k < end; ++k)
      if (k >= 1 && k <= last_sample && k + places >= 1 && k + places <= last_sample)
        s[k + places] = s[k];
  }
}

void light_average(int32_t n) {
  light_snapshot();
  if (n <= 0) return;
  uint8_t* s = channel_samples();
  int32_t first, end;
  marked_range(first, end);
  // Each position takes the mean of the n samples behind it, which this pass
  // has not changed yet. Positions past the last sample count as 0.
  for (int32_t k = first; k <= end - 2; ++k) {
    int32_t sum = 0;
    for (int32_t j = k + 1; j <= k + n && j <= last_sample; ++j) sum += s[j];
    const int32_t mean = sum / n;
    s[k] = uint8_t(mean > 100 ? 100 : mean);
  }
}

void light_copy_channel() {
  light_snapshot();
  // All 400 samples of channel 0 are copied over channel 1, whatever light_channels or the marked
  // range is.
  std::memcpy(light_samples[1], light_samples[0], light_sample_count);
}

// Only the stored count changes: no samples change and no snapshot is taken.
void light_switch_channels() { light_channels = light_channels == 2 ? 1 : 2; }

void light_reset() {
  light_name[0] = 0;
  fresh_samples();
  light_channel = 0;
  light_level_shown = 0;
  // The undo record is cleared too, so a light_restore after a reset gives all-zero samples and
  // zero sections.
  light_undo = light_undo_record{};
}
