/*
 * Makes a fresh, uniquely named folder under the system temp folder for each use. file_folder and
 * temp_root delete theirs afterwards and ignore any removal error. temp_root also points
 * QUORVAN_ROOT at the test's folder for the duration of the test.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <fstream>
#include <random>

#include "platform/process.h"
#include "platform/system.h"

namespace fs = std::filesystem;

fs::path fresh_temp_folder(const std::string& tag) {
  static std::atomic<unsigned> count{0};
  const fs::path folder = fs::temp_directory_path() / (tag + "-" + std::to_string(plat_process_self()) + "-" +
                                                       std::to_string(std::random_device{}()) + "-" +
                                                       std::to_string(count++));
  // Clears a leftover folder of the same name, so the result always starts empty.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

file_folder::~file_folder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void file_folder::put(const fs::path& relative, const std::vector<uint8_t>& bytes) const {
  // The parent folders are made first because ofstream does not create them.
  fs::create_directories((path_ / relative).parent_path());
  std::ofstream f(path_ / relative, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void temp_root::SetUp() {
  root = fresh_temp_folder(std::string("qa-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  plat_set_env("QUORVAN_ROOT", root.string().c_str());
}

void temp_root::TearDown() {
  // The variable is unset before the folder goes, so nothing keeps pointing at a removed path.
  plat_set_env("QUORVAN_ROOT", nullptr);
  std::error_code ec;
  fs::remove_all(root, ec);
}
