// The Information page's message lines lie 18 pixels apart while font 0
// inks 19 rows: every line keeps its descenders (the 19th row), whether more
// lines follow it or not, and a new message leaves nothing of an older one.
#include <string>

#include "page_fixture.h"

namespace {

using information_lines_test = page_test;

// Pixels of the message colour (0xF800, pure blue) on one frame row.
int message_ink_on_row(const harness& h, int y) {
  int n = 0;
  for (int x = 0; x < 800; ++x)
    if (h.pixel(x, y) == 0x0000FFu) ++n;
  return n;
}

TEST_F(information_lines_test, DescendersOfEveryLineStayAndOldLinesGo) {
  struct row {
    const char* message;
    int lines;
  } rows[] = {
      // One line with descenders (p, g, j, y): nothing below may cut them.
      {"Please plug in the jumpy gauge lead", 1},
      // Three lines, each with descenders, each followed by another.
      {"Please plug in the jumpy gauge lead, plug in the jumpy USB cable, then the gauge gets ready quickly", 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    info_show(r.message);
    info_return_page = page_main;
    enter(page_information);
    h->tick();
    for (int l = 0; l < r.lines; ++l)
      EXPECT_GT(message_ink_on_row(*h, 200 + 18 * l + 18), 0) << "line " << l << " lost its descenders";
    h->tick();
    current_page = page_main;
  }
  // A short message after the long one: no line or descender of the old one stays.
  info_show("Saved");
  info_return_page = page_main;
  enter(page_information);
  h->tick();
  for (int y = 218; y < 200 + 18 * 2 + 19; ++y) EXPECT_EQ(message_ink_on_row(*h, y), 0) << "row " << y;
}

}  // namespace
