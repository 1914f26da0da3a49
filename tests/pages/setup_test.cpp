// The Setup page and the setup record it keeps in the store.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/settings.h"
#include "page_fixture.h"
#include "storage/fs.h"
#include "support/build_paths.h"

namespace {

enum { b_exit = 1, b_switch, b_driver };

class setup_test : public page_test {
 protected:
  std::vector<uint8_t> stored_setup() {
    const int16_t index = fs_find("Setup400");
    if (index < 0) return {};
    std::vector<uint8_t> bytes(fs_length(index));
    fs_read(index, 0, bytes.data(), uint32_t(bytes.size()));
    return bytes;
  }
  // The record's two bytes after the store header.
  std::vector<uint8_t> stored_setup_data() {
    const std::vector<uint8_t> bytes = stored_setup();
    const int16_t index = fs_find("Setup400");
    if (index < 0) return {};
    return std::vector<uint8_t>(bytes.begin() + fs_data_offset(index), bytes.end());
  }
  void open_keyboard() {
    kb_min_length = 1;
    kb_max_length = 31;
    kb_return_page = page_main;
    enter(page_keyboard);
  }
};

TEST_F(setup_test, a_fresh_store_has_alphabetical_keys_and_the_driver_off) {
  EXPECT_TRUE(stored_setup().empty());
  EXPECT_EQ(setup_record.keyboard_qwerty, 0);
  EXPECT_EQ(setup_record.older_usb_drivers, 0);
  enter(page_setup);
  for (const char* t : {"Setup", "Keyboard Layout", "Use Older PX-5 USB Drivers",
                        "(Not Reqd. for PX-5b and Newer)"})
    EXPECT_TRUE(drawn(t)) << t;
  EXPECT_EQ(button_pool[b_switch].picture, 2);
  EXPECT_EQ(button_pool[b_driver].picture, 0);
  open_keyboard();
  EXPECT_STREQ(kb_legends, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.");
}

TEST_F(setup_test, qwerty_saved_on_exit_survives_a_restart) {
  enter(page_setup);
  click_on(button_pool[b_switch]);
  EXPECT_EQ(button_pool[b_switch].picture, 3);
  EXPECT_EQ(setup_record.keyboard_qwerty, 1);
  EXPECT_TRUE(stored_setup().empty());  // nothing stored before Exit

  click_on(button_pool[b_exit]);
  EXPECT_EQ(h->page(), page_main);
  const uint8_t expected[] = {0x02, 'S', 'e', 't', 'u', 'p', '4', '0', '0', 0, 0, 'S', 'e',
                              't',  'u', 'p', 0,   '2', '.', '0', '0', 0,   0, 0x03, 1, 0};
  EXPECT_EQ(stored_setup(), std::vector<uint8_t>(expected, expected + sizeof expected));

  open_keyboard();
  EXPECT_STREQ(kb_legends, "QWERTYUIOPASDFGHJKL:ZXCVBNM");
  h->click(kb_grid_left + 5, kb_grid_top + 5);
  EXPECT_STREQ(kb_legends, "qwertyuiopasdfghjkl;zxcvbnm");
  EXPECT_STREQ(kb_text, "Q");

  h->restart();
  h->tick(2);
  EXPECT_EQ(setup_record.keyboard_qwerty, 1);
  open_keyboard();
  EXPECT_STREQ(kb_legends, "QWERTYUIOPASDFGHJKL:ZXCVBNM");
}

TEST_F(setup_test, leaving_without_exit_keeps_the_change_for_the_run_only) {
  enter(page_setup);
  click_on(button_pool[b_switch]);
  current_page = page_main;
  h->tick();
  open_keyboard();
  EXPECT_STREQ(kb_legends, kb_set_qwerty_capitals);
  h->restart();
  EXPECT_EQ(setup_record.keyboard_qwerty, 0);
  EXPECT_TRUE(stored_setup().empty());
}

TEST_F(setup_test, the_driver_option_asks_for_the_bridge_each_time_it_is_switched_on) {
  enter(page_setup);
  ftdi_usb.message_shown = 1;
  click_on(button_pool[b_driver]);
  EXPECT_EQ(setup_record.older_usb_drivers, 1);
  EXPECT_EQ(button_pool[b_driver].picture, 1);
  EXPECT_EQ(ftdi_usb.message_shown, 0u);
  // The bridge loads nothing yet, so no status is shown.
  h->tick(3);
  EXPECT_FALSE(drawn("Serial USB Driver Loaded"));

  click_on(button_pool[b_driver]);
  EXPECT_EQ(setup_record.older_usb_drivers, 0);
  EXPECT_EQ(button_pool[b_driver].picture, 0);

  click_on(button_pool[b_exit]);
  const std::vector<uint8_t> bytes = stored_setup();
  ASSERT_EQ(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 0);
  EXPECT_EQ(bytes[25], 0);
}

// The bridge's driver is loaded for real, from its test double: by the
// option switched on while the page shows, and at start-up by a stored
// setup that asks for it. The page reports it on its next tick, and on the
// first tick of every later visit.
TEST_F(setup_test, a_loaded_bridge_is_reported_on_the_page) {
  if (*qa_tool_fake_d2xx == 0) GTEST_SKIP() << "this build has no test double of the bridge's driver";
  std::snprintf(settings.d2xx_path, sizeof settings.d2xx_path, "%s", qa_tool_fake_d2xx);
  enter(page_setup);
  h->tick();
  EXPECT_FALSE(drawn("Serial USB Driver Loaded"));
  h->clear_texts();
  click_on(button_pool[b_driver]);
  ASSERT_EQ(ftdi_usb.loaded, 1u) << "the test double did not load";
  h->tick();
  EXPECT_TRUE(drawn("Serial USB Driver Loaded"));
  // Said once: later ticks do not draw it again.
  h->clear_texts();
  h->tick(3);
  EXPECT_FALSE(drawn("Serial USB Driver Loaded"));

  // Entering the page with the bridge loaded shows it on the first tick.
  click_on(button_pool[b_exit]);
  ASSERT_EQ(h->page(), page_main);
  h->clear_texts();
  enter(page_setup);
  EXPECT_FALSE(drawn("Serial USB Driver Loaded"));
  h->tick();
  EXPECT_TRUE(drawn("Serial USB Driver Loaded"));

  // The stored option loads the driver at the next start's first tick,
  // before the page is ever shown.
  h->restart();
  ASSERT_EQ(setup_record.older_usb_drivers, 1);
  h->tick(2);
  ASSERT_EQ(ftdi_usb.loaded, 1u);
  h->clear_texts();
  enter(page_setup);
  h->tick();
  EXPECT_TRUE(drawn("Serial USB Driver Loaded"));
}

TEST_F(setup_test, a_stored_record_sets_both_options_at_start) {
  const uint8_t bytes[2] = {1, 1};
  ASSERT_EQ(fs_write_file("Setup400", "", "Setup", "2.00", bytes, 2), 0);
  setup_load();
  EXPECT_EQ(setup_record.keyboard_qwerty, 1);
  EXPECT_EQ(setup_record.older_usb_drivers, 1);
  enter(page_setup);
  EXPECT_EQ(button_pool[b_switch].picture, 3);
  EXPECT_EQ(button_pool[b_driver].picture, 1);
}

// Exit on a store without room: the record the store holds stays, and the
// user is told that the choice was not saved.
TEST_F(setup_test, exit_on_a_full_store_keeps_the_old_record_and_says_so) {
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
      EXPECT_EQ(stored_setup_data(), std::vector<uint8_t>({1, 0}));
    } else {
      EXPECT_EQ(h->page(), page_information);
      EXPECT_STREQ(info_message, setup_not_saved_text);
      EXPECT_EQ(info_return_page, page_main);
      EXPECT_EQ(stored_setup_data(), r.old_record ? std::vector<uint8_t>({0, 0}) : std::vector<uint8_t>{});
    }
  }
}

}  // namespace
