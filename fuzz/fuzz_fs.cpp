// Mounts arbitrary header and directory blocks (and a few blocks of file
// space) and runs every store operation on them: nothing may read or write
// outside the image or the directory block, whatever the blocks say.
//
// Input: byte 0 picks options, then 16 header bytes, 4096 directory bytes,
// and the rest lands in the file space from block 4.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/fs.h"
#include "storage/storage.h"

namespace {

// The blocks an input changed, to erase them again afterwards (a list and a
// mark per block: a block is listed once).
std::vector<uint32_t> touched;
std::vector<bool> is_touched(storage_block_count, false);

void observe(int op, uint32_t address, const uint8_t*, uint32_t count) {
  if (count == 0) return;
  for (uint32_t b = address / storage_block_size; b <= (address + count - 1) / storage_block_size; ++b)
    if (!is_touched[b]) {
      is_touched[b] = true;
      touched.push_back(b);
    }
}

// Steps with a cap, so a hostile header asking for a huge move stays quick:
// a block moved takes about five steps, so a run moves some 100 blocks at
// most. That shows every part of a move; moving thousands more only copies.
constexpr int step_cap = 500;
void run_capped(int cap = step_cap) {
  while (cap-- > 0 && fs_step() != 0) {
  }
}

void put(uint32_t address, const uint8_t* data, size_t size) {
  observe(storage_op_program, address, data, uint32_t(size));
  // Plain bytes written straight in their stored form, whatever was there.
  for (size_t i = 0; i < size; ++i)
    storage_image[address + i] = uint8_t(data[i] + image_mask[(address + i) & 0xFF]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    storage_reset();
    ready = true;
  }
  storage_observer = observe;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;

  uint8_t header[16];
  std::memset(header, 0xFF, sizeof header);
  std::memcpy(header, data, size < 16 ? size : 16);
  if (options & 1) {  // mostly a header the mount accepts
    header[0] = 0xFF;
    header[1] = 0x00;
  }
  const size_t header_taken = size < 16 ? size : 16;
  data += header_taken;
  size -= header_taken;
  const uint32_t header_block = (options & 2) ? 1 : 0;
  put(header_block * storage_block_size, header, 16);

  const size_t dir_bytes = size < storage_block_size ? size : storage_block_size;
  const uint32_t dir_block = 2 + (header[2] & 1);
  put(dir_block * storage_block_size, data, dir_bytes);
  data += dir_bytes;
  size -= dir_bytes;
  const size_t file_bytes = size < 16 * storage_block_size ? size : 16 * storage_block_size;
  put(4 * storage_block_size, data, file_bytes);

  fs_reset();
  fs_mount();
  run_capped();

  char text[128];
  uint8_t buffer[512];
  const int count = fs_header.file_count + 2;
  for (int i = -1; i < count && i < 600; ++i) {
    // One field per entry, a different one from entry to entry (5 is no
    // field at all): every field is read without reading each header six
    // times.
    fs_field(i, (i + 1 + options) % 6, text);
    fs_data_offset(i);
    fs_entry(i, buffer);
    fs_first_block(i);
    fs_length(i);
    fs_read(i, 0, buffer, sizeof buffer);
    fs_read(i, fs_length(i), buffer, 16);
    fs_read(i, 0xFFFFFF00u, buffer, 256);
  }
  fs_find("");
  fs_find("QA Main");
  if (fs_header.file_count > 0 && fs_field(0, 0, text) > 0) fs_find(text);

  if (fs_create(uint32_t(options) * 37 + 1) == fs_ok) {
    run_capped();
    std::memset(buffer, 0x5A, sizeof buffer);
    for (uint32_t left = uint32_t(options) * 37 + 1; left > 0;) {
      const uint32_t piece = left < 200 ? left : 200;
      if (fs_append(buffer, piece) != fs_ok) break;
      run_capped();
      left -= piece;
    }
    run_capped();
  }
  if (fs_delete(options % 5) == fs_ok) run_capped();
  fs_delete(0);
  run_capped();
  fs_find("");

  // Leave the image as the next input expects it: every touched block erased.
  storage_observer = nullptr;
  for (uint32_t b : touched) {
    storage_erase_block(b);
    is_touched[b] = false;
  }
  touched.clear();
  return 0;
}
