// A fresh, empty store in a fresh temporary drive root for every test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/storage.h"

class store_test : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("qa_storage_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    plat_set_env("QUORVAN_ROOT", root_.string().c_str());
    // The root is thrown away: saves need not be flushed to the disk.
    plat_files_sync(false);
    headless_clear_messages();
    storage_observer = nullptr;
    storage_reset();
    storage_format();
    fs_run();
  }
  void TearDown() override {
    storage_observer = nullptr;
    fs_append_hook = nullptr;
    plat_file_size_hook(nullptr);
    plat_files_sync(true);
    plat_instance_unlock();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string host(const char* win_path) const { return plat_host_path(win_path); }
  std::filesystem::path root_;
};

// Bytes that differ from file to file and from position to position.
inline std::vector<uint8_t> pattern_bytes(uint32_t length, uint32_t seed) {
  std::vector<uint8_t> v(length);
  uint32_t x = seed * 2654435761u + 12345u;
  for (uint32_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = uint8_t(x >> 16);
  }
  return v;
}

// A file of these bytes at a host path, its folders made first.
inline void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A store file as a resource file holds it: a "Layout" header and
// `data_length` pattern bytes.
inline std::vector<uint8_t> resource_bytes(const char* name, uint32_t data_length, uint32_t seed) {
  uint8_t h[fs_max_header];
  const int hl = fs_make_header(h, name, "", "Layout", "1.00");
  std::vector<uint8_t> v(h, h + hl);
  const auto d = pattern_bytes(data_length, seed);
  v.insert(v.end(), d.begin(), d.end());
  return v;
}

// The file's data (after its header) as stored.
inline std::vector<uint8_t> stored_data(int index) {
  const uint32_t offset = fs_data_offset(index);
  const uint32_t length = fs_length(index);
  std::vector<uint8_t> v(length > offset ? length - offset : 0);
  if (!v.empty()) fs_read(index, offset, v.data(), uint32_t(v.size()));
  return v;
}

inline int valid_headers() {
  int n = 0;
  for (uint32_t b = 0; b < 2; ++b)
    if (storage_read(b * storage_block_size) == 0xFF && storage_read(b * storage_block_size + 1) == 0) ++n;
  return n;
}

inline std::string name_of(int index) {
  char name[fs_name_size];
  fs_field(index, 0, name);
  return name;
}
