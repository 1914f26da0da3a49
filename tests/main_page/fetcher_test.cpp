// The content fetcher: the connection test, list files, the files of a
// transfer, product-program updates, the messages of its failures, and the
// watch that ends a transfer when the controller falls silent.
#include "main_fixture.h"
#include "support/look.h"
#include "storage/storage.h"

namespace main_test {
namespace {

// Any pixel of the button's rectangle that is not white: drawn, not whited out.
bool drawn_at(const button_rec& b) {
  for (int y = b.y; y < b.y + b.height; ++y)
    for (int x = b.x; x < b.x + b.width; ++x)
      if (gfx_rgb_at(x, y) != 0xFFFFFF) return true;
  return false;
}

class fetcher_test : public main_page_test {
 protected:
  // Selects `names` from a server light-effect list.
  void select_from_server(const std::vector<std::string>& names) {
    open_server_list(main_server_lights, "TW Light Effects List", names);
    for (size_t r = 0; r < names.size(); ++r) click_row(int(r));
    ASSERT_EQ(selection_count, names.size());
  }
  // A product program selected and an update list on the server.
  void update_on_server(const std::vector<std::string>& texts,
                        const std::string& product = "PX-5 Rev 2.01") {
    open_server_list(main_server_programs, "TW Product Programs List", {product});
    click_row(0);
    serve("TW PX-5 Update List", names_data(texts), "Update List");
  }
  // Seconds of the transfer watch: 101 ticks from one restart to the next.
  void silent_second() { h->tick(101); }
  void busy_second() {
    h->tick(50);
    packet_count = uint16_t(packet_count + 3);
    h->tick(51);
  }
};

TEST_F(fetcher_test, the_connection_test_runs_once_soon_after_start) {
  ASSERT_TRUE(settle());
  EXPECT_EQ(server.downloads, std::vector<std::string>{"Internet Connection Test"});
  EXPECT_EQ(h->page(), uint32_t(page_main));
  // Leaving and re-entering the page does not start it again.
  current_page = page_setup;
  h->tick();
  current_page = page_main;
  h->tick(5);
  EXPECT_EQ(server.downloads.size(), 1u);
  EXPECT_EQ(fetch_state, fetch_state_idle);
}

TEST_F(fetcher_test, a_failed_connection_test_says_so_and_clears_the_selection) {
  h.reset();
  server = scripted_server{};
  harness::options options;
  options.connection_test = true;
  h = std::make_unique<harness>(options);
  fetcher_link = fetcher_link_ops{scripted_info, scripted_download};
  selection[0].active = 1;
  selection_count = 1;
  h->tick(3);
  EXPECT_EQ(h->page(), uint32_t(page_information));
  EXPECT_STREQ(info_message, "Error - Could Not Connect to TW Server.");
  EXPECT_EQ(info_return_page, uint32_t(page_main));
  EXPECT_EQ(selection_count, 0);
  EXPECT_EQ(fetch_state, fetch_state_idle);
}

TEST_F(fetcher_test, failures_show_their_message_and_return_to_the_main_page) {
  ASSERT_TRUE(settle());
  // A list file the server does not have.
  click_button(main_server_projects);
  ASSERT_TRUE(tick_until([&] { return h->page() == page_information; }));
  EXPECT_STREQ(info_message, "Error - Could Not Read File from TW Server: TW Projects List");
  EXPECT_EQ(info_return_page, uint32_t(page_main));
  EXPECT_EQ(fetch_state, fetch_state_idle);
  EXPECT_EQ(fetch_requests, 0);

  // A long category name is cut to 33 characters in the message.
  current_page = page_main;
  h->tick();
  const std::string category(31, 'K');
  open_server_list(main_server_sounds, "TW Sounds Categories List", {category});
  click_row(0);
  ASSERT_TRUE(tick_until([&] { return h->page() == page_information; }));
  EXPECT_EQ(std::string(info_message),
            "Error - Could Not Read File from TW Server: TW " + std::string(30, 'K'));
}

TEST_F(fetcher_test, a_server_transfer_asks_for_every_file_then_downloads_them_in_turn) {
  ASSERT_TRUE(settle());
  select_from_server({"Glow", "Flash", "Strobe"});
  serve("Glow", std::vector<uint8_t>(10, 1)).revision = "1.01";
  serve("Flash", std::vector<uint8_t>(20, 2)).revision = "2.02";
  serve("Strobe", std::vector<uint8_t>(30, 3)).steps = 5;
  server.info_asked.clear();
  server.downloads.clear();
  controller_starts_transfer();
  talking = true;
  // Until all information is in, the transfer's summary is not ready.
  ASSERT_TRUE(tick_until([] { return fetch_state == fetch_state_downloads; }));
  EXPECT_EQ(server.info_asked, (std::vector<std::string>{"Glow", "Flash", "Strobe"}));
  EXPECT_EQ(list_ready, 1);
  EXPECT_EQ(transfer_count, 3);
  EXPECT_EQ(transfer_total, 110u + 120 + 130);
  EXPECT_EQ(transfer_list[0].length, 110u);
  EXPECT_STREQ(transfer_list[1].revision, "2.02");
  EXPECT_EQ(files_ready, 0);

  // files_ready grows by one per stored file; progress shows on the entry.
  std::vector<uint16_t> ready_seen;
  std::vector<int> progress_of_third;
  ASSERT_TRUE(tick_until([&] {
    if (ready_seen.empty() || ready_seen.back() != files_ready) ready_seen.push_back(files_ready);
    if (files_ready == 2) progress_of_third.push_back(selection[2].progress);
    return fetch_state == fetch_state_transfer_end;
  }));
  EXPECT_EQ(ready_seen, (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(server.downloads, (std::vector<std::string>{"Glow", "Flash", "Strobe"}));
  ASSERT_GE(progress_of_third.size(), 4u);
  EXPECT_EQ(progress_of_third[1], 20);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(selection[i].progress, 100);
    EXPECT_GE(fs_find(selection[i].name), 0) << selection[i].name;
  }
  h->tick();
  ASSERT_TRUE(h->find_text("100%"));
  // In the column of the remove buttons, which a transfer hides.
  EXPECT_GE(h->find_text("100%")->x, 736);
  EXPECT_LE(h->find_text("100%")->x + gfx_text_width(0, "100%"), 784);
  // The fetcher holds until the watch has ended the transfer.
  tick_until([] { return false; }, 150);
  EXPECT_EQ(fetch_state, fetch_state_transfer_end);
  EXPECT_EQ(transfer_active, 1);
  talking = false;
  EXPECT_TRUE(tick_until([] { return transfer_active == 0; }, 203));
  h->tick();
  EXPECT_EQ(fetch_state, fetch_state_idle);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Glow", "Flash", "Strobe"}));
}

TEST_F(fetcher_test, a_failed_file_information_keeps_the_selection) {
  ASSERT_TRUE(settle());
  select_from_server({"Glow", "Missing"});
  serve("Glow", {1});
  controller_starts_transfer();
  ASSERT_TRUE(tick_until([&] { return h->page() == page_information; }));
  EXPECT_STREQ(info_message, "Error - Could Not Read File from TW Server: Missing");
  EXPECT_EQ(selection_count, 2);
  EXPECT_EQ(fetch_state, fetch_state_idle);
  EXPECT_EQ(list_ready, 0);
}

TEST_F(fetcher_test, a_failed_download_clears_the_selection) {
  ASSERT_TRUE(settle());
  select_from_server({"Glow", "Flash"});
  serve("Glow", {1});
  serve("Flash", {2}).fail_download = true;
  controller_starts_transfer();
  ASSERT_TRUE(tick_until([&] { return h->page() == page_information; }));
  EXPECT_STREQ(info_message, "Error - Could Not Read File from TW Server: Flash");
  EXPECT_EQ(selection_count, 0);
  EXPECT_EQ(files_ready, 1);
  EXPECT_EQ(fetch_state, fetch_state_idle);
}

// ---- product-program updates -------------------------------------------

TEST_F(fetcher_test, an_update_of_ten_files_shows_files_seven_to_nine_on_entry_seven) {
  ASSERT_TRUE(settle());
  std::vector<std::string> texts{"2", "1.00", "Old", "End Of File Names", "2.01"};
  const std::vector<std::string> files = numbered("Part ", 10);
  texts.insert(texts.end(), files.begin(), files.end());
  texts.push_back("End Of File Names");
  update_on_server(texts);
  for (const std::string& f : files) serve(f, std::vector<uint8_t>(5, 7)).steps = 4;
  server.downloads.clear();
  controller_starts_transfer("2.01");
  talking = true;
  ASSERT_TRUE(tick_until([] { return fetch_state == fetch_state_file_info; }));
  EXPECT_EQ(server.downloads, std::vector<std::string>{"TW PX-5 Update List"});
  EXPECT_EQ(selection_count, 10);
  EXPECT_STREQ(selection[0].name, "PX-5 Rev 2.01");
  for (int n = 1; n < 8; ++n) EXPECT_EQ(selection[n].name, "File " + std::to_string(n));
  for (int n = 0; n < 10; ++n) EXPECT_STREQ(transfer_list[n].name, files[n].c_str());
  EXPECT_EQ(transfer_list[10].name[0], 0);

  std::vector<int> entry7;
  std::vector<uint16_t> ready_seen;
  ASSERT_TRUE(tick_until(
      [&] {
        if (entry7.empty() || entry7.back() != selection[7].progress)
          entry7.push_back(selection[7].progress);
        if (ready_seen.empty() || ready_seen.back() != files_ready) ready_seen.push_back(files_ready);
        return fetch_state == fetch_state_transfer_end;
      },
      400));
  EXPECT_EQ(server.info_asked, files);
  EXPECT_EQ(std::vector<std::string>(server.downloads.begin() + 1, server.downloads.end()), files);
  EXPECT_EQ(ready_seen, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Entry 7 counts up for file 7, then again for files 8 and 9.
  EXPECT_EQ(entry7, (std::vector<int>{0, 25, 50, 75, 100, 25, 50, 75, 100, 25, 50, 75, 100}));
  EXPECT_EQ(transfer_count, 10);
}

TEST_F(fetcher_test, update_lists_choose_the_block_of_the_controller_revision) {
  ASSERT_TRUE(settle());
  const std::vector<std::string> forty = numbered("N", 40);
  std::vector<std::string> many_blocks{"3", "1.00", "A", "End Of File Names",
                                       "2.01", "B", "C", "End Of File Names", "3.00"};
  many_blocks.insert(many_blocks.end(), forty.begin(), forty.end());
  many_blocks.push_back("End Of File Names");
  struct {
    const char* what;
    std::vector<std::string> texts;
    const char* revision;
    std::vector<std::string> taken;  // empty: no block applies
  } cases[] = {
      {"one block, any revision", {"1", "9.99", "Only", "End Of File Names"}, "2.01", {"Only"}},
      {"one block, no revision at all", {"1", "9.99", "Only", "End Of File Names"}, "", {"Only"}},
      {"the second of three", many_blocks, "2.01", {"B", "C"}},
      {"forty names give 32", many_blocks, "3.00", numbered("N", 32)},
      {"no block fits", many_blocks, "4.00", {}},
      {"a count of blocks that is not there", {"5", "1.00", "A", "End Of File Names"}, "2.01", {}},
      // The cut name at the end has no terminator and is read only so far.
      {"the file ends inside a name", {"2", "1.00", "A", "End Of File Names", "2.01", "Z"},
       "2.01", {"Z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Back on the Main page as a user comes back from a message.
    h->tick();
    current_page = page_main;
    h->tick(2);
    clear_selection();
    update_on_server(c.texts);
    if (std::string(c.what) == "the file ends inside a name") {
      // No terminator after the last name, and another file behind it.
      std::vector<uint8_t> cut = names_data(c.texts);
      cut.pop_back();
      serve_stored("TW PX-5 Update List", cut, "Update List");
    }
    server.info_asked.clear();
    ASSERT_EQ(selection_count, 1);
    controller_starts_transfer(c.revision);
    ASSERT_TRUE(tick_until([] { return fetch_state != fetch_state_idle; }));
    ASSERT_TRUE(tick_until([] { return fetch_state != fetch_state_update_list; }));
    if (c.taken.empty()) {
      EXPECT_EQ(h->page(), uint32_t(page_information));
      EXPECT_STREQ(info_message, "Error - Update from Revision not found.");
      EXPECT_TRUE(server.info_asked.empty());
      EXPECT_EQ(selection_count, 0);
      continue;
    }
    EXPECT_EQ(fetch_state, fetch_state_file_info);
    EXPECT_EQ(selection_count, c.taken.size());
    for (size_t n = 0; n < c.taken.size(); ++n) EXPECT_STREQ(transfer_list[n].name, c.taken[n].c_str());
    EXPECT_EQ(server.info_asked, std::vector<std::string>{c.taken[0]});
    fetcher_idle();
    transfer_active = 0;
  }
}

TEST_F(fetcher_test, the_update_list_is_named_after_the_product) {
  ASSERT_TRUE(settle());
  struct {
    const char* product;
    const char* update_list;
  } cases[] = {
      {"PX-5 Rev 2.01", "TW PX-5 Update List"},
      {"QC-200 Rev2.10", "TW QC-200 Update List"},
      {"Shunter Board", "TW "},      // no "Rev" in it
      {"Rev 3 Board", "TW "},        // begins with it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    h->tick();
    current_page = page_main;
    h->tick(2);
    open_server_list(main_server_programs, "TW Product Programs List", {c.product});
    click_row(0);
    server.downloads.clear();
    controller_starts_transfer();
    EXPECT_STREQ(transfer_list[0].name, c.update_list);
    // Nothing of that name on the server: the message names it.
    ASSERT_TRUE(tick_until([&] { return h->page() == page_information; }));
    EXPECT_EQ(server.downloads, std::vector<std::string>{c.update_list});
    EXPECT_EQ(std::string(info_message),
              std::string("Error - Could Not Read File from TW Server: ") + c.update_list);
  }
}

TEST_F(fetcher_test, a_controller_revision_with_a_letter_finds_its_block) {
  ASSERT_TRUE(settle());
  update_on_server({"2", "2.00", "Old", "End Of File Names", "2.01", "New", "End Of File Names"});
  controller_starts_transfer("2.01b");
  ASSERT_TRUE(tick_until([] { return fetch_state == fetch_state_file_info; }));
  EXPECT_STREQ(transfer_list[0].name, "New");
  EXPECT_EQ(selection_count, 1);
}

TEST_F(fetcher_test, an_update_list_missing_after_its_download) {
  ASSERT_TRUE(settle());
  update_on_server({"1", "1.00", "A", "End Of File Names"});
  server.files["TW PX-5 Update List"].steps = 1000;  // never stored
  controller_starts_transfer("1.00");
  ASSERT_TRUE(tick_until([] { return fetch_state == fetch_state_update_list; }));
  // The server says done, but nothing arrives in the store.
  fetcher_link.download = [](int start, const char* name) -> uint16_t {
    return start ? scripted_download(start, name) : uint16_t(100);
  };
  h->tick();
  EXPECT_EQ(h->page(), uint32_t(page_information));
  EXPECT_STREQ(info_message, "File not on Assistant: TW PX-5 Update List");
  EXPECT_EQ(selection_count, 0);
  EXPECT_EQ(fetch_state, fetch_state_idle);
}

// ---- the transfer watch --------------------------------------------------

TEST_F(fetcher_test, a_transfer_hides_exit_setup_and_the_list_and_ignores_clicks) {
  ASSERT_TRUE(settle());
  for (const char* n : {"A", "B"}) {
    const uint8_t d[1] = {1};
    fs_write_file(n, "", "Picture", "1.00", d, 1);
  }
  click_button(main_store_pictures);
  click_row(0);
  ASSERT_TRUE(drawn_at(*main_buttons[main_exit_button]));
  ASSERT_TRUE(drawn_at(selection[0].button));
  controller_starts_transfer();
  h->tick();
  EXPECT_FALSE(drawn_at(*main_buttons[main_exit_button]));
  // Setup may stand on the title bar: the bar shows where it was.
  EXPECT_FALSE(look::shows(*main_buttons[main_setup_button]));
  EXPECT_FALSE(drawn_at(selection[0].button));
  EXPECT_FALSE(drawn_at(main_list_rows[0].button)) << "the list is hidden";
  EXPECT_TRUE(drawn_at(*main_buttons[main_transfer_picture]));
  // Every click is ignored while the transfer runs.
  click_row(1);
  click_button(main_setup_button);
  click_button(main_exit_button);
  click_remove(0);
  EXPECT_EQ(selection_count, 1);
  EXPECT_EQ(h->page(), uint32_t(page_main));
  EXPECT_FALSE(app_ended());
  // The transfer ends; the list, Exit and Setup come back and work again.
  ASSERT_TRUE(tick_until([] { return transfer_active == 0; }, 2 * 101 + 1));
  EXPECT_TRUE(drawn_at(*main_buttons[main_exit_button]));
  EXPECT_TRUE(drawn_at(*main_buttons[main_setup_button]));
  EXPECT_TRUE(drawn_at(selection[0].button));
  EXPECT_TRUE(drawn_at(main_list_rows[0].button));
  click_row(1);
  EXPECT_EQ(selection_count, 2);
  click_button(main_setup_button);
  EXPECT_EQ(h->page(), uint32_t(page_setup));
}

TEST_F(fetcher_test, silent_seconds_end_a_transfer) {
  ASSERT_TRUE(settle());
  enum second { silent, busy };
  struct {
    const char* what;
    uint32_t outstanding;
    std::vector<second> seconds;
    int ends_after;  // seconds until the end; 0: still running after them all
  } cases[] = {
      {"nothing outstanding: one silent second", 0, {silent}, 1},
      {"bytes outstanding: one silent second is tolerated", 900, {silent}, 0},
      {"bytes outstanding: the second silent second ends it", 900, {silent, silent}, 2},
      {"not necessarily the next one", 900, {silent, busy, busy, silent}, 4},
      {"a talking controller keeps it running", 900, {busy, busy, busy, busy}, 0},
      {"talk, then silence with nothing outstanding", 0, {busy, busy, silent}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    controller_starts_transfer();
    bytes_outstanding = c.outstanding;
    h->tick();
    ASSERT_EQ(transfer_was_active, 1);
    // The start packet itself makes the first second a busy one.
    h->tick(101);
    ASSERT_EQ(transfer_active, 1);
    int ended = 0;
    for (size_t s = 0; s < c.seconds.size() && !ended; ++s) {
      if (c.seconds[s] == silent)
        silent_second();
      else
        busy_second();
      if (transfer_active == 0) ended = int(s) + 1;
    }
    EXPECT_EQ(ended, c.ends_after);
    // Whatever happened, the transfer ends when the controller stays silent.
    for (int s = 0; s < 2 && transfer_active; ++s) silent_second();
    EXPECT_EQ(transfer_active, 0);
    h->tick();
  }
}

TEST_F(fetcher_test, the_watch_waits_a_whole_second) {
  ASSERT_TRUE(settle());
  controller_starts_transfer();
  h->tick();
  // The first second holds the start packet; the second one is silent.
  h->tick(101);
  EXPECT_EQ(transfer_active, 1);
  h->tick(100);
  EXPECT_EQ(transfer_active, 1) << "ended before the second was over";
  h->tick();
  EXPECT_EQ(transfer_active, 0);
}

}  // namespace
}  // namespace main_test
