// End to end, every part a real process on 127.0.0.1 over real UDP: the
// content server serving its demo catalogue, the assistant's core driven as
// a person would drive its Main page (the headless harness), and the
// controller simulator fetching the selection. The files the simulator
// writes out must equal the catalogue's (or the store's) byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"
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

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name in a store file's header.
std::string header_name(const bytes& b) {
  std::string n;
  for (size_t i = 1; i < b.size() && i <= 32 && b[i]; ++i) n += char(b[i]);
  return n;
}

// The catalogue's store files below a folder, by their header names.
std::map<std::string, bytes> catalogue_files(const fs::path& folder) {
  std::map<std::string, bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) {
      bytes b = read_bytes(e.path());
      if (!b.empty() && b[0] == 0x02) files[header_name(b)] = std::move(b);
    }
  return files;
}

bytes stored(const std::string& name) {
  const int16_t i = fs_find(name.c_str());
  if (i < 0) return {};
  bytes b(fs_length(i));
  fs_read(i, 0, b.data(), uint32_t(b.size()));
  return b;
}

class simulator : public simulator_process {
 public:
  simulator(std::vector<std::string> args, const fs::path& output)
      : simulator_process(std::move(args), output.string()) {}
};

class transfer_e2e : public ::testing::Test, protected assistant_e2e {
 protected:
  void start(const std::vector<std::string>& server_options) {
    // --verbose: on a lossy network the server's log says which requests
    // it dropped, so the ticks wait for each reply that is really coming.
    std::vector<std::string> options{"--root", demo_catalogue_path(), "--verbose"};
    options.insert(options.end(), server_options.begin(), server_options.end());
    ASSERT_TRUE(server.start(options)) << server.log();
    const bool lossy = std::find(options.begin(), options.end(), "--loss") != options.end();
    ASSERT_TRUE(boot(server.port(), {}, lossy ? &server : nullptr));
    work = fs::path(h->root()) / "fetched";
    fs::create_directories(work);
    // The connection test passes and the server shows as reachable.
    ASSERT_TRUE(run_until([] { return fetch_state == fetch_state_idle && server_reachable == 1; }))
        << "page " << h->page() << ": " << info_message << "\n" << server.log();
  }
  void TearDown() override { shut_down(); }

  // Clicks a list button and waits until its list file is shown.
  void open_list(int button) {
    click_on(*main_buttons[button]);
    ASSERT_TRUE(run_until([] { return fetch_state == fetch_state_idle && fetch_requests == 0; }));
    ASSERT_EQ(h->page(), uint32_t(page_main)) << info_message;
  }
  void open_category(const std::string& name) {
    click_row(name);
    ASSERT_TRUE(run_until([] { return fetch_state == fetch_state_idle && fetch_requests == 0; }));
    ASSERT_EQ(h->page(), uint32_t(page_main)) << info_message;
  }

  std::vector<std::string> sim_args(std::vector<std::string> more) {
    more.insert(more.begin(), {"--timeout", "60"});
    return assistant_e2e::sim_args(std::move(more));
  }

  struct run_record {
    bool overlapped = false;  // the controller read while files were still downloading
    bool left_idle = false;   // the fetcher worked during the transfer
  };
  // Runs the assistant until the simulator has ended; notes what was seen.
  run_record run_transfer(simulator& sim) {
    run_record rec;
    run_until(
        [&] {
          if (fetch_state != fetch_state_idle) rec.left_idle = true;
          if (fetch_state == fetch_state_downloads && list_ready &&
              bytes_outstanding > 0 && bytes_outstanding < 2 * transfer_total)
            rec.overlapped = true;
          return sim.ended();
        },
        400000);
    return rec;
  }

  // The Main page's summary of a transfer that delivered every chosen file,
  // shown until the next click.
  void expect_summary(const std::map<std::string, bytes>& chosen) {
    uint64_t total = 0;
    for (const auto& [name, b] : chosen) total += fs_length(fs_find(name.c_str()));
    const std::string expected = "Sent " + std::to_string(chosen.size()) + " files (" +
                                 std::to_string(std::lround(double(total) / 1024)) + " KB) to the controller";
    EXPECT_EQ(std::string(main_summary), expected);
    // Drawn below the selection, in one or two lines.
    bool drawn = false;
    for (const auto& t : h->texts())
      if (t.x == main_summary_x && t.y == main_summary_y && expected.rfind(t.text, 0) == 0) drawn = true;
    EXPECT_TRUE(drawn);
    h->click(700, 500);  // anywhere on the page
    EXPECT_STREQ(main_summary, "");
  }

  // After the simulator: the watch ends the transfer and the list comes back.
  void expect_transfer_ended() {
    EXPECT_TRUE(run_until([] { return transfer_active == 0; }, 1000));
    EXPECT_TRUE(run_until([] { return fetch_state == fetch_state_idle; }, 1000));
    EXPECT_EQ(h->page(), uint32_t(page_main));
    ASSERT_FALSE(rows().empty());
    // The list's first row and Exit are drawn again (not whited out or
    // covered), and the transfer picture is gone.
    EXPECT_TRUE(drawn(main_list_rows[0].button)) << "the list is not shown again";
    EXPECT_TRUE(drawn(*main_buttons[main_exit_button]));
    const button_rec& busy = *main_buttons[main_transfer_picture];
    const uint32_t middle = gfx_rgb_at(busy.x + busy.width / 2, busy.y + busy.height / 2);
    EXPECT_GT(middle & 0xFF0000, 0xC00000u) << "the transfer picture is still shown";
  }
  static bool drawn(const button_rec& b) {
    for (int y = b.y; y < b.y + b.height; ++y)
      for (int x = b.x; x < b.x + b.width; ++x)
        if (gfx_rgb_at(x, y) != 0xFFFFFF) return true;
    return false;
  }

  void expect_fetched(const std::map<std::string, bytes>& expected, const std::string& sim_output) {
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(work)) written.insert(e.path().filename().string());
    std::set<std::string> names;
    for (const auto& [name, b] : expected) names.insert(name);
    EXPECT_EQ(written, names) << sim_output;
    for (const auto& [name, b] : expected) {
      const bytes got = read_bytes(work / name);
      EXPECT_EQ(got.size(), b.size()) << name;
      EXPECT_TRUE(got == b) << name << " differs";
    }
  }

  // Selects three pictures of the demo catalogue from two categories.
  std::map<std::string, bytes> select_three_server_pictures() {
    const fs::path pictures = fs::path(demo_catalogue_path()) / "Pictures";
    std::vector<std::string> categories;
    for (const auto& e : fs::directory_iterator(pictures))
      if (e.is_directory()) categories.push_back(e.path().filename().string());
    std::sort(categories.begin(), categories.end());
    EXPECT_GE(categories.size(), 2u);
    open_list(main_server_pictures);
    EXPECT_EQ(rows(), categories);
    std::map<std::string, bytes> chosen;
    for (int c = 0; c < 2; ++c) {
      if (c > 0) open_list(main_server_pictures);
      open_category(categories[size_t(c)]);
      EXPECT_EQ(list_kind, list_server_pictures);
      const std::map<std::string, bytes> in_category = catalogue_files(pictures / categories[size_t(c)]);
      std::vector<std::string> names;
      for (const auto& [n, b] : in_category) names.push_back(n);
      EXPECT_EQ(rows(), names);
      for (size_t k = 0; k < names.size() && chosen.size() < 3; ++k) {
        click_row(names[k]);
        chosen[names[k]] = in_category.at(names[k]);
      }
    }
    EXPECT_EQ(selection_count, 3);
    return chosen;
  }

  content_server_process server;
  fs::path work;
};

TEST_F(transfer_e2e, three_server_pictures_reach_the_controller_while_they_download) {
  ASSERT_NO_FATAL_FAILURE(start({}));
  const std::map<std::string, bytes> chosen = select_three_server_pictures();
  ASSERT_EQ(chosen.size(), 3u);
  h->screenshot("main_page_e2e_selection");
  simulator sim(sim_args({"fetch", "--out", work.string()}), fs::path(h->root()) / "sim.txt");
  const run_record rec = run_transfer(sim);
  ASSERT_TRUE(sim.ended());
  EXPECT_EQ(sim.exit_code(), 0) << sim.output() << server.log();
  EXPECT_TRUE(rec.overlapped) << "the controller read nothing while files were downloading";
  expect_fetched(chosen, sim.output());
  // The assistant keeps the downloaded files in its store, as the server has them.
  for (const auto& [name, b] : chosen) EXPECT_TRUE(stored(name) == b) << name;
  EXPECT_EQ(files_ready, 3);
  expect_transfer_ended();
  expect_summary(chosen);
}

TEST_F(transfer_e2e, store_pictures_are_served_without_the_server) {
  ASSERT_NO_FATAL_FAILURE(start({}));
  // Three pictures in the store, as the user would have made them.
  const std::map<std::string, bytes> all =
      catalogue_files(fs::path(demo_catalogue_path()) / "Pictures");
  std::map<std::string, bytes> chosen;
  for (const auto& [name, b] : all) {
    if (chosen.size() == 3) break;
    // The same picture under the user's own name.
    const std::string mine = name + "~";
    size_t end = 1;
    while (end < b.size() && b[end] != 0x03) ++end;
    ASSERT_LT(end, b.size());
    ASSERT_EQ(fs_write_file(mine.c_str(), "", "Picture", "1.00", b.data() + end + 1,
                            uint32_t(b.size() - end - 1)),
              fs_ok);
    chosen[mine] = stored(mine);
  }
  click_on(*main_buttons[main_store_pictures]);
  for (const auto& [name, b] : chosen) click_row(name);
  ASSERT_EQ(selection_count, 3);
  simulator sim(sim_args({"fetch", "--out", work.string()}), fs::path(h->root()) / "sim.txt");
  const run_record rec = run_transfer(sim);
  ASSERT_TRUE(sim.ended());
  EXPECT_EQ(sim.exit_code(), 0) << sim.output();
  EXPECT_FALSE(rec.left_idle) << "the fetcher asked the server for store files";
  expect_fetched(chosen, sim.output());
  expect_transfer_ended();
  expect_summary(chosen);
}

// The summary's kilobytes are rounded to the nearest: a picture file of
// 86,474 bytes (84.4 KB) is sent as "84 KB", not 85.
TEST_F(transfer_e2e, the_summary_rounds_kilobytes_to_the_nearest) {
  ASSERT_NO_FATAL_FAILURE(start({}));
  const char* name = "Signal Box~";
  std::vector<uint8_t> data(86000, 0x5A);
  ASSERT_EQ(fs_write_file(name, "", "Picture", "1.00", data.data(), uint32_t(data.size())), fs_ok);
  // Grown to exactly 86,474 bytes with its header.
  data.resize(data.size() + 86474 - fs_length(fs_find(name)), 0x5A);
  ASSERT_EQ(fs_write_file(name, "", "Picture", "1.00", data.data(), uint32_t(data.size())), fs_ok);
  ASSERT_EQ(fs_length(fs_find(name)), 86474u);
  click_on(*main_buttons[main_store_pictures]);
  click_row(name);
  ASSERT_EQ(selection_count, 1);
  simulator sim(sim_args({"fetch", "--out", work.string()}), fs::path(h->root()) / "sim.txt");
  run_transfer(sim);
  ASSERT_TRUE(sim.ended());
  EXPECT_EQ(sim.exit_code(), 0) << sim.output();
  expect_transfer_ended();
  EXPECT_STREQ(main_summary, "Sent 1 file (84 KB) to the controller");
}

TEST_F(transfer_e2e, a_product_program_update_follows_the_controller_revision) {
  ASSERT_NO_FATAL_FAILURE(start({}));
  const fs::path programs = fs::path(demo_catalogue_path()) / "Product Programs";
  std::string product;
  for (const auto& e : fs::directory_iterator(programs))
    if (e.is_directory()) product = e.path().filename().string();
  ASSERT_FALSE(product.empty());
  std::vector<std::string> revisions;
  for (const auto& e : fs::directory_iterator(programs / product))
    if (e.is_directory()) revisions.push_back(e.path().filename().string());
  ASSERT_GE(revisions.size(), 2u);
  for (const std::string& revision : revisions) {
    SCOPED_TRACE(revision);
    fs::remove_all(work);
    fs::create_directories(work);
    open_list(main_server_programs);
    click_row(product);
    ASSERT_EQ(selection_count, 1);
    simulator sim(sim_args({"--revision", revision, "fetch", "--out", work.string()}),
                  fs::path(h->root()) / ("sim-" + revision + ".txt"));
    run_transfer(sim);
    ASSERT_TRUE(sim.ended());
    EXPECT_EQ(sim.exit_code(), 0) << sim.output();
    const std::map<std::string, bytes> block = catalogue_files(programs / product / revision);
    expect_fetched(block, sim.output());
    EXPECT_EQ(selection_count, block.size());
    expect_transfer_ended();
  }
}

TEST_F(transfer_e2e, a_server_that_loses_a_fifth_of_the_requests_still_delivers) {
  ASSERT_NO_FATAL_FAILURE(start({"--loss", "0.2", "--seed", "7"}));
  const std::map<std::string, bytes> chosen = select_three_server_pictures();
  ASSERT_EQ(chosen.size(), 3u);
  simulator sim(sim_args({"fetch", "--out", work.string()}), fs::path(h->root()) / "sim.txt");
  run_transfer(sim);
  ASSERT_TRUE(sim.ended());
  EXPECT_EQ(sim.exit_code(), 0) << sim.output();
  expect_fetched(chosen, sim.output());
  expect_transfer_ended();
}

}  // namespace
