#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"
#include "base/input.h"
#include "platform/files.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> message_texts(const harness& h) {
  std::vector<std::string> out;
  for (const auto& m : h.messages()) {
    EXPECT_EQ(m.caption, "Message");
    out.push_back(m.text);
  }
  return out;
}
}  // namespace

TEST(EndSequence, FreeSpaceDecidesWarningAndSave) {
  const std::string low = "Disk Memory is very low!";
  const std::string too_low = "Disk Memory too low to save error!";
  struct row {
    int64_t free_mib;  // negative: the query fails
    std::vector<std::string> messages;
    bool saved;
  } rows[] = {
      {2100, {}, true},
      {2080, {low}, true},
      {2000, {low, too_low}, false},
      {-1, {low, too_low}, false},
  };
  for (const row& r : rows) {
    harness h;
    headless_clear_messages();
    plat_disk_free_fake(r.free_mib);
    h.close();
    EXPECT_EQ(message_texts(h), r.messages) << "free " << r.free_mib;
    EXPECT_EQ(fs::exists(h.host(storage_path)), r.saved) << "free " << r.free_mib;
    EXPECT_TRUE(app_ended());
  }
}

TEST(EndSequence, SavedStoreIsLoadedAtTheNextStart) {
  harness h;
  const char data[] = "kept between runs";
  ASSERT_EQ(fs_write_file("Memo", "", "Text", "1.00", data, sizeof data), fs_ok);
  h.restart();
  EXPECT_TRUE(storage_loaded);
  const int16_t i = fs_find("Memo");
  ASSERT_GE(i, 0);
  char back[sizeof data] = {};
  fs_read(i, fs_data_offset(i), back, sizeof back);
  EXPECT_STREQ(back, data);
}

TEST(Startup, RevisionFileIsWrittenOnlyWhenMissingOrDifferent) {
  harness h;
  int16_t i = fs_find("Revision");
  ASSERT_GE(i, 0);
  char field[40];
  fs_field(i, 2, field);
  EXPECT_STREQ(field, "Revision");
  fs_field(i, 3, field);
  EXPECT_STREQ(field, "1.00");
  char data[5] = {};
  fs_read(i, fs_data_offset(i), data, 5);
  EXPECT_STREQ(data, "4.01");
  const uint32_t block = fs_first_block(i);

  // Left alone when it already says 4.01.
  app_revision_check();
  EXPECT_EQ(fs_first_block(fs_find("Revision")), block);

  // Another text: rewritten.
  ASSERT_EQ(fs_write_file("Revision", "", "Revision", "1.00", "4.00\0\0\0", 7), fs_ok);
  app_revision_check();
  i = fs_find("Revision");
  fs_read(i, fs_data_offset(i), data, 5);
  EXPECT_STREQ(data, "4.01");
}

TEST(SecondInstance, RefusedWithoutTouchingTheStore) {
  harness h;
  h.close();  // the first run saves its store
  const std::string store = h.host(storage_path);
  ASSERT_TRUE(fs::exists(store));
  const auto saved_time = fs::last_write_time(store);
  h.restart();  // running again, holding the lock

  // A resource file waiting in the folder must stay for the running instance.
  const fs::path waiting = fs::path(h.data_folder()) / "Waiting.rsc";
  { std::FILE* f = std::fopen(waiting.c_str(), "wb"); ASSERT_TRUE(f); std::fputs("\x02x", f); std::fclose(f); }

  const std::string cmd = std::string("'") + QA_BINARY_DIR + "/quorvan-assistant' --headless --ticks 20 --root '" +
                          h.root() + "' 2> '" + h.root() + "/second.err'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::FILE* f = std::fopen((h.root() + "/second.err").c_str(), "r");
  ASSERT_TRUE(f);
  char line[512] = {};
  std::fgets(line, sizeof line, f);
  std::fclose(f);
  EXPECT_STREQ(line,
               "[Message] Only one instance of this program is allowed to run at a time - Program already running!\n");
  EXPECT_TRUE(fs::exists(waiting));
  EXPECT_EQ(fs::last_write_time(store), saved_time);
}

namespace {
// Two recording pages: a press on the first switches to the second.
std::vector<std::string> log_calls;
bool ready_a = false, ready_b = false;
constexpr uint32_t page_a = page_select_file, page_b = page_sounds;

class two_pages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The harness registers the real pages; the recording pages take the
    // places of two of them afterwards.
    h = std::make_unique<harness>();
    saved_a = page_lookup(page_a);
    saved_b = page_lookup(page_b);
    page_ops a;
    a.init = [] { ready_a = true; };
    a.tick = [] { log_calls.push_back("a.tick"); };
    a.click = [] {
      log_calls.push_back(mouse_event == mouse_pressed ? "a.press" : "a.other");
      if (mouse_event == mouse_pressed) current_page = page_b;
    };
    a.draw = [](int) { log_calls.push_back("a.draw"); };
    a.ready = &ready_a;
    page_ops b;
    b.init = [] { ready_b = true; };
    b.tick = [] { log_calls.push_back("b.tick"); };
    b.click = [] { log_calls.push_back("b.click"); };
    b.draw = [](int) { log_calls.push_back("b.draw"); };
    b.ready = &ready_b;
    page_register(page_a, a);
    page_register(page_b, b);
  }
  void TearDown() override {
    page_register(page_a, saved_a);
    page_register(page_b, saved_b);
    h.reset();
  }
  page_ops saved_a, saved_b;
  std::unique_ptr<harness> h;
};
}  // namespace

TEST_F(two_pages, SwitchFromAClickIsDrawnNextTickAndTicksAfter) {
  current_page = page_a;
  h->tick();
  h->tick();
  log_calls.clear();
  h->press(10, 10);
  // The tick after the press runs the click, which switches; the same tick's
  // page step finds a new current page and draws it in full, without a tick.
  h->tick();
  EXPECT_EQ(log_calls, (std::vector<std::string>{"a.press", "b.draw"}));
  log_calls.clear();
  h->tick();  // its tick runs from the tick after
  EXPECT_EQ(log_calls, (std::vector<std::string>{"b.tick"}));
}

TEST_F(two_pages, PressAndReleaseInOneTickActOnTheReleaseOnly) {
  current_page = page_a;
  h->tick(2);
  log_calls.clear();
  h->press(10, 10);
  h->release();
  h->tick();
  EXPECT_EQ(log_calls, (std::vector<std::string>{"a.other", "a.tick"}));
  EXPECT_EQ(h->page(), page_a);
}

TEST(Refresh, DrawnFrameIsPresentedAtMostEveryHundredMs) {
  harness h;
  h.tick(10);  // the pacing counter has just wrapped
  const auto presented_red = [] {
    const auto& f = headless_presented();
    const size_t at = (size_t(5) * frame_width + 5) * 4;  // blue, green, red, 0
    return f.size() > at + 2 && f[at] == 0 && f[at + 1] == 0 && f[at + 2] == 0xFF;
  };
  draw_colour = 0x001F;  // pure red
  gfx_pixel(5, 5);
  h.tick(9);
  EXPECT_FALSE(presented_red());
  h.tick();
  EXPECT_TRUE(presented_red());
  EXPECT_FALSE(frame_dirty);
}
