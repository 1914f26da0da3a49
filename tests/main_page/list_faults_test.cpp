// The Main page's lists while the fetcher works: long names, clicks that
// change the list while one is on its way, the lines an update sets, and
// what the page says when the simulator's port is taken.
#include "base/settings.h"
#include "display/gfx.h"
#include "main_fixture.h"
#include "platform/process.h"
#include "platform/udp.h"
#include "support/content_server_process.h"

namespace main_test {
namespace {

class list_faults_test : public main_page_test {
 protected:
  // The stored file's data as names.
  static std::vector<uint8_t> stored_data(const char* name) {
    const int16_t i = fs_find(name);
    if (i < 0) return {};
    std::vector<uint8_t> b(fs_length(i));
    fs_read(i, 0, b.data(), uint32_t(b.size()));
    return std::vector<uint8_t>(b.begin() + fs_data_offset(i), b.end());
  }
  void update_on_server(const std::vector<std::string>& texts) {
    open_server_list(main_server_programs, "TW Product Programs List", {"PX-5 Rev 2.01"});
    click_row(0);
    serve("TW PX-5 Update List", names_data(texts), "Update List");
  }
  std::vector<std::string> active_lines() const {
    std::vector<std::string> v;
    for (const selection_entry& e : selection)
      if (e.active) v.push_back(e.name);
    return v;
  }
};

// A category of 29 to 31 characters: its list is asked for and found under
// "TW " and the first 28, like any other.
TEST_F(list_faults_test, a_long_category_opens_like_any_other) {
  const std::string category = "Narrow Gauge Quarry Locomotive";  // 30 characters
  ASSERT_EQ(category.size(), 30u);
  open_server_list(main_server_pictures, "TW Pictures Categories List", {"Bridges", category});
  serve(("TW " + category).substr(0, 31), names_data({"Quarry Engine"}), "List");
  click_row(1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_EQ(server.downloads.back(), ("TW " + category).substr(0, 31));
  EXPECT_EQ(shown_rows(), std::vector<std::string>{"Quarry Engine"});
}

// A list button clicked while another list arrives: the first list is
// stored whole under its own name, the second is fetched next and shown,
// nothing is reported.
TEST_F(list_faults_test, another_list_clicked_while_one_arrives) {
  serve("TW Projects List", names_data(numbered("Project ", 60)), "List").steps = 40;
  serve("TW Light Effects List", names_data(numbered("Light ", 70)), "List");
  click_button(main_server_projects);
  h->tick(10);
  ASSERT_EQ(fetch_state, fetch_state_list_file);
  click_button(main_server_lights);
  EXPECT_TRUE(shown_rows().empty()) << "no rows of another list under the lit button";
  ASSERT_TRUE(settle());
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_EQ(stored_data("TW Projects List"), names_data(numbered("Project ", 60)));
  EXPECT_EQ(stored_data("TW Light Effects List"), names_data(numbered("Light ", 70)));
  EXPECT_EQ(shown_rows(), numbered("Light ", 12));
  EXPECT_EQ(list_kind, list_server_lights);
}

// A store list clicked while a server list arrives shows the store's files,
// and picking one picks a stored file.
TEST_F(list_faults_test, a_store_list_clicked_while_a_server_list_arrives) {
  ASSERT_EQ(fs_write_file("Sunset", "", "Picture", "1.00", "abc", 3), fs_ok);
  serve("TW Light Effects List", names_data({"Fire", "Beacon"}), "List").steps = 30;
  click_button(main_server_lights);
  h->tick(5);
  click_button(main_store_pictures);
  ASSERT_TRUE(settle());
  EXPECT_EQ(list_kind, list_store_pictures);
  // The store's pictures, in store order, and none of the server's names.
  int16_t found[list_capacity];
  const int count = fs_find_category("Picture", found, list_capacity);
  std::vector<std::string> pictures;
  char name[fs_name_size];
  for (int i = 0; i < count && i < list_rows_shown; ++i) {
    fs_field(found[i], 0, name);
    pictures.push_back(name);
  }
  EXPECT_EQ(shown_rows(), pictures);
  const std::vector<std::string> rows = shown_rows();
  const auto at = std::find(rows.begin(), rows.end(), "Sunset");
  ASSERT_NE(at, rows.end());
  click_row(int(at - rows.begin()));
  EXPECT_EQ(selected(), std::vector<std::string>{"Sunset"});
}

// Names of 31 wide characters stay inside their rows and lines.
TEST_F(list_faults_test, long_names_stay_inside_their_rows) {
  const std::string wide(31, 'W');
  open_server_list(main_server_lights, "TW Light Effects List", {wide, "Short"});
  click_row(0);
  const field_rec& row = main_list_rows[0].field;
  const field_rec& line = selection[0].field;
  int seen = 0;
  for (const gfx_text_record& t : h->texts()) {
    if (t.text.empty() || t.text.find_first_not_of('W') != std::string::npos) continue;
    ++seen;
    const int right = t.x + gfx_text_width(t.font, t.text.c_str());
    if (t.y == row.y) {
      EXPECT_LE(right, row.x + row.width) << t.text;
    }
    if (t.y == line.y) {
      EXPECT_LE(right, line.x + line.width) << t.text;
    }
  }
  EXPECT_GE(seen, 2);
  // The whole name is what was selected.
  EXPECT_EQ(selected(), std::vector<std::string>{wide});
}

// A smaller update after a larger one: its lines only; an update whose
// block names no file says so.
TEST_F(list_faults_test, update_lines_are_those_of_the_latest_update) {
  ASSERT_TRUE(settle());
  std::vector<std::string> big{"1", "2.01"};
  for (const std::string& n : numbered("Part ", 6)) big.push_back(n);
  big.push_back("End Of File Names");
  for (int n = 0; n < 6; ++n) serve("Part " + std::to_string(n), std::vector<uint8_t>(5, 7));
  update_on_server(big);
  controller_starts_transfer("2.01");
  ASSERT_TRUE(tick_until([] { return fetch_state == fetch_state_file_info; }));
  EXPECT_EQ(active_lines().size(), 6u);
  fetcher_idle();
  transfer_active = 0;
  h->tick(2);

  update_on_server({"1", "2.01", "Part 0", "Part 1", "End Of File Names"});
  controller_starts_transfer("2.01");
  ASSERT_TRUE(tick_until([] { return fetch_state == fetch_state_file_info; }));
  EXPECT_EQ(active_lines(), (std::vector<std::string>{"PX-5 Rev 2.01", "File 1"}));
  EXPECT_EQ(selection_count, 2);
  fetcher_idle();
  transfer_active = 0;
  h->tick(2);

  update_on_server({"1", "2.01", "End Of File Names"});
  controller_starts_transfer("2.01");
  ASSERT_TRUE(tick_until([this] { return h->page() == uint32_t(page_information); }));
  EXPECT_STREQ(info_message, "Error - Update from Revision holds no files.");
  EXPECT_EQ(selection_count, 0);
  EXPECT_TRUE(active_lines().empty());
  EXPECT_EQ(fetch_state, fetch_state_idle);
}

// The simulator runs, but another program holds the port the assistant
// hears it on: the user is told once.
TEST(sim_port_in_use, is_said_once) {
  plat_udp* squatter = plat_udp_create();
  ASSERT_TRUE(squatter && plat_udp_bind(squatter, nullptr, 0));
  const uint16_t port = plat_udp_local_port(squatter);
  harness h;
  static const plat_process_backend simulator_runs = {
      [](const char*) -> int32_t { return 777; },
      [](int32_t id, const char*) { return id == 777; },
  };
  settings.sim_in_port = port;
  plat_process_use(&simulator_runs);
  h.tick(60);
  EXPECT_EQ(link_connected, 1);
  ASSERT_EQ(h.page(), uint32_t(page_information));
  EXPECT_EQ(std::string(info_message),
            "Error - Simulator port " + std::to_string(port) + " is in use by another program.");
  current_page = page_main;
  h.tick(200);
  EXPECT_EQ(h.page(), uint32_t(page_main)) << "said once only";
  plat_process_use(nullptr);
  plat_udp_close(squatter);
}

// A content server on this PC holds the port the assistant's server link
// binds (both default to 4608): the user is told so at once, with the port,
// and not that the server cannot be reached; a list asked for later is
// answered the same way at once, not after the server's time-out.
TEST(server_port_in_use, is_named_as_such) {
  content_server_process server;
  ASSERT_TRUE(server.start({"--root", demo_catalogue_path()})) << server.log();
  harness::options with_connection_test;
  with_connection_test.connection_test = true;
  harness h(with_connection_test);
  std::snprintf(settings.server_address, sizeof settings.server_address, "127.0.0.1");
  settings.server_port = server.port();
  settings.server_local_port = server.port();
  const std::string said =
      "Port " + std::to_string(server.port()) + " on this computer is in use by another program";
  int ticks = 0;
  for (; ticks < 1500 && h.page() != page_information; ++ticks) h.tick();
  EXPECT_FALSE(server_link_open());
  ASSERT_EQ(h.page(), uint32_t(page_information));
  EXPECT_EQ(std::string(info_message), said);
  EXPECT_LE(ticks, 3) << "said only after the server's time-out";
  current_page = page_main;
  h.tick(2);
  const button_rec& pictures = *main_buttons[main_server_pictures];
  h.click(pictures.x + 5, pictures.y + 5);
  for (ticks = 0; ticks < 1500 && h.page() != page_information; ++ticks) h.tick();
  ASSERT_EQ(h.page(), uint32_t(page_information));
  EXPECT_EQ(std::string(info_message), said);
  EXPECT_LE(ticks, 2) << "said only after the server's time-out";
  EXPECT_EQ(fetch_state, fetch_state_idle);
}

}  // namespace
}  // namespace main_test
