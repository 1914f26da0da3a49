// The file system's read-only side: finding files by name and category,
// their directory entries, the texts of their headers and their bytes. None
// of it changes the image or the state machine, and none of it trusts what
// it reads: entries, counts and headers that point outside the image or the
// directory block are treated as absent.
#include "storage/fs.h"

#include <cstring>

#include "base/le.h"
#include "storage/fs_directory.h"
#include "storage/storage.h"

void fs_read_entry(int dir, uint32_t index, uint32_t& first, uint32_t& length) {
  first = length = 0;
  if (index >= uint32_t(fs_max_files)) return;
  uint8_t b[8];
  storage_read_bytes(fs_dir_address(dir) + index * 8, b, 8);
  first = le32(b);
  length = le32(b + 4);
}

bool fs_file_span(int index, uint32_t& start, uint32_t& length) {
  if (index < 0 || uint32_t(index) >= fs_entry_count()) return false;
  uint32_t first;
  fs_read_entry(fs_current_dir(), uint32_t(index), first, length);
  if (first < fs_first_file_block || first >= storage_block_count) return false;
  start = first * storage_block_size;
  return length <= storage_size - start;
}

namespace {

// One text field of a file header (0 name, 1 description, 2 category,
// 3 version, 4 spare).
struct header_text {
  uint32_t start = 0;   // its first character
  uint32_t length = 0;  // characters up to its zero byte or the end mark
  // Ended by its own zero byte before the end mark (a header that stops
  // early gives its missing fields empty and unterminated).
  bool terminated = false;
};

// The one scan of a file header that every reader of its texts goes
// through: the header is in the first `length` bytes (at most 256) of
// `h`, begins with 0x02 and ends at the first 0x03. false when the bytes
// carry no header.
bool find_header_text(const uint8_t* h, uint32_t length, int field, header_text& out) {
  const uint32_t n = length < uint32_t(fs_max_header) ? length : uint32_t(fs_max_header);
  if (n < 2 || h[0] != 0x02) return false;
  uint32_t end = 1;
  while (end < n && h[end] != 0x03) ++end;
  if (end >= n) return false;  // no end mark inside the header: not a file
  uint32_t p = 1;
  for (int f = 0; f < field && p < end; ++f) {
    while (p < end && h[p] != 0) ++p;
    if (p < end) ++p;
  }
  uint32_t stop = p;
  while (stop < end && h[stop] != 0) ++stop;
  out.start = p;
  out.length = stop - p;
  out.terminated = stop < end;
  return true;
}

}  // namespace

int16_t fs_find(const char* name) {
  if (!name) return -1;
  char field[fs_name_size];
  const uint32_t count = fs_entry_count();
  for (uint32_t i = 0; i < count; ++i) {
    if (fs_field(int(i), 0, field) <= 0) continue;
    bool match = false;
    for (int k = 0; k < fs_name_size; ++k) {
      if (field[k] != name[k]) break;
      if (field[k] == 0 || k == fs_name_size - 1) {
        match = true;
        break;
      }
    }
    if (match) return int16_t(i);
  }
  return -1;
}

uint32_t fs_first_block(int index) {
  if (index < 0) return 0;
  uint32_t first, length;
  fs_read_entry(fs_current_dir(), uint32_t(index), first, length);
  return first;
}

uint32_t fs_length(int index) {
  if (index < 0) return 0;
  uint32_t first, length;
  fs_read_entry(fs_current_dir(), uint32_t(index), first, length);
  return length;
}

int fs_entry(int index, uint8_t out[8]) {
  if (index < 0 || uint32_t(index) >= fs_entry_count()) return 0;
  storage_read_bytes(fs_dir_address(fs_current_dir()) + uint32_t(index) * 8, out, 8);
  return 1;
}

uint16_t fs_data_offset(int index) {
  uint32_t start, length;
  if (!fs_file_span(index, start, length)) return fs_max_header;
  uint8_t h[fs_max_header];
  storage_read_bytes(start, h, fs_max_header);
  for (int i = 0; i < fs_max_header; ++i)
    if (h[i] == 0x03) return uint16_t(i + 1);
  return fs_max_header;
}

int fs_field(int index, int field, char* out) {
  static const uint32_t limits[5] = {31, 127, 31, 6, 31};
  if (out) out[0] = 0;
  if (!out || field < 0 || field > 4) return 0;
  uint32_t start, length;
  if (!fs_file_span(index, start, length)) return 0;
  const uint32_t n = length < uint32_t(fs_max_header) ? length : uint32_t(fs_max_header);
  uint8_t h[fs_max_header];
  storage_read_bytes(start, h, n);
  header_text text;
  if (!find_header_text(h, n, field, text)) return 0;
  const uint32_t copied = text.length < limits[field] ? text.length : limits[field];
  std::memcpy(out, h + text.start, copied);
  out[copied] = 0;
  return int(copied) + 1;
}

int fs_header_name(const uint8_t* bytes, uint32_t length, char* out) {
  if (out) out[0] = 0;
  if (!bytes || !out) return 0;
  header_text name;
  if (!find_header_text(bytes, length, 0, name)) return 0;
  // The name's zero byte must lie before the end mark.
  if (!name.terminated || name.length == 0 || name.length >= uint32_t(fs_name_size)) return 0;
  std::memcpy(out, bytes + name.start, name.length);
  out[name.length] = 0;
  return int(name.length);
}

bool fs_text_reader::open(const char* name) {
  const int16_t index = fs_find(name);
  if (index < 0) return false;
  position = end = 0;
  terminated = false;
  uint32_t start, length;
  // A directory entry that does not fit the image gives no texts.
  if (!fs_file_span(index, start, length)) return true;
  const uint32_t offset = fs_data_offset(index);
  if (offset >= length) return true;
  position = start + offset;
  end = start + length;
  return true;
}

bool fs_text_reader::next(char* out, uint16_t size) {
  out[0] = 0;
  terminated = false;
  if (!more()) return false;
  uint16_t n = 0;
  while (position < end) {
    const uint8_t byte = storage_read(position++);
    if (byte == 0) {
      terminated = true;
      break;
    }
    if (n + 1 < size) out[n++] = char(byte);
  }
  out[n] = 0;
  return true;
}

int fs_find_category(const char* category, int16_t* indexes, int max) {
  const int files = int(fs_entry_count());
  char field[fs_name_size];
  int found = 0;
  for (int i = 0; i < files; ++i) {
    if (fs_field(i, 2, field) == 0 || std::strcmp(field, category) != 0) continue;
    if (found < max) indexes[found] = int16_t(i);
    ++found;
  }
  return found;
}

uint32_t fs_read(int index, uint32_t offset, void* buffer, uint32_t count) {
  uint32_t start, length;
  if (!buffer || !fs_file_span(index, start, length)) return 0;
  const uint64_t address = uint64_t(start) + offset;
  if (address >= storage_size) return 0;
  if (count > storage_size - address) count = uint32_t(storage_size - address);
  storage_read_bytes(uint32_t(address), buffer, count);
  return count;
}
