// A controller that begins writing a file (22) and never finishes it must
// not shut the store for the rest of the run, and the bytes a controller
// writes stay in the store only when they make a file that can be listed.
#include "link_fixture.h"

namespace {

class unfinished_write_test : public link_test {
 protected:
  void SetUp() override {
    link_test::SetUp();
    store("Keep~", pattern(500, 3));
    link_transport = link_transport_sim;
    processes().simulator = 4242;
    poll(52);  // the connection attempt finds the simulator
    ASSERT_EQ(link_connected, 1);
    files_before = fs_header.file_count;
    free_before = fs_header.free_blocks;
  }

  // Starts a file of `length` bytes and sends its first piece.
  void begin_write(const bytes& file) {
    ASSERT_EQ(ask(packet(cat({{0x16}, le32_bytes(uint32_t(file.size()))}))), bytes({0x01, 0x01}));
    const bytes piece(file.begin(), file.begin() + 249);
    ASSERT_EQ(ask(packet(cat({{0x17, 249}, piece}))), bytes({0x01, 0x01}));
  }

  // What every other writer of the store needs: the store takes a new file.
  void store_takes_changes() {
    EXPECT_EQ(fs_write_file("After~", "", "Sound", "2.00", "abc", 3), fs_ok);
    EXPECT_EQ(fs_header.file_count, files_before + 1);
    EXPECT_EQ(stored_file("Keep~").size(), 500u + fs_data_offset(fs_find("Keep~")));
    EXPECT_EQ(fs_find(""), -1) << "nothing of the unfinished file is listed";
  }

  uint16_t files_before = 0;
  uint16_t free_before = 0;
};

TEST_F(unfinished_write_test, the_controller_going_away_gives_the_file_up) {
  begin_write(file_with_header("Half~", pattern(5000, 4)));
  EXPECT_NE(fs_write_file("Blocked~", "", "Sound", "2.00", "abc", 3), fs_ok) << "the write holds the store";
  processes().simulator = 0;  // the simulator ended
  poll(2);
  EXPECT_EQ(link_connected, 0);
  EXPECT_FALSE(controller_write_pending());
  EXPECT_EQ(fs_header.free_blocks, free_before);
  store_takes_changes();
}

TEST_F(unfinished_write_test, ten_silent_seconds_give_the_file_up) {
  begin_write(file_with_header("Half~", pattern(5000, 4)));
  poll(999);  // 9.99 s: still waiting for its pieces
  EXPECT_TRUE(controller_write_pending());
  poll(1);
  EXPECT_FALSE(controller_write_pending());
  store_takes_changes();
}

TEST_F(unfinished_write_test, a_new_file_ends_the_unfinished_one) {
  begin_write(file_with_header("Half~", pattern(5000, 4)));
  const bytes file = file_with_header("Whole~", pattern(300, 5));
  EXPECT_EQ(ask(packet(cat({{0x16}, le32_bytes(uint32_t(file.size()))}))), bytes({0x01, 0x01}));
  for (size_t at = 0; at < file.size(); at += 249) {
    const size_t n = std::min<size_t>(249, file.size() - at);
    EXPECT_EQ(ask(packet(cat({{0x17, uint8_t(n)}, bytes(file.begin() + long(at), file.begin() + long(at + n))}))),
              bytes({0x01, 0x01}));
  }
  EXPECT_EQ(stored_file("Whole~"), file);
  EXPECT_EQ(fs_header.file_count, files_before + 1);
  EXPECT_EQ(fs_find("Half~"), -1);
}

// Pieces that keep coming keep the write alive, however long it takes.
TEST_F(unfinished_write_test, a_slow_controller_is_not_cut_off) {
  const bytes file = file_with_header("Slow~", pattern(900, 6));
  ASSERT_EQ(ask(packet(cat({{0x16}, le32_bytes(uint32_t(file.size()))}))), bytes({0x01, 0x01}));
  for (size_t at = 0; at < file.size(); at += 249) {
    poll(900);  // 9 s between pieces
    const size_t n = std::min<size_t>(249, file.size() - at);
    ASSERT_EQ(ask(packet(cat({{0x17, uint8_t(n)}, bytes(file.begin() + long(at), file.begin() + long(at + n))}))),
              bytes({0x01, 0x01}));
  }
  EXPECT_EQ(stored_file("Slow~"), file);
}

// Finished bytes without a header that names them are not kept; the reply to
// each piece stays what the protocol says.
TEST_F(unfinished_write_test, a_file_without_a_header_is_not_kept) {
  bytes long_name = file_with_header("Ok", pattern(100, 8));
  long_name.insert(long_name.begin() + 1, 40, 'x');  // a name of 42 characters
  const struct row {
    const char* what;
    bytes file;
  } rows[] = {
      {"no header at all", pattern(600, 7)},
      {"a header without its end mark", bytes{0x02, 'A', 0, 0, 0, 0, 0, 'x', 'y'}},
      {"an empty name", file_with_header("", pattern(50, 9))},
      {"a name too long", long_name},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(ask(packet(cat({{0x16}, le32_bytes(uint32_t(r.file.size()))}))), bytes({0x01, 0x01}));
    for (size_t at = 0; at < r.file.size(); at += 249) {
      const size_t n = std::min<size_t>(249, r.file.size() - at);
      EXPECT_EQ(ask(packet(cat({{0x17, uint8_t(n)}, bytes(r.file.begin() + long(at), r.file.begin() + long(at + n))}))),
                bytes({0x01, 0x01}));
    }
    EXPECT_EQ(fs_header.file_count, files_before);
    EXPECT_EQ(fs_header.free_blocks, free_before);
    char name[fs_name_size];
    for (int i = 0; i < fs_header.file_count; ++i) EXPECT_GT(fs_field(i, 0, name), 1) << i;
  }
}

}  // namespace
