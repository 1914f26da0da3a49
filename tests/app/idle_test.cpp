// An idle tick shows nothing: once a page is drawn and shown, ticks that
// change nothing make no drawing call and present nothing, on every page.
// (The assistant ticks a hundred times a second for hours; what an idle tick
// does, it does all the time.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages.h"
#include "base/input.h"
#include "display/gfx.h"
#include "platform/headless.h"
#include "support/harness.h"

namespace {
struct shown {
  uint64_t draws;
  uint64_t presents;
  uint64_t rows;
};

shown now() { return {gfx_draw_count, headless_counts().presents, headless_counts().rows}; }
}  // namespace

TEST(IdleTicks, TheMainPageIsDrawnAndShownOnceThenNothing) {
  harness h;
  const shown start = now();
  h.tick(20);
  const shown drawn = now();
  EXPECT_GT(drawn.draws, start.draws);
  // Shown once, whole, at the first repaint.
  EXPECT_EQ(drawn.presents - start.presents, 1u);
  EXPECT_EQ(drawn.rows - start.rows, uint64_t(frame_height));
  // Ten seconds: connection attempts, the page's timers, the links' steps.
  h.tick(1000);
  const shown idle = now();
  EXPECT_EQ(idle.draws, drawn.draws);
  EXPECT_EQ(idle.presents, drawn.presents);
  // The pointer moving over the page changes nothing on it either.
  for (int i = 0; i < 50; ++i) {
    h.move(100 + i * 7, 300 + i * 3);
    h.tick();
  }
  h.tick(20);
  EXPECT_EQ(now().draws, drawn.draws);
  EXPECT_EQ(now().presents, drawn.presents);
}

TEST(IdleTicks, EveryPageOnceDrawnDrawsNothingWhileNothingHappens) {
  harness h;
  h.tick(20);
  // The Main page, shown since start-up, last: each page is entered anew.
  std::vector<uint32_t> pages;
  for (uint32_t page = 2; page <= page_count; ++page) pages.push_back(page);
  pages.push_back(page_main);
  for (const uint32_t page : pages) {
    SCOPED_TRACE("page " + std::to_string(page));
    const shown entered = now();
    current_page = page;
    // Drawn in full, its first ticks, and the repaint that shows it.
    h.tick(30);
    // Every page stays when entered with nothing to do: what is measured
    // below is this page's idleness, not that of a page it went on to.
    ASSERT_EQ(current_page, page);
    ASSERT_EQ(drawn_page, page);
    const shown before = now();
    EXPECT_GT(before.draws, entered.draws) << "the page was never drawn";
    EXPECT_GT(before.presents, entered.presents) << "the page was never shown";
    h.tick(300);
    const shown after = now();
    EXPECT_EQ(after.draws, before.draws);
    EXPECT_EQ(after.presents, before.presents);
    EXPECT_EQ(current_page, page);
  }
}

TEST(IdleTicks, AChangeIsShownOnceWithinATenthOfASecond) {
  harness h;
  h.tick(20);
  const shown before = now();
  draw_colour = 0x001F;
  gfx_fill(10, 20, 30, 5);
  h.tick(10);
  const shown after = now();
  EXPECT_EQ(after.presents - before.presents, 1u);
  // Only the rows drawn on (and the one each side the dirty area keeps).
  EXPECT_LE(after.rows - before.rows, 7u);
  h.tick(100);
  EXPECT_EQ(now().presents, after.presents);
}
