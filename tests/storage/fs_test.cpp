// The flash file system: layout of files, appends, deletes with moves, names
// and headers, and the bounds kept against a damaged image.
#include <cstring>

#include "base/le.h"
#include "store_fixture.h"

namespace {

using fs_test = store_test;

// Creates a raw file of exactly `bytes` (no header of its own) in pieces.
int create_raw(const std::vector<uint8_t>& bytes, uint32_t piece = 256) {
  fs_run();
  int r = fs_create(uint32_t(bytes.size()));
  if (r) return r;
  fs_run();
  for (size_t done = 0; done < bytes.size();) {
    const uint32_t n = uint32_t(std::min<size_t>(piece, bytes.size() - done));
    r = fs_append(bytes.data() + done, n);
    if (r) return r;
    fs_run();
    done += n;
  }
  fs_run();
  return 0;
}

TEST_F(fs_test, BlockCountsFollowLengths) {
  // 4096 bytes take one block, 4097 two; each file starts after the last.
  uint8_t h[256];
  const uint32_t hl = uint32_t(fs_make_header(h, "one", "", "Test", "1.00"));
  ASSERT_EQ(hl, 18u);
  ASSERT_EQ(fs_write_file("one", "", "Test", "1.00", pattern_bytes(4096 - hl, 1).data(), 4096 - hl), 0);
  ASSERT_EQ(fs_length(0), 4096u);
  ASSERT_EQ(fs_write_file("two", "", "Test", "1.00", pattern_bytes(4097 - hl, 2).data(), 4097 - hl), 0);
  ASSERT_EQ(fs_length(1), 4097u);
  ASSERT_EQ(fs_write_file("three", "", "Test", "1.00", "x", 1), 0);
  EXPECT_EQ(fs_first_block(0), 4u);
  EXPECT_EQ(fs_first_block(1), 5u);
  EXPECT_EQ(fs_first_block(2), 7u);
  EXPECT_EQ(fs_header.free_blocks, 32764 - 4);
  EXPECT_EQ(fs_header.file_count, 3);
  EXPECT_EQ(stored_data(1), pattern_bytes(4097 - hl, 2));
}

TEST_F(fs_test, AppendsFillTheFileAndLeaveTheTailErased) {
  const auto data = pattern_bytes(300, 3);
  ASSERT_EQ(fs_create(300), 0);
  fs_run();
  ASSERT_EQ(fs_append(data.data(), 100), 0);
  fs_run();
  ASSERT_EQ(fs_append(data.data() + 100, 200), 0);
  fs_run();
  ASSERT_EQ(fs_state(), fs_state_idle);
  ASSERT_EQ(fs_header.file_count, 1);
  EXPECT_EQ(fs_length(0), 300u);
  std::vector<uint8_t> block(4096);
  storage_read_bytes(4 * 4096, block.data(), 4096);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
  for (uint32_t i = 300; i < 4096; ++i) ASSERT_EQ(block[i], 0xFF) << i;
}

TEST_F(fs_test, AppendRefusals) {
  uint8_t buf[300] = {};
  EXPECT_EQ(fs_append(buf, 10), fs_not_waiting);  // nothing created
  ASSERT_EQ(fs_create(300), 0);
  EXPECT_EQ(fs_create(10), fs_busy);
  EXPECT_EQ(fs_delete(0), fs_busy);
  fs_run();
  EXPECT_EQ(fs_append(buf, 257), fs_piece_too_long);
  ASSERT_EQ(fs_append(buf, 100), 0);
  fs_run();
  // 301 bytes in all: refused, and nothing of the piece is taken.
  EXPECT_EQ(fs_append(buf, 201), fs_too_much_data);
  ASSERT_EQ(fs_append(buf, 200), 0);
  fs_run();
  EXPECT_EQ(fs_header.file_count, 1);
  EXPECT_EQ(fs_append(buf, 1), fs_not_waiting);
}

namespace {
std::vector<uint32_t> offered;
size_t refused_piece = 0;  // the piece (counted from 1) the store refuses; 0 for none
int watch_piece(uint32_t count) {
  offered.push_back(count);
  return offered.size() == refused_piece ? fs_not_waiting : fs_ok;
}
}  // namespace

// A whole buffer goes in pieces of 256 bytes from its start, the last one
// shorter, and the file is complete when the call returns.
TEST_F(fs_test, AppendAllHandsOverPiecesOf256) {
  const struct {
    uint32_t length;
    std::vector<uint32_t> pieces;
  } cases[] = {{1, {1}},           {255, {255}},           {256, {256}},
               {257, {256, 1}},    {512, {256, 256}},      {1000, {256, 256, 256, 232}}};
  fs_append_hook = watch_piece;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const auto data = pattern_bytes(c.length, c.length);
    ASSERT_EQ(fs_create(c.length), fs_ok);
    fs_run();
    offered.clear();
    EXPECT_EQ(fs_append_all(data.data(), c.length), fs_ok);
    EXPECT_EQ(offered, c.pieces);
    EXPECT_EQ(fs_state(), fs_state_idle);
    const int index = fs_header.file_count - 1;
    std::vector<uint8_t> back(c.length);
    ASSERT_EQ(fs_read(index, 0, back.data(), c.length), c.length);
    EXPECT_EQ(back, data);
  }
  // Nothing to append offers nothing.
  offered.clear();
  EXPECT_EQ(fs_append_all(nullptr, 0), fs_ok);
  EXPECT_TRUE(offered.empty());
}

TEST_F(fs_test, AppendAllStopsAtTheFirstRefusedPiece) {
  const auto data = pattern_bytes(1000, 7);
  const uint16_t free_blocks = fs_header.free_blocks, files = fs_header.file_count;
  ASSERT_EQ(fs_create(1000), fs_ok);
  fs_run();
  offered.clear();
  refused_piece = 3;
  fs_append_hook = watch_piece;
  EXPECT_EQ(fs_append_all(data.data(), 1000), fs_not_waiting);
  refused_piece = 0;
  fs_append_hook = nullptr;
  // The fourth piece is never offered, and the half-made file is given up:
  // the store is idle, counts nothing of it and takes the next file.
  EXPECT_EQ(offered, (std::vector<uint32_t>{256, 256, 256}));
  EXPECT_EQ(fs_state(), fs_state_idle);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_header.file_count, files);
  ASSERT_EQ(fs_create(1000), fs_ok);
  fs_run();
  EXPECT_EQ(fs_append_all(data.data(), 1000), fs_ok);
  fs_run();
  ASSERT_EQ(fs_header.file_count, files + 1);
  std::vector<uint8_t> back(1000);
  ASSERT_EQ(fs_read(files, 0, back.data(), 1000), 1000u);
  EXPECT_EQ(back, data);
}

namespace {
// The state before each fs_step until one returns 0, and the state left.
std::vector<int> walk() {
  std::vector<int> states;
  int more = 1;
  while (more) {
    states.push_back(fs_state());
    more = fs_step();
  }
  states.push_back(fs_state());
  return states;
}
}  // namespace

// The states a create and a delete with a move pass through, step by step:
// every moved block is followed by a header write that records it.
TEST_F(fs_test, CreateAndDeleteWalkTheirStatesInOrder) {
  ASSERT_EQ(fs_create(300), fs_ok);
  EXPECT_EQ(walk(), (std::vector<int>{fs_state_idle, fs_state_create_copy_setup, fs_state_create_copy,
                                      fs_state_create_ready, fs_state_waiting_for_data}));
  const auto data = pattern_bytes(300, 1);
  // The first piece enters block 4 (erased) and fills no chunk yet.
  ASSERT_EQ(fs_append(data.data(), 100), fs_ok);
  EXPECT_EQ(walk(), (std::vector<int>{fs_state_waiting_for_data, fs_state_block_erased,
                                      fs_state_waiting_for_data}));
  // The second fills one chunk and ends the file in the next.
  ASSERT_EQ(fs_append(data.data() + 100, 200), fs_ok);
  EXPECT_EQ(walk(), (std::vector<int>{fs_state_waiting_for_data, fs_state_flush, fs_state_flushed,
                                      fs_state_flushed, fs_state_create_erase_header,
                                      fs_state_create_program_header, fs_state_create_done,
                                      fs_state_idle}));
  ASSERT_EQ(fs_write_file("second", "", "T", "1", "x", 1), fs_ok);
  // The first file goes: the second moves down by one block.
  ASSERT_EQ(fs_delete(0), fs_ok);
  EXPECT_EQ(walk(), (std::vector<int>{fs_state_idle, fs_state_delete_copy_setup, fs_state_delete_copy,
                                      fs_state_delete_copy, fs_state_delete_copy,
                                      fs_state_delete_switch_directory, fs_state_delete_erase_header,
                                      fs_state_delete_program_header, fs_state_delete_header_written,
                                      fs_state_delete_move_next, fs_state_delete_move_block,
                                      fs_state_delete_erase_header, fs_state_delete_program_header,
                                      fs_state_delete_header_written, fs_state_delete_move_next,
                                      fs_state_idle}));
  EXPECT_EQ(name_of(0), "second");
  EXPECT_EQ(fs_first_block(0), 4u);
}

TEST_F(fs_test, NoRoomChangesNothing) {
  const uint16_t free_before = fs_header.free_blocks;
  EXPECT_EQ(fs_create(uint32_t(free_before) * 4096 + 1), fs_no_room);
  EXPECT_EQ(fs_header.free_blocks, free_before);
  EXPECT_EQ(fs_create(uint32_t(free_before) * 4096), 0);
}

TEST_F(fs_test, DeleteFirstOfThreeMovesTheOthersDown) {
  const auto a = pattern_bytes(9000, 10), b = pattern_bytes(5000, 11), c = pattern_bytes(13000, 12);
  ASSERT_EQ(fs_write_file("a", "", "T", "1", a.data(), uint32_t(a.size())), 0);
  ASSERT_EQ(fs_write_file("b", "", "T", "1", b.data(), uint32_t(b.size())), 0);
  ASSERT_EQ(fs_write_file("c", "", "T", "1", c.data(), uint32_t(c.size())), 0);
  const uint16_t free_before = fs_header.free_blocks;
  ASSERT_EQ(fs_delete(0), 0);
  fs_run();
  ASSERT_EQ(fs_header.file_count, 2);
  EXPECT_EQ(fs_header.move_pending, 0);
  EXPECT_EQ(fs_header.free_blocks, free_before + 3);
  EXPECT_EQ(fs_first_block(0), 4u);
  EXPECT_EQ(fs_first_block(1), 6u);
  EXPECT_EQ(name_of(0), "b");
  EXPECT_EQ(name_of(1), "c");
  EXPECT_EQ(stored_data(0), b);
  EXPECT_EQ(stored_data(1), c);
  EXPECT_EQ(valid_headers(), 1);
  // A new file goes after the moved ones, and the free space that the move
  // left holding old bytes is erased before it is written.
  const auto d = pattern_bytes(10000, 13);
  ASSERT_EQ(fs_write_file("d", "", "T", "1", d.data(), uint32_t(d.size())), 0);
  EXPECT_EQ(fs_first_block(2), 10u);
  EXPECT_EQ(stored_data(2), d);
}

TEST_F(fs_test, DeleteLastMovesNothing) {
  ASSERT_EQ(fs_write_file("a", "", "T", "1", "aaaa", 4), 0);
  ASSERT_EQ(fs_write_file("b", "", "T", "1", "bbbb", 4), 0);
  ASSERT_EQ(fs_delete(1), 0);
  EXPECT_EQ(fs_header.move_distance, 0);
  EXPECT_EQ(fs_header.move_pending, 0);
  fs_run();
  EXPECT_EQ(fs_header.file_count, 1);
  EXPECT_EQ(fs_find("b"), -1);
  EXPECT_EQ(fs_find("a"), 0);
  EXPECT_EQ(fs_delete(1), fs_no_file);
}

TEST_F(fs_test, LastPieceSpillingIntoANewBlockIsErasedFirst) {
  // Leave old bytes in the free space: a file of three blocks, deleted.
  ASSERT_EQ(create_raw(std::vector<uint8_t>(3 * 4096, 0x00)), 0);
  ASSERT_EQ(fs_delete(0), 0);
  fs_run();
  // 10 + 15 * 256 + 250 bytes: the final piece fills the chunk ending block 4
  // and spills 4 bytes into block 5, which no append ever erased.
  std::vector<uint8_t> v = pattern_bytes(10 + 15 * 256 + 250, 20);
  fs_run();
  ASSERT_EQ(fs_create(uint32_t(v.size())), 0);
  fs_run();
  size_t done = 0;
  for (uint32_t n : {10u}) {
    ASSERT_EQ(fs_append(v.data() + done, n), 0);
    fs_run();
    done += n;
  }
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(fs_append(v.data() + done, 256), 0);
    fs_run();
    done += 256;
  }
  ASSERT_EQ(fs_append(v.data() + done, 250), 0);
  fs_run();
  std::vector<uint8_t> back(v.size());
  fs_read(0, 0, back.data(), uint32_t(back.size()));
  EXPECT_EQ(back, v);
  for (uint32_t i = uint32_t(v.size()); i < 2 * 4096; ++i) ASSERT_EQ(storage_read(4 * 4096 + i), 0xFF) << i;
}

TEST_F(fs_test, NamesCompareOverThirtyTwoCharacters) {
  const char* forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  ASSERT_EQ(fs_write_file(forty, "", "T", "1", "x", 1), 0);
  // The stored name is cut to 31 characters; the 40-character one never matches.
  EXPECT_EQ(fs_find(forty), -1);
  EXPECT_EQ(name_of(0), std::string(forty, 31));
  EXPECT_EQ(fs_find(std::string(forty, 31).c_str()), 0);
  EXPECT_EQ(fs_find(std::string(forty, 30).c_str()), -1);
  EXPECT_EQ(fs_find(""), -1);
}

TEST_F(fs_test, SetupHeaderIsTwentyFourBytes) {
  uint8_t h[256];
  ASSERT_EQ(fs_make_header(h, "Setup400", "", "Setup", "2.00"), 24);
  const uint8_t want[24] = {0x02, 'S', 'e', 't', 'u', 'p', '4', '0', '0', 0, 0, 'S',
                            'e',  't', 'u', 'p', 0,   '2', '.', '0', '0', 0, 0, 0x03};
  EXPECT_EQ(std::memcmp(h, want, 24), 0);
  const std::string long_text(200, 'x');
  // Cut to their fields: 31 + 127 + 31 + 6 characters, five NULs and the marks.
  EXPECT_EQ(fs_make_header(h, long_text.c_str(), std::string(50, 'd').c_str(), "c", "v"), 1 + 32 + 51 + 2 + 2 + 1 + 1);
  EXPECT_EQ(fs_make_header(h, long_text.c_str(), long_text.c_str(), "", ""), -1);
}

TEST_F(fs_test, FieldsAndDataOffset) {
  ASSERT_EQ(fs_write_file("Setup400", "desc", "Setup", "2.00", "\x01\x02", 2), 0);
  char out[128];
  const struct {
    int field;
    const char* text;
  } cases[] = {{0, "Setup400"}, {1, "desc"}, {2, "Setup"}, {3, "2.00"}, {4, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(fs_field(0, c.field, out), int(std::strlen(c.text)) + 1);
    EXPECT_STREQ(out, c.text);
  }
  EXPECT_EQ(fs_field(0, 5, out), 0);
  EXPECT_EQ(fs_data_offset(0), 28);
  uint8_t entry[8];
  EXPECT_EQ(fs_entry(0, entry), 1);
  EXPECT_EQ(le32(entry), 4u);
  EXPECT_EQ(le32(entry + 4), 30u);
  EXPECT_EQ(fs_entry(1, entry), 0);
}

// A category list takes whole category names only, keeps store order, and
// counts every match even where the caller's array stops.
TEST_F(fs_test, CategoryListsKeepStoreOrderAndCountBeyondTheirRoom) {
  const struct {
    const char* name;
    const char* category;
  } files[] = {{"a", "Sound"}, {"b", "Picture"}, {"c", "Sounds"}, {"d", "Sound"},
               {"e", "sound"}, {"f", "Soun"},    {"g", "Sound"}};
  for (const auto& f : files) ASSERT_EQ(fs_write_file(f.name, "", f.category, "1.00", "x", 1), 0);
  // A file whose header has no end mark has no category at all.
  ASSERT_EQ(create_raw({0x02, 'h', 0, 0, 'S', 'o', 'u', 'n', 'd', 0}), 0);
  int16_t found[3] = {-1, -1, -1};
  EXPECT_EQ(fs_find_category("Sound", found, 3), 3);
  EXPECT_EQ(found[0], 0);
  EXPECT_EQ(found[1], 3);
  EXPECT_EQ(found[2], 6);
  int16_t one[1] = {-1};
  EXPECT_EQ(fs_find_category("Sound", one, 1), 3);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(fs_find_category("Picture", found, 3), 1);
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(fs_find_category("Light", found, 3), 0);
}

TEST_F(fs_test, ExactlyOneValidHeaderAfterEveryOperation) {
  for (int round = 0; round < 6; ++round) {
    const std::string name = "f" + std::to_string(round);
    ASSERT_EQ(fs_write_file(name.c_str(), "", "T", "1", "data", 4), 0);
    EXPECT_EQ(valid_headers(), 1) << "after create " << round;
    if (round % 2) {
      ASSERT_EQ(fs_delete(0), 0);
      fs_run();
      EXPECT_EQ(valid_headers(), 1) << "after delete " << round;
    }
  }
  // The in-memory header is what the image holds.
  const uint16_t files = fs_header.file_count, free_blocks = fs_header.free_blocks;
  fs_reset();
  fs_mount();
  fs_run();
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_header.valid_mark, 0xFF);
  EXPECT_EQ(fs_header.written_mark, 0);
}

TEST_F(fs_test, DirectoryHoldsFiveHundredTwelveFiles) {
  for (int i = 0; i < fs_max_files; ++i) ASSERT_EQ(create_raw({uint8_t(i)}), 0) << i;
  EXPECT_EQ(fs_header.file_count, 512);
  const uint16_t free_blocks = fs_header.free_blocks;
  EXPECT_EQ(fs_create(1), fs_directory_full);
  EXPECT_EQ(fs_state(), fs_state_idle);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_header.file_count, 512);
  uint8_t b;
  fs_read(511, 0, &b, 1);
  EXPECT_EQ(b, uint8_t(511));
  // Deleting one makes room again.
  ASSERT_EQ(fs_delete(0), 0);
  fs_run();
  EXPECT_EQ(create_raw({0xAB}), 0);
  fs_read(511, 0, &b, 1);
  EXPECT_EQ(b, 0xAB);
}

// The header texts read from a file's bytes, as the store and a download
// see them: fs_header_name wants a name of 1 to 31 characters ended before
// the end mark; fs_field reads any field of a header, cut to its size, an
// absent one as empty.
TEST_F(fs_test, HeaderNamesAndFieldsFromOneScan) {
  using text = std::string;
  const text n31(31, 'n'), n32(32, 'n');
  const struct {
    const char* what;
    text bytes;
    uint32_t length;  // how many of the bytes the reader is given
    int name_result;
    text name;
    int field;
    int field_result;
    text field_text;
  } cases[] = {
      {"whole header", text("\x02Name\0desc\0cat\0ver\0\0\x03" "data", 26), 26, 4, "Name", 2, 4, "cat"},
      {"spare field", text("\x02Name\0desc\0cat\0ver\0\0\x03", 22), 22, 4, "Name", 4, 1, ""},
      {"fewer fields", text("\x02Name\0\x03", 7), 7, 4, "Name", 3, 1, ""},
      {"no start mark", text("\x01Name\0\x03", 7), 7, 0, "", 0, 0, ""},
      {"no end mark", text("\x02Name\0desc\0", 11), 11, 0, "", 0, 0, ""},
      {"end mark beyond the length", text("\x02Name\0\x03", 7), 6, 0, "", 0, 0, ""},
      {"end mark inside the name", text("\x02Na\x03me\0", 7), 7, 0, "", 0, 3, "Na"},
      {"empty name", text("\x02\0\0\0\0\0\x03", 7), 7, 0, "", 0, 1, ""},
      {"31 characters", "\x02" + n31 + text("\0\x03", 2), 34, 31, n31, 0, 32, n31},
      {"32 characters", "\x02" + n32 + text("\0\x03", 2), 35, 0, "", 0, 32, n31},
      {"end mark beyond 256 bytes", text("\x02Name\0", 6) + text(300, 'd') + text("\0\x03", 2), 308, 0, "", 0, 0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    char name[fs_name_size] = "old";
    EXPECT_EQ(fs_header_name(bytes.data(), c.length, name), c.name_result);
    EXPECT_EQ(text(name), c.name);
    ASSERT_EQ(create_raw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.length)), fs_ok);
    char field[128] = "old";
    EXPECT_EQ(fs_field(fs_header.file_count - 1, c.field, field), c.field_result);
    EXPECT_EQ(text(field), c.field_text);
  }
}

// The pattern every saving page follows: a file of the same name is
// replaced, and only when the new one is sure to fit in the room the old one
// leaves; otherwise the store stays as it was, the old file whole.
TEST_F(fs_test, RewriteReplacesTheStoredFileOnlyWhenTheNewOneFits) {
  uint8_t h[256];
  const uint32_t header = uint32_t(fs_make_header(h, "Memo", "", "Text", "1.00"));
  const struct {
    const char* what;
    bool old_stored;     // "Memo" of 100 bytes (one block) is stored first
    uint16_t free_blocks;
    uint32_t new_total;  // header and data
    int result;
  } rows[] = {
      {"fits in the free blocks and the old one's", true, 5, 6 * 4096, fs_ok},
      {"one byte more than that", true, 5, 6 * 4096 + 1, fs_no_room},
      {"the same without an old file to count", false, 5, 6 * 4096, fs_no_room},
      {"a new file that fits the free blocks", false, 6, 6 * 4096, fs_ok},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    storage_reset();
    storage_format();
    fs_run();
    const auto old_data = pattern_bytes(100, 1);
    if (r.old_stored) {
      ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", old_data.data(), 100), fs_ok);
    }
    fs_header.free_blocks = r.free_blocks;  // the rest of the store is taken
    const uint16_t files = fs_header.file_count;
    const auto new_data = pattern_bytes(r.new_total - header, 2);
    EXPECT_EQ(fs_write_file("Memo", "", "Text", "1.00", new_data.data(), uint32_t(new_data.size())), r.result);
    EXPECT_EQ(fs_state(), fs_state_idle);
    if (r.old_stored || r.result == fs_ok) {
      EXPECT_EQ(valid_headers(), 1);
    }
    const int16_t i = fs_find("Memo");
    if (r.result == fs_ok) {
      ASSERT_GE(i, 0);
      EXPECT_EQ(stored_data(i), new_data);
      EXPECT_EQ(fs_header.free_blocks, r.free_blocks + (r.old_stored ? 1 : 0) - 6);
      EXPECT_EQ(fs_header.file_count, r.old_stored ? files : files + 1);
    } else {
      EXPECT_EQ(fs_header.free_blocks, r.free_blocks);
      EXPECT_EQ(fs_header.file_count, files);
      if (r.old_stored) {
        ASSERT_GE(i, 0);
        EXPECT_EQ(stored_data(i), old_data);
      } else {
        EXPECT_LT(i, 0);
      }
    }
  }
}

// A full directory takes no new name, but a file of a name it holds is
// still replaced in its place.
TEST_F(fs_test, RewriteInAFullDirectoryReplacesOnlyAStoredName) {
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", "old", 3), fs_ok);
  for (int i = 1; i < fs_max_files; ++i) ASSERT_EQ(create_raw({uint8_t(i)}), 0) << i;
  ASSERT_EQ(fs_header.file_count, fs_max_files);
  const uint16_t free_blocks = fs_header.free_blocks;
  EXPECT_EQ(fs_write_file("Other", "", "Text", "1.00", "new", 3), fs_directory_full);
  EXPECT_EQ(fs_find("Other"), -1);
  EXPECT_EQ(fs_header.file_count, fs_max_files);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
  EXPECT_EQ(fs_state(), fs_state_idle);
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", "new", 3), fs_ok);
  const int16_t i = fs_find("Memo");
  ASSERT_GE(i, 0);
  EXPECT_EQ(stored_data(i), std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_EQ(fs_header.file_count, fs_max_files);
  EXPECT_EQ(fs_header.free_blocks, free_blocks);
}

// A damaged image: entries and counts that point outside the image or the
// directory block are absent, never read.
TEST_F(fs_test, DamagedEntriesAreAbsent) {
  ASSERT_EQ(fs_write_file("good", "", "T", "1", "abc", 3), 0);
  // Forge entries in the current directory's erased slots and a count of 600.
  const uint32_t dir = (2 + fs_header.directory) * 4096;
  const struct {
    uint32_t first, length;
  } forged[] = {
      {32767, 8192},      // length runs past the image
      {40000, 10},        // block past the image
      {2, 100},           // inside the header and directory blocks
      {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t e[8];
    put_le32(e, forged[i].first);
    put_le32(e + 4, forged[i].length);
    storage_program_bytes(dir + 8 * (i + 1), e, 8);
  }
  fs_header.file_count = 600;
  char out[128];
  uint8_t buf[64];
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(fs_field(i, 0, out), 0) << i;
    EXPECT_STREQ(out, "");
    EXPECT_EQ(fs_read(i, 0, buf, 64), 0u) << i;
    EXPECT_EQ(fs_data_offset(i), 256);
  }
  EXPECT_EQ(fs_entry(600, buf), 0);
  EXPECT_EQ(fs_field(700, 0, out), 0);
  EXPECT_EQ(fs_first_block(100000), 0u);
  EXPECT_EQ(fs_find("good"), 0);
  EXPECT_EQ(fs_find("missing"), -1);
  EXPECT_EQ(fs_create(10), fs_directory_full);
  // A file whose header has no end mark is absent too.
  fs_header.file_count = 1;
  ASSERT_EQ(create_raw(std::vector<uint8_t>(300, 0x02)), 0);
  EXPECT_EQ(fs_field(1, 0, out), 0);
  EXPECT_EQ(fs_find(""), -1);
}

TEST_F(fs_test, SupersededHeaderTargetIsErasedWhenNoHeaderIsCurrent) {
  // Both header blocks superseded (byte 0 cleared): no current header. The
  // first write must still leave a valid one.
  storage_program(0, 0);
  storage_program(4096, 0);
  fs_reset();
  fs_mount();
  fs_run();
  ASSERT_EQ(fs_write_file("a", "", "T", "1", "x", 1), 0);
  EXPECT_EQ(valid_headers(), 1);
  fs_reset();
  fs_mount();
  fs_run();
  EXPECT_EQ(fs_find("a"), 0);
}

}  // namespace
