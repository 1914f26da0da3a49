// Setup's Exit on a store without room: the record the store holds stays,
// and the user is told that the choice was not saved.
#include <vector>

#include "page_fixture.h"
#include "storage/fs.h"

namespace {

enum { b_exit = 1, b_switch = 2 };

std::vector<uint8_t> setup_data() {
  const int16_t i = fs_find("Setup400");
  if (i < 0) return {};
  std::vector<uint8_t> v(fs_length(i) - fs_data_offset(i));
  fs_read(i, fs_data_offset(i), v.data(), uint32_t(v.size()));
  return v;
}

using setup_save_test = page_test;

TEST_F(setup_save_test, ExitOnAFullStoreKeepsTheOldRecordAndSaysSo) {
  struct row {
    const char* what;
    bool old_record;        // a "Setup400" is stored before
    uint16_t free_blocks;   // what the store has left
    bool saved;
  } rows[] = {
      {"room", false, 100, true},
      {"no room, none stored", false, 0, false},
      {"no room but the old one's block", true, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    h.reset();  // one assistant at a time: the old one's end comes first
    h = std::make_unique<harness>();
    h->tick(2);
    if (r.old_record) {
      const uint8_t alphabetical[2] = {0, 0};
      ASSERT_EQ(fs_write_file("Setup400", "", "Setup", "2.00", alphabetical, 2), fs_ok);
    }
    fs_header.free_blocks = r.free_blocks;  // the rest of the store is taken
    enter(page_setup);
    click_on(button_pool[b_switch]);  // QWERTY
    click_on(button_pool[b_exit]);
    h->tick(2);
    if (r.saved) {
      EXPECT_EQ(h->page(), page_main);
      EXPECT_EQ(setup_data(), std::vector<uint8_t>({1, 0}));
    } else {
      EXPECT_EQ(h->page(), page_information);
      EXPECT_STREQ(info_message, setup_not_saved_text);
      EXPECT_EQ(info_return_page, page_main);
      EXPECT_EQ(setup_data(), r.old_record ? std::vector<uint8_t>({0, 0}) : std::vector<uint8_t>{});
    }
  }
}

// A page's save that does not fit must not take the stored file with it.
TEST_F(setup_save_test, RewriteThatDoesNotFitLeavesTheStoredFile) {
  std::vector<uint8_t> small(100, 7), big(5 * 4096, 9);
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", small.data(), 100), fs_ok);
  fs_header.free_blocks = 2;  // the old block and two more: not the six needed
  EXPECT_EQ(fs_write_file("Memo", "", "Text", "1.00", big.data(), uint32_t(big.size())), fs_no_room);
  const int16_t i = fs_find("Memo");
  ASSERT_GE(i, 0);
  EXPECT_EQ(fs_length(i), fs_data_offset(i) + 100u);
}

}  // namespace
