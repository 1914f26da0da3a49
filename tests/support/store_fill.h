// Fills the store for tests of what happens when it has no room.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "storage/fs.h"

// Fills the store with one real file of its own making ("Filler") until
// `blocks_left` blocks stay free.
inline void fill_store(uint32_t blocks_left) {
  fs_run();
  const uint32_t size = (uint32_t(fs_header.free_blocks) - blocks_left) * 4096u;
  uint8_t header[fs_max_header];
  const int h = fs_make_header(header, "Filler", "", "Data", "1.00");
  ASSERT_EQ(fs_create(size), fs_ok);
  fs_run();
  ASSERT_EQ(fs_append(header, uint32_t(h)), fs_ok);
  fs_run();
  const std::vector<uint8_t> piece(256, 0x5A);
  for (uint32_t done = uint32_t(h); done < size;) {
    const uint32_t n = size - done < 256 ? size - done : 256;
    ASSERT_EQ(fs_append(piece.data(), n), fs_ok);
    fs_run();
    done += n;
  }
  fs_run();
  ASSERT_EQ(fs_header.free_blocks, blocks_left);
}
