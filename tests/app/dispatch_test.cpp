#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"
#include "base/input.h"

namespace {
std::vector<std::string> calls;
bool fake_ready = false;
void fake_init() {
  calls.push_back("init");
  fake_ready = true;
}
void fake_tick() { calls.push_back("tick"); }
void fake_click() { calls.push_back("click"); }
void fake_draw(int full) {
  if (full || !fake_ready) fake_init();
  calls.push_back("draw");
}

// Every other id holds a page that only notes that one of its operations
// ran, so an id that reaches the wrong entry of the table is seen whatever
// other tests of this program registered there.
std::vector<uint32_t> other_calls;
bool other_ready[page_count + 1];
template <uint32_t id>
page_ops recording_page() {
  page_ops ops;
  ops.init = [] { other_calls.push_back(id); };
  ops.tick = [] { other_calls.push_back(id); };
  ops.click = [] { other_calls.push_back(id); };
  ops.draw = [](int) { other_calls.push_back(id); };
  ops.key = [](uint8_t) { other_calls.push_back(id); };
  ops.ready = &other_ready[id];
  return ops;
}
template <uint32_t... ids>
std::vector<page_ops> recording_pages(std::integer_sequence<uint32_t, ids...>) {
  return {recording_page<ids>()...};
}

// Registers a recording page at `id` and a noting page at every other id
// for the test, and puts the real ones back.
class fake_page : public ::testing::Test {
 protected:
  static constexpr uint32_t id = page_select_file;
  void SetUp() override {
    const std::vector<page_ops> others = recording_pages(std::make_integer_sequence<uint32_t, page_count + 1>());
    for (uint32_t i = 1; i <= page_count; ++i) {
      saved[i] = page_lookup(i);
      page_register(i, others[i]);
    }
    page_ops ops;
    ops.init = fake_init;
    ops.tick = fake_tick;
    ops.click = fake_click;
    ops.draw = fake_draw;
    ops.ready = &fake_ready;
    page_register(id, ops);
    pages_reset();
    calls.clear();
    other_calls.clear();
  }
  void TearDown() override {
    for (uint32_t i = 1; i <= page_count; ++i) page_register(i, saved[i]);
    pages_reset();
  }
  page_ops saved[page_count + 1];
};
}  // namespace

TEST_F(fake_page, NewPageIsDrawnThenTicksFromTheNextTick) {
  current_page = id;
  page_dispatch(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"init", "draw"}));
  EXPECT_EQ(drawn_page, id);
  calls.clear();
  page_dispatch(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"tick"}));
  calls.clear();
  page_dispatch(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"click"}));
}

TEST_F(fake_page, PageWithoutTickOnlyInitsWhenNotReady) {
  page_ops ops = page_lookup(id);
  ops.tick = nullptr;
  page_register(id, ops);
  current_page = id;
  drawn_page = id;  // already shown, but never initialised
  page_dispatch(0);
  page_dispatch(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"init"}));
}

// An id outside the table reaches no page: none of its operations runs (the
// click first, on its own), the page shown stays the one shown, and the
// keys typed stay queued. (Reading past the table's end is what the
// sanitizer build sees.)
TEST_F(fake_page, IdsOutsideTheTableDoNothing) {
  for (uint32_t bad : {0u, page_count + 1, page_count + 2, 1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    drawn_page = page_main;
    key_queue[0] = 'A';
    key_count = 1;
    current_page = bad;
    page_dispatch(1);
    page_dispatch(0);
    page_dispatch(0);
    EXPECT_EQ(current_page, bad);
    EXPECT_EQ(drawn_page, uint32_t(page_main));
    EXPECT_EQ(key_count, 1);
  }
  key_count = 0;
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(other_calls.empty());
}

TEST(Timers, PageTimerExpiresEveryTickOthersCountTenMs) {
  page_timer = soft_timer{};
  main_page_timer = soft_timer{};
  main_page_timer.period_ms = 30;
  timers_tick();
  EXPECT_EQ(page_timer.expired, 1);
  EXPECT_EQ(main_page_timer.elapsed_ms, 10);
  timers_tick();
  timers_tick();
  EXPECT_EQ(main_page_timer.expired, 0);
  EXPECT_EQ(main_page_timer.elapsed_ms, 30);
  timers_tick();
  EXPECT_EQ(main_page_timer.expired, 1);
}
