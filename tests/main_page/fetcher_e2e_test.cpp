// The Main page and its fetcher against tools/content_server running as a
// process of its own, its replies sent late (--delay): a category whose
// name is 29 to 31 characters long, and list buttons clicked while a list
// is on its way. Nothing may wait for ever, and no list may be stored mixed
// with another.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/settings.h"
#include "main_fixture.h"
#include "support/content_server_process.h"
#include "support/temp_folder.h"

namespace main_test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> with_header(const std::string& name, const char* category, size_t size) {
  std::vector<uint8_t> b(300);
  b.resize(size_t(fs_make_header(b.data(), name.c_str(), "", category, "1.00")));
  for (size_t i = 0; i < size; ++i) b.push_back(uint8_t(i * 13 + name.size()));
  return b;
}

class fetcher_e2e_test : public ::testing::Test {
 protected:
  void SetUp() override {
    put("Pictures/Bridges/Girder.rsc", with_header("Girder", "Picture", 100));
    put("Pictures/" + long_category + "/Quarry Engine.rsc", with_header("Quarry Engine", "Picture", 100));
    put("Light Effects/Fire.rsc", with_header("Fire", "Light Effect", 50));
    put("Light Effects/Beacon.rsc", with_header("Beacon", "Light Effect", 50));
    // A projects list of several chunks (more than 400 bytes of names).
    for (int i = 0; i < 30; ++i) {
      const std::string name = "Accessory Project Number " + std::to_string(i);
      put("Projects/" + std::to_string(i) + ".rsc", with_header(name, "Acc. Project", 20));
      projects.push_back(name);
    }
    std::sort(projects.begin(), projects.end());
    ASSERT_TRUE(server.start({"--root", root.path().string(), "--delay", "250", "--verbose"})) << server.log();
    harness::options o;
    o.connection_test = true;
    h = std::make_unique<harness>(o);
    std::snprintf(settings.server_address, sizeof settings.server_address, "127.0.0.1");
    settings.server_port = server.port();
    settings.server_local_port = 0;
    ASSERT_TRUE(run_until([] { return fetch_state == fetch_state_idle; })) << server.log();
    ASSERT_EQ(h->page(), uint32_t(page_main)) << info_message;
  }
  void TearDown() override {
    h.reset();
    server.stop();
    if (std::getenv("QA_SHOW_RUN")) std::printf("--- the content server's log:\n%s", server.log().c_str());
  }
  void put(const std::string& relative, const std::vector<uint8_t>& bytes) { root.put(relative, bytes); }
  // Ticks as the program does; while a request is out, real time is given
  // for its reply first (the ticks themselves run faster than real time).
  template <class F>
  bool run_until(F condition, int max_ticks = 3000) {
    for (int i = 0; i < max_ticks; ++i) {
      if (condition()) return true;
      if (awaiting_reply) server_link_wait(3000);
      h->tick();
    }
    return condition();
  }
  bool settled() {
    return run_until([] { return fetch_state == fetch_state_idle && (fetch_requests & fetch_list_file) == 0; });
  }
  void click_button(int n) {
    const button_rec& b = *main_buttons[n];
    h->click(b.x + b.width / 2, b.y + b.height / 2);
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> v;
    for (const list_row& r : main_list_rows)
      if (r.active) v.push_back(r.text);
    return v;
  }
  static std::vector<std::string> stored_names(const char* file) {
    std::vector<std::string> v;
    fs_text_reader reader;
    if (!reader.open(file)) return {"(missing)"};
    char name[64];
    while (reader.next(name, sizeof name)) v.push_back(name);
    return v;
  }
  void show(const std::string& what) {
    if (!std::getenv("QA_SHOW_RUN")) return;
    std::printf("%s: page %u, fetch_state %u, rows:", what.c_str(), h->page(), fetch_state);
    for (const std::string& r : rows()) std::printf(" [%s]", r.c_str());
    std::printf("\n");
  }

  const std::string long_category = "Narrow Gauge Quarry Locomotive";  // 30 characters
  std::vector<std::string> projects;
  file_folder root{"qa-fetch-e2e"};
  content_server_process server;
  std::unique_ptr<harness> h;
};

TEST_F(fetcher_e2e_test, a_category_of_thirty_characters_opens) {
  click_button(main_server_pictures);
  ASSERT_TRUE(settled());
  show("Pictures");
  ASSERT_EQ(rows(), (std::vector<std::string>{"Bridges", long_category}));
  const list_row& row = main_list_rows[1];
  h->click(row.button.x + 5, row.button.y + 5);
  const bool ended = settled();
  show("row '" + long_category + "' clicked");
  ASSERT_TRUE(ended) << "the fetcher still waits in state " << fetch_state << "\n" << server.log();
  EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
  EXPECT_EQ(rows(), std::vector<std::string>{"Quarry Engine"});
  EXPECT_EQ(stored_names(("TW " + long_category).substr(0, 31).c_str()), std::vector<std::string>{"Quarry Engine"});
  // The other lists still open afterwards.
  click_button(main_server_lights);
  ASSERT_TRUE(settled());
  EXPECT_EQ(rows(), (std::vector<std::string>{"Beacon", "Fire"}));
}

// Light Effect clicked while the projects list's information reply is on
// its way, and again while its chunks arrive.
TEST_F(fetcher_e2e_test, another_list_clicked_while_one_is_on_its_way) {
  for (const char* moment : {"information", "chunks"}) {
    SCOPED_TRACE(moment);
    click_button(main_server_projects);
    ASSERT_TRUE(run_until([] { return fetch_state == fetch_state_list_file && awaiting_reply; }));
    if (std::string(moment) == "chunks") {
      ASSERT_TRUE(run_until([] { return download_received > 0 && awaiting_reply; }));
    }
    click_button(main_server_lights);
    const bool ended = settled();
    show(std::string("Light Effect clicked during the projects list's ") + moment);
    ASSERT_TRUE(ended) << "the fetcher still waits in state " << fetch_state << "\n" << server.log();
    EXPECT_EQ(h->page(), uint32_t(page_main)) << info_message;
    EXPECT_EQ(rows(), (std::vector<std::string>{"Beacon", "Fire"}));
    EXPECT_EQ(stored_names("TW Projects List"), projects);
    EXPECT_EQ(stored_names("TW Light Effects List"), (std::vector<std::string>{"Beacon", "Fire"}));
    current_page = page_main;
    h->tick(2);
  }
}

}  // namespace
}  // namespace main_test
