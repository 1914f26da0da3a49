// What the power-cut tests share: the blocks an interrupted run changed put
// back as they stood, the store mounted as the next start mounts it, and the
// checks that store must pass whatever moment the power went.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "store_fixture.h"

using file_set = std::map<std::string, std::vector<uint8_t>>;  // name -> header and data

inline file_set files_in_store() {
  file_set s;
  for (int i = 0; i < fs_header.file_count; ++i) {
    std::vector<uint8_t> all(fs_length(i));
    fs_read(i, 0, all.data(), uint32_t(all.size()));
    s[name_of(i)] = all;
  }
  return s;
}

inline uint32_t blocks_of(size_t bytes) { return uint32_t((bytes + storage_block_size - 1) / storage_block_size); }

// A store file as it is stored: its header (category "Test") and data.
inline std::vector<uint8_t> whole_file(const std::string& name, const std::vector<uint8_t>& data) {
  uint8_t h[fs_max_header];
  const int hl = fs_make_header(h, name.c_str(), "", "Test", "1.00");
  std::vector<uint8_t> v(h, h + hl);
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

// The first content of every block touched from some moment on, to be put
// back: the image as it stood then.
struct block_keeper {
  std::unordered_map<uint32_t, std::vector<uint8_t>> first;
  void keep(uint32_t address, uint32_t count) {
    if (count == 0) return;
    const uint32_t last = (address + count - 1) / storage_block_size;
    for (uint32_t b = address / storage_block_size; b <= last; ++b) {
      if (first.count(b)) continue;
      const uint8_t* p = storage_image + size_t(b) * storage_block_size;
      first.emplace(b, std::vector<uint8_t>(p, p + storage_block_size));
    }
  }
  void put_back() const {
    for (const auto& [b, bytes] : first)
      std::memcpy(storage_image + size_t(b) * storage_block_size, bytes.data(), storage_block_size);
  }
};

// The store mounted afresh from the image, as the next start finds it.
inline void remount() {
  fs_reset();
  fs_mount();
  fs_run();
}

// A mounted store after a cut: idle, no move left pending, a header whose
// free count agrees with the files found, and the files packed from block 4
// in directory order.
inline void expect_consistent(const file_set& found, const std::string& where) {
  ASSERT_EQ(fs_state(), fs_state_idle) << where;
  ASSERT_GE(valid_headers(), 1) << where;
  ASSERT_EQ(fs_header.move_pending, 0) << where;
  uint32_t used = 0;
  for (const auto& [name, bytes] : found) used += blocks_of(bytes.size());
  ASSERT_EQ(fs_header.free_blocks, 32764 - used) << where;
  uint32_t next = 4;
  for (int i = 0; i < fs_header.file_count; ++i) {
    ASSERT_EQ(fs_first_block(i), next) << where << ", file " << i;
    next += blocks_of(fs_length(i));
  }
}

// The store keeps working after a cut: a further file goes in whole and out
// again, and the files found before are untouched.
inline void expect_store_takes_a_probe(const file_set& found, const std::string& where) {
  const auto probe = pattern_bytes(5000, 99);
  ASSERT_EQ(fs_write_file("power cut probe", "", "Test", "1.00", probe.data(), 5000), fs_ok) << where;
  const int16_t p = fs_find("power cut probe");
  ASSERT_GE(p, 0) << where;
  ASSERT_EQ(stored_data(p), probe) << where;
  ASSERT_EQ(fs_delete(p), fs_ok) << where;
  fs_run();
  ASSERT_EQ(files_in_store(), found) << where;
  ASSERT_EQ(valid_headers(), 1) << where;
}
