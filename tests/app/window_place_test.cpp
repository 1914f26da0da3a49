// Where the window goes and at which scale, worked out by the platform for
// both window backends: a scale asked for is lowered until the window with
// its frame fits the usable area, and a window larger than the area keeps
// its top-left corner on it.
#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

TEST(WindowPlace, AScaleAskedForIsLoweredUntilTheWindowAndItsFrameFit) {
  struct row {
    int asked, frame_w, frame_h, usable_w, usable_h, used;
  } rows[] = {
      {3, 0, 0, 2560, 1440, 2},   // 2400 x 1800 does not fit, 1600 x 1200 does
      {2, 0, 0, 1280, 1024, 1},
      {4, 0, 0, 640, 480, 1},     // never below 1
      {2, 0, 0, 1600, 1200, 2},   // exactly the area: it fits
      {2, 0, 30, 1600, 1200, 1},  // the title bar makes it too tall
      {2, 16, 39, 1616, 1239, 2},
      {2, 16, 39, 1616, 1238, 1},
      {4, 0, 0, 3840, 2400, 4},
      {9, 0, 0, 8000, 8000, 4},   // no more than the largest factor
      {3, 0, 0, 0, 0, 3},         // the area unknown: as asked
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.asked) + " on " + std::to_string(r.usable_w) + " x " + std::to_string(r.usable_h));
    EXPECT_EQ(plat_scale_that_fits(r.asked, 800, 600, r.frame_w, r.frame_h, r.usable_w, r.usable_h), r.used);
  }
}

TEST(WindowPlace, CentredButNeverLeftOfOrAboveTheUsableArea) {
  struct row {
    int area_x, area_y, area_w, area_h, window_w, window_h, x, y;
  } rows[] = {
      {0, 0, 1920, 1080, 800, 600, 560, 240},
      {0, 0, 640, 480, 800, 600, 0, 0},        // larger than the desktop: its corner on it
      {0, 28, 1280, 996, 1600, 1200, 0, 28},   // below a top panel
      {100, 0, 700, 700, 800, 600, 100, 50},   // too wide only
      {-1920, 0, 1920, 1080, 816, 639, -1368, 220},  // a display left of the first
  };
  for (const row& r : rows) {
    int x = -1, y = -1;
    plat_window_place(r.area_x, r.area_y, r.area_w, r.area_h, r.window_w, r.window_h, x, y);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(y, r.y);
  }
}

}  // namespace
