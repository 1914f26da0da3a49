// Folders of a test's own below the system's temporary folder.
//
// Test programs of several checkouts run at the same time, and one test may
// run more than once in a program (--gtest_repeat): a folder is named by the
// process, a random number and a count, so it never meets another's.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Makes a new empty folder "<tag>-<process>-<random>-<count>" and returns
// its path.
std::filesystem::path fresh_temp_folder(const std::string& tag);

// A fresh folder of files a test lays out (a content server's catalogue,
// say), removed with everything in it when the object goes.
class file_folder {
 public:
  explicit file_folder(const std::string& tag) : path_(fresh_temp_folder(tag)) {}
  ~file_folder();
  file_folder(const file_folder&) = delete;
  file_folder& operator=(const file_folder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` as the file at `relative`, making its folders.
  void put(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

// A fixture whose drive C: (QUORVAN_ROOT) lies in a fresh folder for each
// test, named after the test and removed after it.
class temp_root : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path root;
};
