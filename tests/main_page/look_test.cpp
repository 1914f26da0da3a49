// The Main page as the user sees it: the list's stripes across the panel,
// the title bar whole while a transfer hides Exit and Setup, the progress of
// a transfer on the selection's own stripes and clear of the panel's edge,
// texts clear of the buttons, and Exit in a place of its own.
#include "main_fixture.h"
#include "support/look.h"

namespace main_test {
namespace {

constexpr uint32_t white = 0xFFFFFF;

// The middle row of a line of the list or of the selection.
int list_line_y(int r) { return 284 + 21 * r + 15; }
int selection_line_y(int i) { return 214 + 21 * i + 10; }

TEST_F(main_page_test, the_list_stripes_run_across_the_whole_panel) {
  for (int i = 0; i < 14; ++i)
    ASSERT_EQ(fs_write_file(("Picture " + std::to_string(i)).c_str(), "", "Picture", "1.00", "x", 1),
              fs_ok);
  click_button(main_store_pictures);
  h->tick();
  ASSERT_EQ(list_count, 14);
  const button_rec& panel = *main_buttons[main_list_panel];
  // Line 1 is striped: its colour at the left, before the name, is no white;
  // the same colour runs past the line's button to the panel's right side.
  const uint32_t stripe = h->pixel(panel.x + 16, list_line_y(1));
  ASSERT_NE(stripe, white);
  EXPECT_EQ(h->pixel(panel.x + 16, list_line_y(0)), white);  // line 0 is not
  for (int x : {360, 400, 440, int(panel.x + panel.width) - 10})
    EXPECT_EQ(h->pixel(x, list_line_y(1)), stripe) << "x " << x;
}

TEST_F(main_page_test, a_transfer_hides_exit_and_setup_without_a_gap_in_the_title_bar) {
  server_reachable = 1;
  open_server_list(main_server_pictures, "TW Pictures Categories List", {"Locomotives"});
  serve("TW Locomotives", names_data({"Blue Engine", "Red Diesel"}), "List");
  click_row(0);
  ASSERT_TRUE(settle());
  click_row(0);
  click_row(1);
  for (const char* n : {"Blue Engine", "Red Diesel"}) serve(n, std::vector<uint8_t>(3000, 9)).steps = 10;
  controller_starts_transfer();
  talking = true;
  h->tick(2);
  ASSERT_EQ(transfer_active, 1);
  // The bar, its mark and its title drawn again change nothing: no blank
  // box where a hidden button stood.
  const button_rec& bar = *main_buttons[main_title_button];
  EXPECT_EQ(look::changed_by(look::of(bar),
                             [] {
                               widget_draw_button(main_buttons[main_title_button]);
                               widget_draw_button(main_buttons[main_logo_button]);
                               widget_draw_field(main_fields[main_title_field], main_title_text);
                             }),
            0);
  // Exit and Setup are gone (the page's white or the bar, not their pictures).
  for (int b : {main_exit_button, main_setup_button})
    EXPECT_FALSE(look::shows(*main_buttons[b])) << "button " << b << " still shown";
}

TEST_F(main_page_test, transfer_progress_stays_on_the_selection_stripes_and_clear_of_the_edge) {
  server_reachable = 1;
  open_server_list(main_server_pictures, "TW Pictures Categories List", {"Locomotives"});
  serve("TW Locomotives", names_data({"Blue Engine", "Red Diesel", "Green Tank", "Shunter"}), "List");
  click_row(0);
  ASSERT_TRUE(settle());
  for (int r = 0; r < 4; ++r) click_row(r);
  ASSERT_EQ(selection_count, 4);
  for (const char* n : {"Blue Engine", "Red Diesel", "Green Tank", "Shunter"})
    serve(n, std::vector<uint8_t>(3000, 9)).steps = 10;
  const button_rec& panel = *main_buttons[main_selection_panel];
  // Line 1 is striped: its colour right of the name, where no text lies.
  const uint32_t stripe = h->pixel(700, selection_line_y(1));
  ASSERT_NE(stripe, white);
  controller_starts_transfer();
  talking = true;
  h->clear_texts();
  ASSERT_TRUE(tick_until([] { return files_ready >= 2 && selection[2].progress >= 30; }, 400));
  h->tick();
  h->screenshot("main_page_transfer_progress");
  // The hidden remove buttons leave the stripes whole (line 3 has no
  // progress yet).
  EXPECT_EQ(h->pixel(760, selection_line_y(3)), stripe);
  // Line 1's progress: "100%", on the stripe, away from the panel's edge.
  const gfx_text_record* done = nullptr;
  for (const gfx_text_record& t : h->texts())
    if (t.text == "100%" && t.y == 215 + 21) done = &t;
  ASSERT_NE(done, nullptr);
  const look::box text = look::of(*done);
  EXPECT_LE(text.right(), panel.x + panel.width - 6) << "100% at " << look::str(text);
  for (int x : {text.x - 2, text.right() + 1}) EXPECT_EQ(h->pixel(x, selection_line_y(1)), stripe) << "x " << x;
  // Between the name and the progress, and around it, the stripe is whole.
  for (int x = 620; x < panel.x + panel.width - 8; x += 4) {
    const uint32_t p = h->pixel(x, 214 + 21);  // above the progress's first row
    EXPECT_EQ(p, stripe) << "x " << x;
  }
}

TEST_F(main_page_test, texts_stay_clear_of_the_buttons_and_exit_has_a_place_of_its_own) {
  h->clear_texts();
  current_page = page_setup;
  h->tick(2);
  current_page = page_main;
  h->tick(2);
  for (const char* prefix : {"Free Storage = ", "Revision "}) {
    const gfx_text_record* t = nullptr;
    for (const gfx_text_record& r : h->texts())
      if (r.text.rfind(prefix, 0) == 0) t = &r;
    ASSERT_NE(t, nullptr) << prefix;
    for (int b = 0; b < main_button_count; ++b) {
      if (b == main_transfer_picture) continue;  // drawn over the list only while a transfer runs
      EXPECT_FALSE(look::overlap(look::of(*t), look::of(*main_buttons[b])))
          << t->text << " " << look::str(look::of(*t)) << " and button " << b;
    }
  }
  // Exit stands on the page's white, apart from every other button.
  const look::box exit = look::of(*main_buttons[main_exit_button]);
  for (int b = 1; b < main_button_count; ++b) {
    if (b == main_transfer_picture) continue;
    EXPECT_FALSE(look::overlap(exit, look::of(*main_buttons[b]))) << "button " << b;
  }
}

// Every page whose way back leads to this page: a second click at the same
// place (a double click, or an impatient one) must not end the program.
TEST_F(main_page_test, two_clicks_on_a_way_back_never_end_the_program) {
  const struct {
    uint32_t page;
    const char* layout;
    int back;  // the layout button that goes back to this page
  } pages[] = {{page_setup, "QA PageSetup", 1},
               {page_project_manager, "QA ProjectManager", 1},
               {page_light_effects, "QA LightEffectManager", 1},
               {page_pictures, "QA PictureManager", 2},
               {page_sounds, "QA SoundManager", 1}};
  for (const auto& p : pages) {
    SCOPED_TRACE("page " + std::to_string(p.page));
    current_page = p.page;
    h->tick(2);
    ASSERT_EQ(h->page(), p.page);
    const button_rec back = look::layout_record(p.layout, p.back);
    click_on(back);
    h->tick(2);
    ASSERT_EQ(h->page(), uint32_t(page_main));
    click_on(back);
    h->tick(2);
    EXPECT_FALSE(exit_requested);
    exit_requested = false;
    current_page = page_main;
    h->tick(2);
  }
}

}  // namespace
}  // namespace main_test
