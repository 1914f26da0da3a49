// The image's scrambling and its file on disk: a start without a file, the
// round trip through the file, the legacy take-over, a save that fails; and
// the import of resource files from the data folder.
#include <cstdio>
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

#ifdef __linux__
// Kilobytes of transparent huge pages mapped in [begin, end) of this process.
uint64_t huge_kib_in(uintptr_t begin, uintptr_t end) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  uint64_t kib = 0;
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
      inside = lo < end && hi > begin;
    } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
      kib += std::strtoull(line.c_str() + 14, nullptr, 10);
    }
  }
  return kib;
}

// An idle program wakes a hundred times a second, and on a virtual machine
// each wake costs more the more small pages the process maps: the 128 MiB
// image is mapped with large pages where the kernel offers them.
TEST_F(storage_file_test, TheImageIsMappedWithLargePagesWhereTheKernelOffersThem) {
  const auto image = reinterpret_cast<uintptr_t>(storage_image);
  EXPECT_EQ(image % (uintptr_t(2) << 20), 0u) << "the image must start on a large page";
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  if (modes.empty() || modes.find("[never]") != std::string::npos)
    GTEST_SKIP() << "this kernel maps no transparent huge pages";
  // Not every 2 MiB need be a large page (memory may be fragmented), but
  // most of the image is.
  EXPECT_GT(huge_kib_in(image, image + storage_size), uint64_t(storage_size / 1024 / 2));
}
#endif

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
  EXPECT_EQ(fs_state(), fs_state_idle);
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

namespace {

// One resource file in the data folder: its store bytes (header and data).
std::vector<uint8_t> place_resource(const std::string& folder, const char* file, const char* name, uint32_t data_length,
                                    uint32_t seed) {
  const auto v = resource_bytes(name, data_length, seed);
  write_host_file(data_file(folder, file), v.data(), v.size());
  return v;
}

std::vector<uint8_t> stored_whole(const char* name) {
  const int16_t i = fs_find(name);
  if (i < 0) return {};
  std::vector<uint8_t> v(fs_length(i));
  fs_read(i, 0, v.data(), uint32_t(v.size()));
  return v;
}

std::vector<uint32_t> pieces;
int record_piece(uint32_t count) {
  pieces.push_back(count);
  return fs_ok;
}

}  // namespace

TEST_F(import_test, ResourceFilesGoInPiecesOf256) {
  const std::string folder = host(storage_data_folder);
  const uint32_t header = uint32_t(resource_bytes("Piece", 0, 0).size());
  for (const uint32_t total : {header + 1, 256u, 257u, 513u, 5000u}) {
    SCOPED_TRACE(total);
    place_resource(folder, "Piece.rsc", "Piece", total - header, total);
    pieces.clear();
    fs_append_hook = record_piece;
    resource_import();
    fs_append_hook = nullptr;
    std::vector<uint32_t> want(total / 256, 256u);
    if (total % 256) want.push_back(total % 256);
    EXPECT_EQ(pieces, want);
    EXPECT_EQ(fs_length(fs_find("Piece")), total);
  }
}

TEST_F(import_test, ImportedFilesReachTheDiskBeforeTheirResourceFilesGo) {
  const std::string folder = host(storage_data_folder);
  const auto a = place_resource(folder, "First.rsc", "First", 3000, 1);
  const auto b = place_resource(folder, "Second.rsc", "Second", 100, 2);
  resource_import();
  EXPECT_TRUE(headless_messages().empty());
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "First.rsc")));
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Second.rsc")));
  // A run that never saves (a crash, a full disk) still finds them: the
  // storage file on disk holds them already.
  storage_reset();
  fs_reset();
  storage_init();
  ASSERT_TRUE(storage_loaded);
  EXPECT_EQ(stored_whole("First"), a);
  EXPECT_EQ(stored_whole("Second"), b);
}

TEST_F(import_test, ResourceFilesStayWhenTheStoreCannotBeSaved) {
  const std::string folder = host(storage_data_folder);
  place_resource(folder, "First.rsc", "First", 3000, 1);
  // A folder where the storage file belongs: the save after the import fails.
  std::filesystem::create_directories(host(storage_path) + "/inside");
  resource_import();
  ASSERT_EQ(headless_messages().size(), 1u);
  EXPECT_NE(headless_messages()[0].text.find("could not be saved"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "First.rsc")));
}

TEST_F(import_test, OddOrOversizeEntriesAreNamedAndSkipped) {
  const std::string folder = host(storage_data_folder);
  std::filesystem::create_directories(data_file(folder, "Folder.rsc"));
  // Larger than the whole store (sparse: it costs no disk).
  { std::ofstream(data_file(folder, "Huge.rsc")).put('\x02'); }
  std::filesystem::resize_file(data_file(folder, "Huge.rsc"), uint64_t(storage_size) + 4096);
  const auto good = place_resource(folder, "Good.rsc", "Good", 700, 3);
  resource_import();
  std::string said;
  for (const auto& m : headless_messages()) said += m.text + "\n";
  EXPECT_NE(said.find("Folder.rsc"), std::string::npos) << said;
  EXPECT_NE(said.find("Huge.rsc"), std::string::npos) << said;
  EXPECT_EQ(headless_messages().size(), 2u) << said;
  EXPECT_EQ(stored_whole("Good"), good);
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Good.rsc")));
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "Huge.rsc")));
  EXPECT_TRUE(std::filesystem::is_directory(data_file(folder, "Folder.rsc")));
  EXPECT_EQ(fs_header.file_count, 1);
}

TEST_F(import_test, UpperCaseEndingIsCutLikeTheLowerCaseOne) {
  const std::string folder = host(storage_data_folder);
  ASSERT_EQ(fs_write_file("Layout", "", "Layout", "1.00", "old", 3), 0);
  const auto fresh = place_resource(folder, "Layout.RSC", "Layout", 400, 4);
  resource_import();
  EXPECT_EQ(fs_header.file_count, 1);  // replaced, not stored twice
  EXPECT_EQ(stored_whole("Layout"), fresh);
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Layout.RSC")));
}

namespace {

// A resource file that another program changes right after the import has
// measured it, and the change.
std::string changing_file;
void (*change)(const std::string& host_path) = nullptr;
void change_once_measured(const char* win_path) {
  // The system's own separators on both sides: Windows names the file with
  // backslashes where the test joined it with a slash.
  const auto same = [](const std::string& a, const std::string& b) {
    return std::filesystem::path(a).make_preferred() == std::filesystem::path(b).make_preferred();
  };
  if (!changing_file.empty() && same(plat_host_path(win_path), changing_file)) change(changing_file);
}

int refuse_third_piece(uint32_t) {
  pieces.push_back(0);
  return pieces.size() == 3 ? fs_not_waiting : fs_ok;
}

}  // namespace

// A file that changes between its measuring and the end of its read is
// named and left in the folder; nothing of it is stored, an older stored
// copy stays, and the other files are imported as usual.
TEST_F(import_test, FileThatChangesWhileReadIsNamedAndKeptOutOfTheStore) {
  const std::string folder = host(storage_data_folder);
  const struct {
    const char* what;
    void (*change)(const std::string&);
  } cases[] = {
      {"shrinks", [](const std::string& p) { std::filesystem::resize_file(p, 300); }},
      {"grows", [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "more"; }},
  };
  const auto older = resource_bytes("Changes", 100, 1);
  ASSERT_EQ(resource_store("Changes", older.data(), uint32_t(older.size())), fs_ok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless_clear_messages();
    place_resource(folder, "Changes.rsc", "Changes", 5000, 5);
    const auto other = place_resource(folder, "Other.rsc", "Other", 700, 6);
    changing_file = data_file(folder, "Changes.rsc");
    change = c.change;
    plat_file_size_hook(change_once_measured);
    resource_import();
    plat_file_size_hook(nullptr);
    std::vector<plat_message_record> said = headless_messages();
    EXPECT_EQ(said.size(), 1u);
    said.resize(1);
    EXPECT_EQ(said[0].caption, "Message");
    EXPECT_EQ(said[0].text, "ERROR - File " + std::string(storage_data_folder) +
                                "\\Changes.rsc changed while it was read and was not imported; it stays in the folder.");
    EXPECT_TRUE(std::filesystem::exists(data_file(folder, "Changes.rsc")));
    EXPECT_EQ(stored_whole("Changes"), older);
    EXPECT_EQ(stored_whole("Other"), other);
    EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Other.rsc")));
    EXPECT_EQ(fs_state(), fs_state_idle);
  }
}

// A store holding "Kept", then an import of two resource files whose third
// piece in all the store refuses: it falls in "Other", which the listing
// takes first.
class refused_import_test : public import_test {
 protected:
  void SetUp() override {
    import_test::SetUp();
    folder = host(storage_data_folder);
    kept = resource_bytes("Kept", 50, 8);
    ASSERT_EQ(resource_store("Kept", kept.data(), uint32_t(kept.size())), fs_ok);
    free_blocks = fs_header.free_blocks;
    place_resource(folder, "Refused.rsc", "Refused", 2000, 6);
    place_resource(folder, "Other.rsc", "Other", 2000, 7);
    pieces.clear();
    fs_append_hook = refuse_third_piece;
    resource_import();
    fs_append_hook = nullptr;
  }
  std::string folder;  // the data folder's host path
  std::vector<uint8_t> kept;
  uint16_t free_blocks = 0;
};

// A piece the store refuses ends the import: no resource file is deleted,
// nothing of the refused file can be found, and the files stored before
// stay as they were.
TEST_F(refused_import_test, StoreThatRefusesAPieceStopsTheImportAndDeletesNothing) {
  EXPECT_EQ(pieces.size(), 3u) << "the import went on after the refusal";
  ASSERT_EQ(headless_messages().size(), 1u);
  EXPECT_EQ(headless_messages()[0].text,
            "ERROR - File " + std::string(storage_data_folder) +
                "\\Other.rsc could not be stored; the import stopped and the resource files stay in the folder.");
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "Refused.rsc")));
  EXPECT_TRUE(std::filesystem::exists(data_file(folder, "Other.rsc")));
  EXPECT_LT(fs_find("Other"), 0);
  EXPECT_LT(fs_find("Refused"), 0);
  EXPECT_EQ(stored_whole("Kept"), kept);
}

// After such a refusal the store is as it was before the import, idle and
// ready for the next file: not left waiting for the rest of the refused
// file with the half-made file counted, which would refuse every later save
// of the run as busy.
TEST_F(refused_import_test, StoreThatRefusesAPieceIsNotLeftWaitingForTheRest) {
  EXPECT_EQ(fs_state(), fs_state_idle);
  EXPECT_EQ(fs_header.file_count, 1);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  const auto next = resource_bytes("Next", 300, 9);
  EXPECT_EQ(resource_store("Next", next.data(), uint32_t(next.size())), fs_ok);
  EXPECT_EQ(stored_whole("Next"), next);
  // The next import takes both.
  headless_clear_messages();
  resource_import();
  EXPECT_TRUE(headless_messages().empty());
  EXPECT_EQ(fs_header.file_count, 4);
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Refused.rsc")));
  EXPECT_FALSE(std::filesystem::exists(data_file(folder, "Other.rsc")));
}
