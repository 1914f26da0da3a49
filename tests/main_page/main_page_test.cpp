// The Main page: what it draws, the lists from the store and from server list
// files, the selection rules, the indicators and the buttons that leave it.
#include <cstring>

#include "main_fixture.h"
#include "pages/sound_manager.h"
#include "storage/storage.h"

namespace main_test {
namespace {

void store_file(const std::string& name, const std::string& category) {
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(fs_write_file(name.c_str(), "", category.c_str(), "1.00", data, sizeof data), fs_ok);
}

// Whether the text part of selection line i holds dark (text) pixels.
bool entry_line_has_ink(int i) {
  for (int y = 214 + 21 * i; y < 235 + 21 * i; ++y)
    for (int x = 520; x < 730; ++x)
      if ((gfx_rgb_at(x, y) & 0xC0C0C0) == 0) return true;
  return false;
}

// The Main page's figure: the free part of the store's 32768 blocks in whole
// percent, the fraction cut off.
std::string free_storage_shown(uint32_t free_blocks) {
  return "Free Storage = " + std::to_string(free_blocks * 100 / 32768) + "%";
}

// The Free Storage text the page drew last; empty when none.
std::string free_storage_drawn(harness& h) {
  std::string last;
  for (const gfx_text_record& t : h.texts())
    if (t.text.rfind("Free Storage = ", 0) == 0) last = t.text;
  return last;
}

// Leaves the page and comes back, as the managers send the user back: the
// page is drawn afresh.
void redraw_main_page(harness& h) {
  h.clear_texts();
  current_page = page_setup;
  h.tick();
  current_page = page_main;
  h.tick();
}

TEST_F(main_page_test, the_page_shows_title_revision_free_storage_and_an_empty_list) {
  EXPECT_TRUE(h->find_text("Quorvan Assistant"));
  EXPECT_TRUE(h->find_text("Revision 4.01"));
  EXPECT_EQ(free_storage_drawn(*h), free_storage_shown(fs_header.free_blocks));
  EXPECT_EQ(list_kind, list_nothing);
  EXPECT_EQ(list_source, 0);
  EXPECT_TRUE(shown_rows().empty());
  // The figure at the edges of whole percents: 1342177 free bytes make one
  // percent, and what is short of the next percent is cut off.
  const struct {
    uint16_t free_blocks;
    const char* shown;
  } figures[] = {
      {32764, "Free Storage = 99%"}, {32768, "Free Storage = 100%"}, {16384, "Free Storage = 50%"},
      {3277, "Free Storage = 10%"},  {3276, "Free Storage = 9%"},    {328, "Free Storage = 1%"},
      {327, "Free Storage = 0%"},    {0, "Free Storage = 0%"},
  };
  const uint16_t real_free = fs_header.free_blocks;
  for (const auto& f : figures) {
    fs_header.free_blocks = f.free_blocks;
    redraw_main_page(*h);
    EXPECT_EQ(free_storage_drawn(*h), f.shown) << f.free_blocks << " blocks free";
  }
  fs_header.free_blocks = real_free;
  // Filling the store lowers the figure the page shows the next time.
  std::vector<uint8_t> big(40u << 20, 0x55);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "Big " + std::to_string(i);
    ASSERT_EQ(fs_write_file(name.c_str(), "", "Picture", "1.00", big.data(), uint32_t(big.size())),
              fs_ok);
  }
  redraw_main_page(*h);
  // Three files of 10241 blocks each (40 MiB and a header) less.
  EXPECT_EQ(free_storage_drawn(*h), free_storage_shown(real_free - 3 * 10241u));
  EXPECT_LT(real_free - 3 * 10241u, 3277u) << "below ten percent";
}

TEST_F(main_page_test, indicators_follow_the_links) {
  struct {
    int32_t link;
    uint16_t picture;
  } cases[] = {{1, 17}, {0, 19}, {1, 17}, {2, 19}, {-1, 19}, {1, 17}};
  for (const auto& c : cases) {
    bytes_outstanding = 500;
    link_status_shown = c.link;
    h->tick();
    EXPECT_EQ(main_buttons[main_link_indicator]->picture, c.picture) << "count " << c.link;
    // Any other value than one connected controller drops what was owed.
    EXPECT_EQ(bytes_outstanding, c.link == 1 ? 500u : 0u) << "count " << c.link;
  }
  // A value that does not change is not drawn again.
  bytes_outstanding = 500;
  link_status_shown = 2;
  h->tick();
  h->tick();
  bytes_outstanding = 700;
  h->tick();
  EXPECT_EQ(bytes_outstanding, 700u);

  EXPECT_EQ(main_buttons[main_server_indicator]->picture, 21);
  server_reachable = 1;
  h->tick();
  EXPECT_EQ(main_buttons[main_server_indicator]->picture, 20);
  server_reachable = 0;
  h->tick();
  EXPECT_EQ(main_buttons[main_server_indicator]->picture, 21);
}

TEST_F(main_page_test, store_lists_hold_the_files_of_their_category_in_store_order) {
  store_file("Sunset", "Picture");
  store_file("Whistle", "Sound");
  store_file("Harbour", "Picture");
  store_file("Flicker", "Light Effect");
  store_file("Pictures", "Picturesque");  // a longer category is another one
  store_file("Bell", "Sound");
  store_file("Crane", "Acc. Project");
  store_file("Turntable", "Acc. Project");
  struct {
    int button;
    uint8_t kind;
    std::vector<std::string> names;
  } cases[] = {
      {main_store_pictures, list_store_pictures, {"Sunset", "Harbour"}},
      {main_store_sounds, list_store_sounds, {"Whistle", "Bell"}},
      {main_store_lights, list_store_lights, {"Flicker"}},
      {main_store_projects, list_store_projects, {"Crane", "Turntable"}},
  };
  for (const auto& c : cases) {
    click_button(c.button);
    EXPECT_EQ(list_kind, c.kind);
    EXPECT_EQ(list_source, 0);
    EXPECT_EQ(select_mode, 1);
    EXPECT_EQ(shown_rows(), c.names) << int(c.kind);
    for (size_t r = 0; r < c.names.size(); ++r) {
      EXPECT_EQ(main_list_rows[r].button.picture, row_picture_select);
      EXPECT_TRUE(h->find_text(c.names[r]));
    }
    EXPECT_EQ(main_buttons[c.button]->picture % 2, 1) << "the current list's button is active";
  }
}

TEST_F(main_page_test, the_store_list_stops_at_a_hundred_names) {
  for (int i = 0; i < 105; ++i) store_file("P" + std::to_string(i), "Picture");
  click_button(main_store_pictures);
  EXPECT_EQ(list_count, 100);
  EXPECT_STREQ(list_names[99], "P99");
}

TEST_F(main_page_test, a_server_list_of_150_names_keeps_100_and_pages_down_to_names_96_to_99) {
  open_server_list(main_server_lights, "TW Light Effects List", numbered("Effect ", 150));
  EXPECT_EQ(server.downloads.back(), "TW Light Effects List");
  EXPECT_EQ(list_kind, list_server_lights);
  EXPECT_EQ(list_count, 100);
  EXPECT_EQ(shown_rows(), numbered("Effect ", 12));
  for (int page = 1; page <= 10; ++page) click_button(main_list_down);
  EXPECT_EQ(list_scroll, 8);
  EXPECT_EQ(shown_rows(), numbered("Effect ", 4, 96));
  EXPECT_FALSE(main_list_rows[4].active);
  click_button(main_list_up);
  EXPECT_EQ(list_scroll, 7);
  EXPECT_EQ(shown_rows(), numbered("Effect ", 12, 84));
  for (int page = 1; page <= 10; ++page) click_button(main_list_up);
  EXPECT_EQ(list_scroll, 0);
}

TEST_F(main_page_test, list_file_bytes_are_read_only_within_the_stored_file) {
  // Two zero bytes in a row make an empty name; the bytes after the last
  // zero byte are no name, and the file that follows in the store is not
  // read although the cut name has no terminator.
  const uint8_t data[] = {'A', 'l', 'p', 'h', 'a', 0, 0, 'C', 0, 'c', 'u', 't'};
  serve_stored("TW Projects List", std::vector<uint8_t>(data, data + sizeof data), "List");
  serve("TW Sounds Categories List", names_data({}), "List");
  click_button(main_server_projects);
  ASSERT_TRUE(settle());
  EXPECT_EQ(list_count, 3);
  EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Alpha", "", "C"}));

  // Names longer than 31 characters are cut; a file with no data lists nothing.
  std::string long_name(40, 'L');
  serve("TW Projects List", names_data({long_name, "short"}), "List").already_stored = false;
  click_button(main_server_projects);
  ASSERT_TRUE(settle());
  EXPECT_EQ(shown_rows(), (std::vector<std::string>{std::string(31, 'L'), "short"}));
  click_button(main_server_sounds);
  ASSERT_TRUE(settle());
  EXPECT_EQ(list_count, 0);
}

TEST_F(main_page_test, a_category_row_opens_its_list_file) {
  open_server_list(main_server_pictures, "TW Pictures Categories List", {"Steam", "Diesel"});
  EXPECT_EQ(select_mode, 0);
  EXPECT_EQ(main_list_rows[0].button.picture, row_picture_open);
  open_server_list(main_server_pictures, "TW Pictures Categories List", {"Steam", "Diesel"});
  serve("TW Diesel", names_data({"Class 66", "Class 37"}), "List");
  click_row(1);
  EXPECT_EQ(list_kind, list_server_pictures);
  EXPECT_STREQ(list_file_name, "TW Diesel");
  ASSERT_TRUE(settle());
  EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Class 66", "Class 37"}));
  EXPECT_EQ(main_list_rows[0].button.picture, row_picture_select);
  EXPECT_EQ(selected(), std::vector<std::string>{});
  click_row(1);
  EXPECT_EQ(selected(), std::vector<std::string>{"Class 37"});

  open_server_list(main_server_sounds, "TW Sounds Categories List", {"Horns"});
  serve("TW Horns", names_data({"Two tone"}), "List");
  click_row(0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(list_kind, list_server_sounds);
  // Switching between server lists keeps the selection.
  click_row(0);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Class 37", "Two tone"}));
}

TEST_F(main_page_test, selecting_the_same_file_twice_keeps_one_entry) {
  store_file("Sunset", "Picture");
  store_file("Harbour", "Picture");
  click_button(main_store_pictures);
  click_row(0);
  click_row(0);
  click_row(1);
  click_row(0);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Sunset", "Harbour"}));
  EXPECT_TRUE(h->find_text("Harbour"));
}

TEST_F(main_page_test, a_product_program_replaces_the_one_chosen_before) {
  open_server_list(main_server_programs, "TW Product Programs List",
                   {"PX-5 Rev 2.01", "PX-7 Rev 1.10"});
  click_row(0);
  click_row(1);
  EXPECT_EQ(selected(), std::vector<std::string>{"PX-7 Rev 1.10"});
  EXPECT_EQ(selection[1].active, 0);
  // Removing the product program empties the selection.
  click_remove(0);
  EXPECT_EQ(selected(), std::vector<std::string>{});
  EXPECT_EQ(selection[0].active, 0);
}

TEST_F(main_page_test, which_list_changes_clear_the_selection) {
  store_file("Sunset", "Picture");
  store_file("Whistle", "Sound");
  // Opens a list by its button (server lists hold one name).
  auto open = [&](int button) {
    switch (button) {
      case main_server_lights: open_server_list(button, "TW Light Effects List", {"Glow"}); break;
      case main_server_projects: open_server_list(button, "TW Projects List", {"Crane"}); break;
      case main_server_programs:
        open_server_list(button, "TW Product Programs List", {"PX-5 Rev 2.01"});
        break;
      default: click_button(button);
    }
  };
  struct {
    int from, to;
    bool cleared;
  } cases[] = {
      {main_store_pictures, main_server_lights, true},     // store -> server
      {main_server_lights, main_server_projects, false},   // server -> server
      {main_server_lights, main_server_programs, true},    // product programs start afresh
      {main_server_programs, main_server_lights, true},    // and leave nothing behind
      {main_server_lights, main_store_pictures, true},     // server -> store
      {main_store_pictures, main_store_sounds, false},     // store -> store
  };
  for (const auto& c : cases) {
    clear_selection();
    draw_selection(1);
    open(c.from);
    click_row(0);
    ASSERT_EQ(selection_count, 1) << c.from;
    ASSERT_TRUE(entry_line_has_ink(0));
    open(c.to);
    EXPECT_EQ(selection_count, c.cleared ? 0 : 1) << c.from << " -> " << c.to;
    EXPECT_EQ(selection[0].active, c.cleared ? 0 : 1) << c.from << " -> " << c.to;
    // The panel no longer shows a name that went.
    EXPECT_EQ(entry_line_has_ink(0), !c.cleared) << c.from << " -> " << c.to;
  }
}

TEST_F(main_page_test, the_ninth_pick_is_refused_and_a_category_stays_closed) {
  for (int i = 0; i < 9; ++i) store_file("P" + std::to_string(i), "Picture");
  click_button(main_store_pictures);
  for (int r = 0; r < 8; ++r) click_row(r);
  EXPECT_EQ(selection_count, 8);
  click_row(8);
  EXPECT_EQ(h->page(), uint32_t(page_information));
  EXPECT_STREQ(info_message, "Maximum Selections Reached. Remove selections to add more.");
  EXPECT_EQ(info_return_page, uint32_t(page_main));
  EXPECT_EQ(selection_count, 8);
  h->tick(2);
  click_on(button_pool[3]);  // the Information page's Exit
  h->tick();
  ASSERT_EQ(h->page(), uint32_t(page_main));
  EXPECT_EQ(selection_count, 8);

  // With eight files picked from a server list, a category is not opened.
  clear_selection();
  open_server_list(main_server_lights, "TW Light Effects List", numbered("L", 8));
  for (int r = 0; r < 8; ++r) click_row(r);
  open_server_list(main_server_pictures, "TW Pictures Categories List", {"Steam"});
  const size_t fetched = server.downloads.size();
  click_row(0);
  EXPECT_EQ(h->page(), uint32_t(page_information));
  EXPECT_EQ(list_kind, list_picture_categories);
  EXPECT_EQ(fetch_requests & fetch_list_file, 0);
  h->tick(5);
  EXPECT_EQ(server.downloads.size(), fetched);
}

TEST_F(main_page_test, removing_an_entry_moves_the_later_ones_up) {
  for (const char* n : {"A", "B", "C", "D"}) store_file(n, "Picture");
  click_button(main_store_pictures);
  for (int r = 0; r < 4; ++r) click_row(r);
  click_remove(1);
  EXPECT_EQ(selected(), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(selection[3].active, 0);
  click_remove(2);
  EXPECT_EQ(selected(), (std::vector<std::string>{"A", "C"}));
  click_remove(0);
  click_remove(0);
  EXPECT_EQ(selected(), std::vector<std::string>{});
  // A remove button of an empty line does nothing.
  click_remove(0);
  EXPECT_EQ(selection_count, 0);
}

TEST_F(main_page_test, manage_opens_the_manager_of_the_store_list_shown) {
  struct {
    int list_button;
    uint32_t page;
  } cases[] = {{main_store_pictures, page_pictures},
               {main_store_sounds, page_sounds},
               {main_store_lights, page_light_effects},
               {main_store_projects, page_project_manager}};
  for (const auto& c : cases) {
    if (h->page() != page_main) {
      current_page = page_main;
      h->tick();
    }
    click_button(c.list_button);
    sound_mode = 2;
    fetch_requests = fetch_list_file | fetch_update_list | fetch_transfer_files | fetch_spare;
    fetch_state = fetch_state_list_shown;
    click_button(main_manage_button);
    EXPECT_EQ(current_page, c.page);
    EXPECT_EQ(fetch_state, fetch_state_idle);
    EXPECT_EQ(fetch_requests, fetch_update_list);
    EXPECT_EQ(sound_mode, c.page == page_sounds ? 0 : 2);
    fetch_requests = 0;
  }
  // Server lists have no manager.
  current_page = page_main;
  h->tick();
  open_server_list(main_server_lights, "TW Light Effects List", {"X"});
  click_button(main_manage_button);
  h->tick();
  EXPECT_EQ(h->page(), uint32_t(page_main));
}

TEST_F(main_page_test, setup_and_exit) {
  click_button(main_setup_button);
  EXPECT_EQ(h->page(), uint32_t(page_setup));
  current_page = page_main;
  h->tick(2);
  // Coming back shows the store list read anew and keeps the selection
  // (of files still in the store).
  store_file("Sunset", "Picture");
  click_button(main_store_pictures);
  click_row(0);
  click_button(main_setup_button);
  current_page = page_main;
  h->tick(2);
  EXPECT_EQ(list_kind, list_store_pictures);
  EXPECT_EQ(shown_rows().at(0), "Sunset");
  EXPECT_EQ(selected(), std::vector<std::string>{"Sunset"});
  EXPECT_TRUE(h->find_text("Sunset"));
  // A server list is emptied (it is fetched again when asked for).
  open_server_list(main_server_lights, "TW Light Effects List", {"Beacon"});
  click_button(main_setup_button);
  current_page = page_main;
  h->tick(2);
  EXPECT_EQ(list_kind, list_nothing);
  EXPECT_TRUE(shown_rows().empty());
  // A right press acts like a left one; a release alone does nothing, over
  // Setup or over Exit.
  for (int b : {main_setup_button, main_exit_button}) {
    const button_rec& r = *main_buttons[b];
    h->move(r.x + r.width / 2, r.y + r.height / 2);
    h->tick();
    h->release();
    h->tick(2);
    EXPECT_EQ(h->page(), uint32_t(page_main)) << b;
    EXPECT_FALSE(app_ended()) << b;
  }
  click_button(main_exit_button);
  EXPECT_TRUE(app_ended());
}

}  // namespace
}  // namespace main_test
