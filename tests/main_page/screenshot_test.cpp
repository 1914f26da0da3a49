// Pictures of the Main page for a person to look at (build/screenshots/):
// a server list open with a selection being made, and a transfer under way.
#include "main_fixture.h"

namespace main_test {
namespace {

TEST_F(main_page_test, screenshots_of_a_list_a_selection_and_a_transfer) {
  server_reachable = 1;
  link_status_shown = 1;
  open_server_list(main_server_pictures, "TW Pictures Categories List",
                   {"Locomotives", "Stations", "Scenery"});
  serve("TW Locomotives", names_data({"Blue Engine", "Green Tank Engine", "Red Diesel",
                                      "Shunter 08", "Express 4-6-2"}),
        "List");
  click_row(0);
  ASSERT_TRUE(settle());
  click_row(0);
  click_row(2);
  click_row(4);
  h->tick();
  ASSERT_EQ(selection_count, 3);
  const std::string list = h->screenshot("main_page_server_list");
  EXPECT_FALSE(list.empty());
  // The selection lines carry the names at their places.
  const gfx_text_record* t = h->find_text("Red Diesel");
  ASSERT_TRUE(t);
  int count = 0;
  for (const gfx_text_record& r : h->texts())
    if (r.text == "Red Diesel" && r.x == 520 && r.y == 214 + 21) ++count;
  EXPECT_GE(count, 1);

  for (const char* n : {"Blue Engine", "Red Diesel", "Express 4-6-2"})
    serve(n, std::vector<uint8_t>(3000, 9)).steps = 10;
  controller_starts_transfer();
  talking = true;
  ASSERT_TRUE(tick_until([] { return files_ready == 1 && selection[1].progress >= 50; }, 400));
  h->tick();
  EXPECT_FALSE(h->screenshot("main_page_transfer").empty());
  std::printf("screenshots: %s and main_page_transfer.png beside it\n", list.c_str());
}

}  // namespace
}  // namespace main_test
