// The directory as both halves of the file system read it: the writer
// (fs.cpp, the state machine) and the read-only lookups (fs_lookup.cpp).
// Other modules use fs.h.
//
// Nothing read from the image is trusted: entries and counts that point
// outside the image or the directory block are treated as absent.
#pragma once
#include <cstdint>

#include "storage/fs.h"
#include "storage/storage.h"

constexpr uint32_t fs_first_file_block = 4;

inline uint32_t fs_blocks_of(uint32_t length) {
  return uint32_t((uint64_t(length) + storage_block_size - 1) / storage_block_size);
}

// Entries beyond the directory block do not exist, whatever the count says.
inline uint32_t fs_entry_count() {
  return fs_header.file_count < fs_max_files ? fs_header.file_count : fs_max_files;
}

inline int fs_current_dir() { return fs_header.directory ? 1 : 0; }
inline uint32_t fs_dir_address(int dir) { return (2 + uint32_t(dir)) * storage_block_size; }

// Entry `index` of directory block `dir` (0 or 1); both 0 beyond the block.
void fs_read_entry(int dir, uint32_t index, uint32_t& first, uint32_t& length);

// The start and length of a file whose entry lies inside the image; false
// for an entry that does not exist or points outside it.
bool fs_file_span(int index, uint32_t& start, uint32_t& length);
