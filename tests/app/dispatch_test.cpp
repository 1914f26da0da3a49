#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages.h"
#include "app/shell.h"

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

// Registers a recording page at `id` for the test and puts the real one back.
class fake_page : public ::testing::Test {
 protected:
  static constexpr uint32_t id = page_select_file;
  void SetUp() override {
    saved = page_lookup(id);
    page_ops ops;
    ops.init = fake_init;
    ops.tick = fake_tick;
    ops.click = fake_click;
    ops.draw = fake_draw;
    ops.ready = &fake_ready;
    page_register(id, ops);
    pages_reset();
    calls.clear();
  }
  void TearDown() override {
    page_register(id, saved);
    pages_reset();
  }
  page_ops saved;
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

TEST_F(fake_page, IdsOutsideTheTableDoNothing) {
  for (uint32_t bad : {0u, 16u, 1000u}) {
    current_page = bad;
    page_dispatch(0);
    page_dispatch(1);
    EXPECT_EQ(drawn_page, 0u);
  }
  EXPECT_TRUE(calls.empty());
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
