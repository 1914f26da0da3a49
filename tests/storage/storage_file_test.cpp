// The image's scrambling and its file on disk: a start without a file, the
// round trip through the file, the legacy take-over, a save that fails; and
// the import of resource files from the data folder.
#include <cstring>
#include <fstream>

#include "storage/resource_import.h"
#include "store_fixture.h"

namespace {

using storage_file_test = store_test;

std::vector<uint8_t> read_host_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_host_file(const std::string& path, const void* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(static_cast<const char*>(data), std::streamsize(size));
}

TEST_F(storage_file_test, ProgrammingAndsAndBytesAreStoredScrambled) {
  const uint32_t a = 4 * 4096 + 77;
  EXPECT_EQ(storage_read(a), 0xFF);  // never programmed since the erase
  storage_program(a, 0x5A);
  EXPECT_EQ(storage_read(a), 0x5A);
  EXPECT_EQ(storage_image[a], uint8_t(0x5A + image_mask[a & 0xFF]));
  storage_program(a, 0x0F);
  EXPECT_EQ(storage_read(a), 0x0A);  // flash only clears bits
  storage_erase_block(a / 4096);
  EXPECT_EQ(storage_read(a), 0xFF);
  // Writes and reads outside the image are ignored.
  storage_program(storage_size, 0);
  storage_erase_block(storage_block_count);
  uint8_t out[4] = {1, 2, 3, 4};
  storage_read_bytes(storage_size - 2, out, 4);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[2], 3);
}

TEST_F(storage_file_test, MissingFileGivesAnEmptyStoreSavedUnderTheCurrentName) {
  storage_reset();
  storage_init();
  EXPECT_FALSE(storage_loaded);
  storage_format();
  fs_run();
  EXPECT_EQ(fs_header.file_count, 0);
  EXPECT_EQ(fs_header.free_blocks, 32764);
  ASSERT_EQ(storage_save(), 0);
  const std::string path = host(storage_path);
  ASSERT_EQ(std::filesystem::file_size(path), storage_size);
  EXPECT_TRUE(headless_messages().empty());
}

TEST_F(storage_file_test, SavedStoreLoadsBack) {
  const auto data = pattern_bytes(20000, 5);
  ASSERT_EQ(fs_write_file("Kept", "d", "Picture", "1.00", data.data(), 20000), 0);
  ASSERT_EQ(storage_save(), 0);
  const auto file = read_host_file(host(storage_path));
  ASSERT_EQ(file.size(), storage_size);
  // The file holds the stored (scrambled) form, byte for byte.
  EXPECT_EQ(std::memcmp(file.data(), storage_image, 64 * 4096), 0);
  storage_reset();
  fs_reset();
  storage_init();
  EXPECT_TRUE(storage_loaded);
  ASSERT_EQ(fs_find("Kept"), 0);
  EXPECT_EQ(stored_data(0), data);
}

TEST_F(storage_file_test, LegacyFileIsTakenOverWithTheLargerFreeCount) {
  const auto a = pattern_bytes(10000, 1), b = pattern_bytes(300, 2);
  ASSERT_EQ(fs_write_file("old one", "", "Sound", "2.00", a.data(), 10000), 0);
  ASSERT_EQ(fs_write_file("old two", "", "Picture", "1.00", b.data(), 300), 0);
  // An older store: 8000 blocks, so its free count is 7996 less the used.
  const uint16_t legacy_free = uint16_t(7996 - 4);
  fs_header.free_blocks = legacy_free;
  fs_write_header();
  write_host_file(host(storage_legacy_path), storage_image, storage_legacy_size);

  storage_reset();
  fs_reset();
  storage_init();
  EXPECT_TRUE(storage_loaded);
  EXPECT_EQ(fs_header.free_blocks, legacy_free + 24573);
  EXPECT_EQ(valid_headers(), 1);
  ASSERT_EQ(fs_header.file_count, 2);
  EXPECT_EQ(stored_data(fs_find("old one")), a);
  EXPECT_EQ(stored_data(fs_find("old two")), b);
  // The next save writes the current file, which the next start prefers.
  ASSERT_EQ(storage_save(), 0);
  EXPECT_TRUE(std::filesystem::exists(host(storage_legacy_path)));
  storage_reset();
  fs_reset();
  storage_init();
  EXPECT_EQ(fs_header.free_blocks, legacy_free + 24573);
  EXPECT_EQ(stored_data(fs_find("old one")), a);
}

TEST_F(storage_file_test, LegacyFileWithoutHeaderGivesAnEmptyStore) {
  std::vector<uint8_t> junk(storage_legacy_size, 0x00);
  write_host_file(host(storage_legacy_path), junk.data(), junk.size());
  storage_reset();
  fs_reset();
  storage_init();
  EXPECT_TRUE(storage_loaded);
  EXPECT_EQ(fs_header.file_count, 0);
  EXPECT_EQ(fs_header.free_blocks, 32764);
  ASSERT_EQ(fs_write_file("new", "", "T", "1", "x", 1), 0);
  EXPECT_EQ(fs_find("new"), 0);
}

TEST_F(storage_file_test, FailedSaveKeepsTheOldFileAndTellsTheUser) {
  // A folder where the storage file should be: the final rename must fail.
  const std::string path = host(storage_path);
  std::filesystem::create_directories(path + "/inside");
  EXPECT_NE(storage_save(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
  ASSERT_EQ(headless_messages().size(), 1u);
  EXPECT_EQ(headless_messages()[0].caption, "Message");
  EXPECT_NE(headless_messages()[0].text.find("could not be saved"), std::string::npos);
  // No temporary file is left behind.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// Resource files.

using import_test = store_test;

std::vector<uint8_t> resource_bytes(const char* name, uint32_t data_length, uint32_t seed) {
  uint8_t h[256];
  const int hl = fs_make_header(h, name, "", "Layout", "1.00");
  std::vector<uint8_t> v(h, h + hl);
  const auto d = pattern_bytes(data_length, seed);
  v.insert(v.end(), d.begin(), d.end());
  return v;
}

std::string data_file(const std::string& root_host, const char* name) { return root_host + "/" + name; }

TEST_F(import_test, ResourceFilesReplaceStoredFilesAndLeaveTheFolder) {
  const std::string folder = host(storage_data_folder);
  std::filesystem::create_directories(folder);
  const auto old_layout = pattern_bytes(500, 1);
  ASSERT_EQ(fs_write_file("QA Main", "", "Layout", "1.00", old_layout.data(), 500), 0);
  // Sizes around the 256-byte pieces: 256 (one piece), 257 (two), larger.
  const struct {
    const char* file;
    const char* name;
    uint32_t size;
  } cases[] = {{"QA Main.rsc", "QA Main", 5000}, {"Exact.rsc", "Exact", 256}, {"Over.rsc", "Over", 257}};
  std::map<std::string, std::vector<uint8_t>> want;
  for (const auto& c : cases) {
    std::vector<uint8_t> v = resource_bytes(c.name, 0, 0);
    const uint32_t hl = uint32_t(v.size());
    v = resource_bytes(c.name, c.size - hl, c.size);
    ASSERT_EQ(v.size(), c.size);
    write_host_file(data_file(folder, c.file), v.data(), v.size());
    want[c.name] = v;
  }
  write_host_file(data_file(folder, "notes.txt"), "x", 1);
  write_host_file(data_file(folder, "Empty.rsc"), "", 0);
  resource_import();
  // The empty file is named and kept; the store is not left waiting.
  ASSERT_EQ(headless_messages().size(), 1u);
  EXPECT_NE(headless_messages()[0].text.find("Empty.rsc"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "Empty.rsc")));
  EXPECT_EQ(fs_state(), 3);
  EXPECT_EQ(fs_header.file_count, 3);
  for (const auto& [name, bytes] : want) {
    const int16_t i = fs_find(name.c_str());
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(fs_length(i), bytes.size());
    std::vector<uint8_t> back(bytes.size());
    fs_read(i, 0, back.data(), uint32_t(back.size()));
    EXPECT_EQ(back, bytes) << name;
  }
  for (const auto& c : cases) EXPECT_FALSE(std::filesystem::exists(data_file(folder, c.file)));
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "notes.txt")));
  EXPECT_EQ(valid_headers(), 1);
}

TEST_F(import_test, EmptyFolderImportsNothing) {
  resource_import();
  std::filesystem::create_directories(host(storage_data_folder));
  resource_import();
  EXPECT_TRUE(headless_messages().empty());
  EXPECT_EQ(fs_header.file_count, 0);
}

TEST_F(import_test, FileWithoutRoomStaysInTheFolderAndIsNamed) {
  const std::string folder = host(storage_data_folder);
  const auto small = resource_bytes("Small", 100, 1);
  write_host_file(data_file(folder, "Small.rsc"), small.data(), small.size());
  const auto big = resource_bytes("Big", 3 * 4096, 2);
  write_host_file(data_file(folder, "Big.rsc"), big.data(), big.size());
  ASSERT_EQ(fs_write_file("Big", "", "Layout", "1.00", "old", 3), 0);
  fs_header.free_blocks = 2;  // room for the small file only
  resource_import();
  ASSERT_EQ(headless_messages().size(), 1u);
  EXPECT_EQ(headless_messages()[0].caption, "Message");
  EXPECT_NE(headless_messages()[0].text.find("Big.rsc"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "Big.rsc")));
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Small.rsc")));
  EXPECT_GE(fs_find("Small"), 0);
  // The stored copy that the big file would have replaced is still there.
  const int16_t old = fs_find("Big");
  ASSERT_GE(old, 0);
  EXPECT_EQ(fs_length(old), 3u + uint32_t(resource_bytes("Big", 0, 0).size()));
}

TEST_F(import_test, FindFilesStopsAtOneHundred) {
  const std::string folder = host("c:\\many");
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 150; ++i) write_host_file(folder + "/f" + std::to_string(i) + ".txt", "x", 1);
  std::filesystem::create_directories(folder + "/sub.txt");
  std::vector<char[find_files_slot]> names(find_files_max);
  EXPECT_EQ(find_files("c:\\many\\*.txt", names.data()), 100);
  EXPECT_EQ(find_files("c:\\many\\*.none", names.data()), 0);
  EXPECT_EQ(find_files("c:\\many\\sub.*", names.data()), 1);
  EXPECT_STREQ(names[0], "sub.txt");
}

}  // namespace
