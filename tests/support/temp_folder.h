// Folders of a test's own below the system's temporary folder.
//
// Test programs of several checkouts run at the same time, and one test may
// run more than once in a program (--gtest_repeat): a folder is named by the
// process, a random number and a count, so it never meets another's.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Makes a new empty folder "<tag>-<process>-<random>-<count>" and returns
// its path.
std::filesystem::path fresh_temp_folder(const std::string& tag);

// A fixture whose drive C: (QUORVAN_ROOT) lies in a fresh folder for each
// test, named after the test and removed after it.
class temp_root : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path root;
};
