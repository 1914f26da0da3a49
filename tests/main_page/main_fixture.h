// A booted assistant on the Main page with a scripted content server behind
// the fetcher: files the test names are "on the server", each download takes
// a few ticks and then stores the file as the server link would; every
// request is recorded. Helpers click the page's widgets and pretend to be a
// controller that starts a transfer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "display/widget.h"
#include "pages/fetcher.h"
#include "pages/information.h"
#include "pages/main_page.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "support/harness.h"

namespace main_test {

struct served_file {
  std::vector<uint8_t> data;  // the data after the store header
  std::string category = "Picture";
  std::string revision = "1.00";
  int steps = 3;                // download steps until done
  bool fail_info = false;
  bool fail_download = false;
  bool already_stored = false;  // the test placed it in the store itself
};

struct scripted_server {
  std::map<std::string, served_file> files;
  std::vector<std::string> info_asked;      // names, in the order asked
  std::vector<std::string> downloads;       // names, in the order started
  std::string current;
  int step = 0;
  bool info_pending = false;
};

inline scripted_server server;

inline uint16_t scripted_info(int start, const char* name) {
  if (start) {
    server.info_asked.push_back(name);
    server.current = name;
    server.info_pending = true;
    return 0;
  }
  EXPECT_EQ(server.current, name) << "a step for another file than the one started";
  auto it = server.files.find(name);
  if (it == server.files.end() || it->second.fail_info) return 0xFFFF;
  if (server.info_pending) {  // one tick on the way
    server.info_pending = false;
    return 0;
  }
  info_length = uint32_t(it->second.data.size() + 100);
  snprintf(info_revision, sizeof info_revision, "%s", it->second.revision.c_str());
  return 100;
}

inline uint16_t scripted_download(int start, const char* name) {
  if (start) {
    server.downloads.push_back(name);
    server.current = name;
    server.step = 0;
    return 0;
  }
  EXPECT_EQ(server.current, name) << "a step for another file than the one started";
  auto it = server.files.find(name);
  if (it == server.files.end() || it->second.fail_download) return 0xFFFF;
  const served_file& f = it->second;
  if (++server.step < f.steps) return uint16_t(server.step * 100 / f.steps);
  if (!f.already_stored)
    fs_write_file(name, "", f.category.c_str(), "1.00", f.data.data(), uint32_t(f.data.size()));
  return 100;
}

// The data of a list file: each name ended by a zero byte.
inline std::vector<uint8_t> names_data(const std::vector<std::string>& names) {
  std::vector<uint8_t> d;
  for (const std::string& n : names) {
    d.insert(d.end(), n.begin(), n.end());
    d.push_back(0);
  }
  return d;
}

inline std::vector<std::string> numbered(const std::string& stem, int count, int from = 0) {
  std::vector<std::string> v;
  for (int i = from; i < from + count; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

class main_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    server = scripted_server{};
    serve("Internet Connection Test", {'o', 'k'});
    harness::options options;
    options.connection_test = true;
    h = std::make_unique<harness>(options);
    fetcher_link = fetcher_link_ops{scripted_info, scripted_download};
    // The first tick draws the page, the second starts the connection test.
    h->tick(2);
    ASSERT_EQ(h->page(), uint32_t(page_main));
  }
  void TearDown() override { h.reset(); }

  served_file& serve(const std::string& name, std::vector<uint8_t> data,
                     const std::string& category = "Picture") {
    served_file& f = server.files[name];
    f.data = std::move(data);
    f.category = category;
    return f;
  }

  // Runs ticks until the condition holds; false after `limit` ticks. While
  // `talking`, a controller sends a packet every tick, as one does while it
  // reads the files of a transfer.
  template <class F>
  bool tick_until(F condition, int limit = 200) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      if (talking) ++packet_count;
      h->tick();
    }
    return condition();
  }

  // Ticks until the fetcher rests (idle with no request left, or waiting
  // for a transfer's end).
  bool settle(int limit = 400) {
    return tick_until(
        [] {
          return (fetch_state == fetch_state_idle && (fetch_requests & 7) == 0) ||
                 fetch_state == fetch_state_transfer_end;
        },
        limit);
  }

  void click_on(const button_rec& b) { h->click(b.x + b.width / 2, b.y + b.height / 2); }
  void click_button(int n) { click_on(*main_buttons[n]); }
  void click_row(int r) { click_on(main_list_rows[r].button); }
  void click_remove(int i) { click_on(selection[i].button); }

  // Opens a server list whose file the scripted server holds.
  void open_server_list(int button, const std::string& file, const std::vector<std::string>& names) {
    serve(file, names_data(names), "List");
    click_button(button);
    ASSERT_TRUE(settle()) << "the list file was not fetched";
    ASSERT_EQ(h->page(), uint32_t(page_main)) << info_message;
  }

  // A file the server offers that the test has placed in the store already,
  // followed by another file whose bytes hold zero bytes (a reader that
  // overruns the first would find names there).
  void serve_stored(const std::string& name, const std::vector<uint8_t>& data,
                    const std::string& category) {
    serve(name, data, category).already_stored = true;
    ASSERT_EQ(fs_write_file(name.c_str(), "", category.c_str(), "1.00", data.data(),
                            uint32_t(data.size())),
              fs_ok);
    const uint8_t next[] = {'N', 'e', 'x', 't', 0, 'x', 0};
    ASSERT_EQ(fs_write_file("Follower", "", "Picture", "1.00", next, sizeof next), fs_ok);
  }

  std::vector<std::string> selected() const {
    std::vector<std::string> v;
    for (int i = 0; i < selection_count && i < selection_size; ++i) {
      EXPECT_TRUE(selection[i].active) << i;
      v.push_back(selection[i].name);
    }
    return v;
  }
  std::vector<std::string> shown_rows() const {
    std::vector<std::string> v;
    for (const list_row& r : main_list_rows)
      if (r.active) v.push_back(r.text);
    return v;
  }

  // A controller starts a transfer: command 41 with its identification,
  // handled by the controller link as a received packet is.
  void controller_starts_transfer(const char* revision = "2.01", const char* ident = "ZQV1.0") {
    std::vector<uint8_t> packet{41};
    for (const char* text : {"Test Controller", "T-1", ident, revision}) {
      packet.insert(packet.end(), text, text + strlen(text));
      packet.push_back(0);
    }
    uint8_t sum = 0;
    for (uint8_t b : packet) sum = uint8_t(sum + b);
    packet.push_back(sum);
    // The reply goes to the simulator's port (the discard port in tests).
    link_transport = 2;
    handle_controller_packet(packet.data(), int(packet.size()));
    ASSERT_EQ(transfer_active, 1);
  }

  std::unique_ptr<harness> h;
  bool talking = false;
};

}  // namespace main_test
