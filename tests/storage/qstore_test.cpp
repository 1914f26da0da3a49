// qstore on real storage files written by the store: list, extract, add,
// delete and check, and what the store reads back afterwards.
#ifdef QA_HAVE_QSTORE
#include <cstdlib>
#include <fstream>

#include "store_fixture.h"
#include "support/build_paths.h"

namespace {

using qstore_test = store_test;

std::string temp_output() {
  static int serial = 0;
  return (std::filesystem::path(std::getenv("QUORVAN_ROOT")) / ("qstore_out_" + std::to_string(++serial))).string();
}

// Runs qstore on the test's storage file; its standard output in `out`.
int qstore(const std::string& storage, const std::string& args, std::string* out = nullptr) {
  const std::string capture = temp_output();
  const std::string cmd = std::string(qa_tool_qstore) + " --file '" + storage + "' " + args + " >'" + capture + "' 2>&1";
  const int status = std::system(cmd.c_str());
  if (out) {
    std::ifstream f(capture);
    out->assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  std::remove(capture.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST_F(qstore_test, RoundTripsOnTheAssistantsStorageFile) {
  const auto pic = pattern_bytes(9000, 1), snd = pattern_bytes(300, 2);
  ASSERT_EQ(fs_write_file("Sunset", "evening", "Picture", "1.00", pic.data(), 9000), 0);
  ASSERT_EQ(fs_write_file("Horn", "", "Sound", "2.00", snd.data(), 300), 0);
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);

  std::string out;
  ASSERT_EQ(qstore(storage, "ls", &out), 0);
  EXPECT_NE(out.find("Sunset"), std::string::npos);
  EXPECT_NE(out.find("Picture"), std::string::npos);
  EXPECT_NE(out.find("Horn"), std::string::npos);
  ASSERT_EQ(qstore(storage, "check", &out), 0) << out;

  // get: the whole store file, header and data, as the store holds it.
  const std::string got = (root_ / "Sunset.rsc").string();
  ASSERT_EQ(qstore(storage, "get Sunset '" + got + "'"), 0);
  std::vector<uint8_t> whole(fs_length(0));
  fs_read(0, 0, whole.data(), uint32_t(whole.size()));
  EXPECT_EQ(slurp(got), whole);

  // rsc + put: a new file the assistant then finds; rm the old one.
  const std::string data = (root_ / "data.bin").string(), rsc = (root_ / "Bell.rsc").string();
  const auto bell = pattern_bytes(5000, 3);
  std::ofstream(data, std::ios::binary).write(reinterpret_cast<const char*>(bell.data()), 5000);
  ASSERT_EQ(qstore(storage, "rsc --name Bell --category Sound --version 2.00 '" + data + "' '" + rsc + "'"), 0);
  ASSERT_EQ(qstore(storage, "put '" + rsc + "'"), 0);
  ASSERT_EQ(qstore(storage, "rm Sunset"), 0);
  ASSERT_EQ(qstore(storage, "check", &out), 0) << out;

  storage_reset();
  fs_reset();
  storage_init();
  ASSERT_TRUE(storage_loaded);
  EXPECT_EQ(fs_find("Sunset"), -1);
  EXPECT_EQ(stored_data(fs_find("Horn")), snd);
  const int16_t b = fs_find("Bell");
  ASSERT_GE(b, 0);
  char category[32];
  fs_field(b, 2, category);
  EXPECT_STREQ(category, "Sound");
  EXPECT_EQ(stored_data(b), bell);
  EXPECT_EQ(valid_headers(), 1);
}

TEST_F(qstore_test, FailuresGiveExitCodes) {
  ASSERT_EQ(fs_write_file("One", "", "T", "1", "x", 1), 0);
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"get Missing", 1},
      {"rm Missing", 1},
      {"put '/nonexistent/file'", 1},
      {"frobnicate", 2},
      {"get", 2},
      {"--help", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(qstore(storage, c.args), c.status) << c.args;
  EXPECT_EQ(qstore((root_ / "none").string(), "ls"), 1);

  // A damaged free count is found by check.
  fs_header.free_blocks = 100;
  fs_write_header();
  ASSERT_EQ(storage_save(), 0);
  std::string out;
  EXPECT_EQ(qstore(storage, "check", &out), 1);
  EXPECT_NE(out.find("free blocks"), std::string::npos);
}

TEST_F(qstore_test, WritesAreRefusedWhileTheAssistantRuns) {
  ASSERT_EQ(fs_write_file("Kept", "", "T", "1", "x", 1), 0);
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);
  const auto before = slurp(storage);
  const std::string data = (root_ / "data.bin").string(), rsc = (root_ / "New.rsc").string();
  std::ofstream(data, std::ios::binary) << "new content";
  ASSERT_EQ(qstore(storage, "rsc --name New --category T --version 1 '" + data + "' '" + rsc + "'"), 0);

  // This process holds the assistant's instance lock, as a running
  // assistant does.
  ASSERT_EQ(storage_lock(), plat_lock_result::taken);
  std::string out;
  EXPECT_EQ(qstore(storage, "put '" + rsc + "'", &out), 1);
  EXPECT_NE(out.find("assistant is running"), std::string::npos) << out;
  EXPECT_EQ(qstore(storage, "rm Kept", &out), 1);
  EXPECT_EQ(slurp(storage), before);  // the store file is untouched
  // Reading is harmless while it runs.
  EXPECT_EQ(qstore(storage, "ls", &out), 0);
  // A copy elsewhere is not the assistant's store: that may be changed.
  const std::string copy = (root_ / "copy of the store").string();
  std::filesystem::copy_file(storage, copy);
  EXPECT_EQ(qstore(copy, "put '" + rsc + "'"), 0);
  plat_instance_unlock();  // the assistant has ended
  EXPECT_EQ(qstore(storage, "put '" + rsc + "'"), 0);
  storage_reset();
  fs_reset();
  storage_init();
  EXPECT_GE(fs_find("New"), 0);
}

TEST_F(qstore_test, CheckAcceptsAStoreTakenOverFromTheOlderFile) {
  const auto a = pattern_bytes(10000, 1);
  ASSERT_EQ(fs_write_file("old one", "", "Sound", "2.00", a.data(), 10000), 0);
  // As the older, smaller store (7996 blocks for files) counted its room.
  fs_header.free_blocks = uint16_t(7996 - (32764 - fs_header.free_blocks));
  fs_write_header();
  {
    std::filesystem::create_directories(std::filesystem::path(host(storage_legacy_path)).parent_path());
    std::ofstream f(host(storage_legacy_path), std::ios::binary);
    f.write(reinterpret_cast<const char*>(storage_image), storage_legacy_size);
  }
  storage_reset();
  fs_reset();
  storage_init();  // the take-over
  ASSERT_EQ(storage_save(), 0);
  std::string out;
  EXPECT_EQ(qstore(host(storage_path), "check", &out), 0) << out;
  // Files added afterwards keep the take-over's count in step.
  ASSERT_EQ(fs_write_file("new one", "", "Sound", "2.00", a.data(), 5000), 0);
  ASSERT_EQ(storage_save(), 0);
  EXPECT_EQ(qstore(host(storage_path), "check", &out), 0) << out;
  // A count that is neither is still a fault.
  fs_header.free_blocks = uint16_t(fs_header.free_blocks - 1);
  fs_write_header();
  ASSERT_EQ(storage_save(), 0);
  EXPECT_EQ(qstore(host(storage_path), "check", &out), 1) << out;
}

}  // namespace
#endif
