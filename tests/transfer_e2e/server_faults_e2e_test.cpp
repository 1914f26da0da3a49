// End to end with the server misbehaving or the store in the way, every part
// a real process on 127.0.0.1 over real UDP: the content server (or a socket
// that never answers), the assistant's core driven through the headless
// harness, the controller simulator. What the user sees must say what really
// happened, nothing may wait in silence, and no request may go out for a
// file that was never chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/pages.h"
#include "base/settings.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "display/gfx.h"
#include "pages/fetcher.h"
#include "pages/information.h"
#include "pages/main_page.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/udp.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "support/assistant_e2e.h"
#include "support/content_server_process.h"
#include "support/harness.h"
#include "support/simulator_process.h"
#include "support/store_fill.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

bytes store_file(const std::string& name, const char* category, size_t size) {
  bytes b(300);
  b.resize(size_t(fs_make_header(b.data(), name.c_str(), "", category, "1.00")));
  for (size_t i = 0; i < size; ++i) b.push_back(uint8_t(i * 7 + name.size()));
  return b;
}


class server_faults_e2e : public ::testing::Test, protected assistant_e2e {
 protected:
  void TearDown() override { shut_down(); }

  // A catalogue of our own: a picture category and a light effect.
  void make_catalogue() {
    catalogue.put("Pictures/Bridges/Girder.rsc", store_file("Girder", "Picture", 20000));
    catalogue.put("Light Effects/Beacon.rsc", store_file("Beacon", "Light Effect", 500));
  }

  // The assistant, pointed at the server's port; `before` runs before its
  // first tick (the one that starts the links).
  void boot(uint16_t server_port, const std::function<void()>& before = {}) {
    ASSERT_TRUE(assistant_e2e::boot(server_port, before));
    work = fs::path(h->root()) / "fetched";
    fs::create_directories(work);
  }

  bool settled() {
    return run_until([] { return fetch_state == fetch_state_idle && (fetch_requests & 7) == 0; });
  }
  void open_list(int button) {
    click_on(*main_buttons[button]);
    ASSERT_TRUE(settled());
    ASSERT_EQ(h->page(), uint32_t(page_main)) << info_message;
  }
  // Exit on the Information page, back to the Main page.
  void leave_information_page() {
    ASSERT_EQ(h->page(), uint32_t(page_information));
    click_on(button_pool[3]);
    tick();
    tick();
    ASSERT_EQ(h->page(), uint32_t(page_main));
  }
  // Runs the assistant until the simulator has ended, at most `seconds`
  // of real time.
  bool run_simulator(simulator_process& sim, double seconds) {
    const uint64_t deadline = plat_now_ms() + uint64_t(seconds * 1000);
    while (!sim.ended() && plat_now_ms() < deadline) tick();
    return sim.ended();
  }
  // Whether a text was drawn at the place of the fetcher's status lines.
  bool status_drawn(const std::string& text) const {
    for (const gfx_text_record& t : h->texts())
      if (t.text == text && t.x == main_status_x &&
          (t.y == main_status_y || t.y == main_status_y + main_status_line))
        return true;
    return false;
  }

  file_folder catalogue{"qa-faults"};
  content_server_process server;
  fs::path work;
};

// A refused product update, then the controller tries again: nothing is
// asked of the server for a selection the refusal emptied (no "TW "), each
// transfer says what it came to in place of the last one's "Sent", and the
// simulator reports neither as a success.
TEST_F(server_faults_e2e, a_refused_update_and_its_retry_ask_for_nothing_and_say_what_happened) {
  ASSERT_TRUE(server.start({"--root", demo_catalogue_path(), "--verbose"})) << server.log();
  ASSERT_NO_FATAL_FAILURE(boot(server.port()));
  ASSERT_TRUE(settled()) << server.log();
  open_list(main_server_programs);
  ASSERT_FALSE(rows().empty());
  const std::string product = rows()[0];
  click_row(product);
  ASSERT_EQ(selection_count, 1);

  // 2.00 has an update of one file: delivered.
  {
    simulator_process sim(sim_args({"--timeout", "30", "--revision", "2.00", "fetch", "--out", work.string()}),
                          (work.parent_path() / "sim1.txt").string());
    ASSERT_TRUE(run_simulator(sim, 120)) << sim.output();
    EXPECT_EQ(sim.exit_code(), 0) << sim.output();
    ASSERT_TRUE(run_until([] { return transfer_active == 0 && fetch_state == fetch_state_idle; }, 3000));
    EXPECT_EQ(std::string(main_summary).rfind("Sent 1 file ", 0), 0u) << main_summary;
  }
  // 9.99 has none: refused on the Information page.
  {
    simulator_process sim(sim_args({"--timeout", "30", "--revision", "9.99", "fetch", "--out", work.string()}),
                          (work.parent_path() / "sim2.txt").string());
    ASSERT_TRUE(run_simulator(sim, 120)) << sim.output();
    EXPECT_EQ(sim.exit_code(), 1) << "a refused update is no success\n" << sim.output();
    ASSERT_EQ(h->page(), uint32_t(page_information));
    EXPECT_STREQ(info_message, "Error - Update from Revision not found.");
    EXPECT_EQ(std::string(main_summary), "Transfer stopped: no update for this controller's revision");
  }
  // The controller tries again while the message is still shown.
  {
    simulator_process sim(sim_args({"--timeout", "30", "--revision", "2.00", "fetch", "--out", work.string()}),
                          (work.parent_path() / "sim3.txt").string());
    ASSERT_TRUE(run_simulator(sim, 120)) << sim.output();
    EXPECT_EQ(sim.exit_code(), 1) << sim.output();
    EXPECT_NE(sim.output().find("transfer: 0 files"), std::string::npos) << sim.output();
  }
  h->clear_texts();
  ASSERT_NO_FATAL_FAILURE(leave_information_page());
  // Some seconds on the Main page: no request goes out for the emptied
  // selection, and no error comes of it.
  for (int i = 0; i < 1500; ++i) tick();
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_EQ(server.log().find("info \"TW \""), std::string::npos) << server.log();
  EXPECT_EQ(std::string(main_summary), "Nothing was sent: no files were selected");
  h->screenshot("main_page_after_an_empty_retry");
  bool shown = false;
  for (const gfx_text_record& t : h->texts())
    if (t.x == main_summary_x && t.y == main_summary_y && t.text.rfind("Nothing was sent", 0) == 0) shown = true;
  EXPECT_TRUE(shown) << "the summary drawn is not the last transfer's";
  EXPECT_EQ(h->find_text("Sent 1 file"), nullptr);
}

// A full store: the connection test passes and the lists can be browsed
// (shown from what was received); the server is never blamed.
TEST_F(server_faults_e2e, a_full_store_still_connects_and_lists_can_be_browsed) {
  make_catalogue();
  ASSERT_TRUE(server.start({"--root", catalogue.path().string(), "--verbose"})) << server.log();
  ASSERT_NO_FATAL_FAILURE(boot(server.port(), [] { fill_store(0); }));
  ASSERT_TRUE(settled()) << server.log();
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_EQ(server_reachable, 1);
  open_list(main_server_pictures);
  EXPECT_EQ(rows(), std::vector<std::string>{"Bridges"});
  click_row("Bridges");
  ASSERT_TRUE(settled());
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_EQ(rows(), std::vector<std::string>{"Girder"});
  open_list(main_server_lights);
  EXPECT_EQ(rows(), std::vector<std::string>{"Beacon"});
  EXPECT_TRUE(h->messages().empty());
}

// The store fills up before the files of a transfer arrive: one message on
// the Information page says so and what to do, no box, nothing about the
// server; the controller is told the transfer is given up and the
// simulator ends with 1 within its own time-out.
TEST_F(server_faults_e2e, a_full_store_stops_a_transfer_with_one_clear_message) {
  make_catalogue();
  ASSERT_TRUE(server.start({"--root", catalogue.path().string(), "--verbose"})) << server.log();
  ASSERT_NO_FATAL_FAILURE(boot(server.port()));
  ASSERT_TRUE(settled()) << server.log();
  open_list(main_server_pictures);
  click_row("Bridges");
  ASSERT_TRUE(settled());
  click_row("Girder");
  ASSERT_EQ(selection_count, 1);
  fill_store(2);  // 8 KiB: less than the picture's 20 KB
  simulator_process sim(sim_args({"--timeout", "8", "fetch", "--out", work.string()}),
                        (work.parent_path() / "sim.txt").string());
  const uint64_t started = plat_now_ms();
  ASSERT_TRUE(run_simulator(sim, 25)) << "the simulator still waits\n" << sim.output();
  EXPECT_LE(plat_now_ms() - started, 15000u) << "the simulator outlived its time-out";
  EXPECT_EQ(sim.exit_code(), 1) << sim.output();
  EXPECT_NE(sim.output().find("gave the transfer up"), std::string::npos) << sim.output();
  ASSERT_EQ(h->page(), uint32_t(page_information));
  EXPECT_STREQ(info_message, "Storage full - Delete files in the managers to make room for Girder");
  h->screenshot("information_storage_full");
  EXPECT_TRUE(h->messages().empty()) << h->messages()[0].text;
  EXPECT_EQ(fs_find("Girder"), -1);
  ASSERT_NO_FATAL_FAILURE(leave_information_page());
  EXPECT_EQ(std::string(main_summary), "Transfer stopped: storage full");
  h->screenshot("main_page_transfer_stopped");
}

// A server that never answers: from the tick of the click on, the page says
// that the assistant is asking the server, and that it asks again; a click
// made during the start-up connection test is acted on, and its own failure
// is what is reported.
TEST_F(server_faults_e2e, a_silent_server_is_seen_to_be_asked_and_a_click_in_the_connection_test_counts) {
  plat_udp* silent = plat_udp_create();
  ASSERT_TRUE(silent && plat_udp_bind(silent, "127.0.0.1", 0));
  ASSERT_NO_FATAL_FAILURE(boot(plat_udp_local_port(silent)));
  pacer = reply_pacer::none();  // nothing will come back
  tick();
  ASSERT_EQ(fetch_state, fetch_state_connection_test);
  EXPECT_TRUE(status_drawn("Testing the connection to the server"));
  for (int i = 0; i < 200; ++i) tick();
  ASSERT_EQ(fetch_state, fetch_state_connection_test);
  EXPECT_TRUE(status_drawn("No answer yet - asked again (1 of 10)"));
  // Pictures, during the test: said at once.
  h->clear_texts();
  const button_rec& pictures = *main_buttons[main_server_pictures];
  h->press(pictures.x + 5, pictures.y + 5);
  h->tick();
  EXPECT_TRUE(status_drawn("Asking the server for a list")) << "nothing said in the tick of the click";
  EXPECT_TRUE(status_drawn("TW Pictures Categories List"));
  h->release();
  for (int i = 0; i < 150; ++i) tick();
  h->screenshot("main_page_asking_a_silent_server");
  ASSERT_TRUE(run_until([&] { return h->page() == page_information; }, 3000));
  EXPECT_STREQ(info_message, "Error - Could Not Read File from TW Server: TW Pictures Categories List");
  EXPECT_EQ(fetch_requests & fetch_list_file, 0);
  plat_udp_close(silent);
}

// A server that answers late (after a repetition): the page says the
// request was repeated, and the list clicked during the connection test
// arrives and is shown.
TEST_F(server_faults_e2e, a_late_server_is_waited_on_visibly_and_the_early_click_is_served) {
  make_catalogue();
  ASSERT_TRUE(server.start({"--root", catalogue.path().string(), "--delay", "1500", "--verbose"})) << server.log();
  real_time = true;
  ASSERT_NO_FATAL_FAILURE(boot(server.port()));
  tick();
  ASSERT_EQ(fetch_state, fetch_state_connection_test);
  click_on(*main_buttons[main_server_lights]);
  EXPECT_TRUE(status_drawn("Asking the server for a list"));
  ASSERT_TRUE(run_until([] { return fetch_state == fetch_state_idle && (fetch_requests & 7) == 0; }, 1500))
      << server.log();
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_TRUE(status_drawn("No answer yet - asked again (1 of 10)"));
  EXPECT_EQ(rows(), std::vector<std::string>{"Beacon"});
  // Once the fetcher rests, its lines go.
  int ink = 0;
  for (int y = main_status_y; y < main_status_y + 2 * main_status_line; ++y)
    for (int x = main_status_x; x < main_status_x + main_status_width; ++x) ink += gfx_rgb_at(x, y) != 0xFFFFFF;
  EXPECT_EQ(ink, 0);
}

}  // namespace
