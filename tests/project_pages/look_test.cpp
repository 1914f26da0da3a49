// The project pages as the user sees them: every box of a button row seen
// whole, the Project Manager's list heading on top of its panel, the
// program's scroll buttons beside the lines they scroll, readable notes.
// Each test also writes its page as a PNG (build folder, screenshots/).
#include "project_page_fixture.h"
#include "support/look.h"

namespace {

class look_test : public project_page_test {
 protected:
  static void put_project(const char* name) {
    project_reset();
    std::strcpy(open_project.project_name, name);
    std::strcpy(open_project.module_name, "KT-4");
    ASSERT_EQ(project_save(), 1);
    project_reset();
  }
  static void set_program(const std::vector<uint8_t>& code) {
    std::memcpy(open_project.program, code.data(), code.size());
    open_project.program_length = uint8_t(code.size());
    open_project.instruction_count = uint8_t(program_count());
  }
  // The current page drawn again in full, as when it is entered.
  void redraw() {
    drawn_page = 0;
    h->tick();
  }
  void shoot(const char* name) { EXPECT_FALSE(h->screenshot(name).empty()) << name; }
};

TEST_F(look_test, every_box_of_a_button_row_is_seen_whole_and_a_press_is_one_action) {
  make_project("Signal Box", np_kt4);
  add_buttons(3);
  open_project.buttons[1].toggle = 1;
  redraw();  // in full, with a toggle on
  shoot("edit_page");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const edit_page_row& r = edit_page_rows[i];
    const struct {
      const char* what;
      const button_rec& b;
    } boxes[] = {{"preview", r.preview},        {"name box", r.name_box},
                 {"toggle box", r.toggle_box},  {"picture box", r.picture_box},
                 {"delete box", r.delete_box}};
    for (const auto& a : boxes)
      for (const auto& b : boxes) {
        if (&a.b == &b.b) continue;
        EXPECT_FALSE(look::overlap(look::of(a.b), look::of(b.b)))
            << a.what << " " << look::str(look::of(a.b)) << " and " << b.what << " "
            << look::str(look::of(b.b));
      }
    // The name box carries the name drawn on it; the others show their
    // pictures whole ("Toggle" not cut by the picture box).
    for (const auto& a : boxes) {
      if (&a.b == &r.name_box) continue;
      EXPECT_TRUE(look::shows(a.b)) << a.what;
    }
  }
  // The caption on the controller's case shows after the screen is drawn.
  EXPECT_EQ(look::hidden_ink(field_pool[9], "Handheld Controller  Screen"), 0);
  // Each box's last column acts on that box alone.
  const edit_page_row& r = edit_page_rows[0];
  h->click(r.toggle_box.x + r.toggle_box.width - 1, r.toggle_box.y + 20);
  EXPECT_EQ(open_project.buttons[0].toggle, 1);
  EXPECT_EQ(h->page(), page_edit_page);
  h->click(r.picture_box.x, r.picture_box.y + 20);
  h->tick();
  EXPECT_EQ(open_project.buttons[0].toggle, 1);
  EXPECT_EQ(h->page(), page_select_button);
}

// The buttons on the dark controller-screen panel show no white corners:
// their rounded corners show the panel, as on the white page they show the
// page.
TEST_F(look_test, button_corners_show_the_screen_panel_under_them) {
  make_project("Signal Box", np_kt4);
  add_buttons(2);
  // Button 1 gets picture 5 of "QA Buttons"; button 2 keeps none.
  click_on(edit_page_rows[0].picture_box);
  h->tick();
  ASSERT_EQ(h->page(), page_select_button);
  // On the Select Button page the corners are the page's white.
  const button_rec& pick = button_pick_buttons[5];
  EXPECT_EQ(h->pixel(pick.x, pick.y), 0xFFFFFFu);
  click_on(pick);
  h->tick(2);
  ASSERT_EQ(h->page(), page_edit_page);
  ASSERT_EQ(open_project.buttons[0].icon, 5);
  // Each button dragged to a place of its own on the panel (the last first:
  // of buttons on one another the last is dragged).
  const int to[2][2] = {{100, 60}, {100, 140}};
  for (int i : {1, 0}) {
    const button_rec& s = edit_page_rows[i].screen;
    h->press(s.x + 30, s.y + 10);
    h->tick();
    h->move(button_pool[3].x + to[i][0] + 30, button_pool[3].y + to[i][1] + 10);
    h->tick();
    h->release();
    h->tick();
    ASSERT_EQ(open_project.buttons[i].x, to[i][0]);
    ASSERT_EQ(open_project.buttons[i].y, to[i][1]);
  }
  redraw();
  shoot("edit_page_button_corners");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("button " + std::to_string(i + 1));
    const button_rec& s = edit_page_rows[i].screen;
    // A corner pixel has the colour of the panel beside the button in its
    // row (the panel shades from top to bottom only).
    for (int y : {int(s.y), s.y + 39})
      for (int x : {int(s.x), s.x + 59}) {
        const int outside = x == s.x ? x - 1 : x + 1;
        EXPECT_NE(h->pixel(x, y), 0xFFFFFFu) << x << "," << y;
        EXPECT_EQ(h->pixel(x, y), h->pixel(outside, y)) << x << "," << y;
      }
    // The middle of the button is its picture, not the panel.
    EXPECT_NE(h->pixel(s.x + 30, s.y + 2), h->pixel(s.x - 1, s.y + 2));
    // In the row on the white page the preview's corners are white.
    const button_rec& p = edit_page_rows[i].preview;
    EXPECT_EQ(h->pixel(p.x, p.y), 0xFFFFFFu);
  }
}

TEST_F(look_test, the_edit_page_note_is_in_the_larger_font_and_clear_of_the_screen_case) {
  make_project("Signal Box", np_kt4);
  h->clear_texts();
  redraw();
  for (const char* note : {"NOTE: You can drag", "buttons to position them."}) {
    const gfx_text_record* t = h->find_text(note);
    ASSERT_NE(t, nullptr) << note;
    EXPECT_NE(t->font, 1) << note << " is drawn in the 14-pixel font";
    for (int b = 0; b <= 15; ++b)
      EXPECT_FALSE(look::overlap(look::of(*t), look::of(button_pool[b])))
          << note << " " << look::str(look::of(*t)) << " runs into button " << b;
  }
}

TEST_F(look_test, the_project_list_heading_shows_on_its_panel_after_every_drawing_of_the_list) {
  put_project("Yard~");
  put_project("Crossing~");
  enter(page_project_manager);
  shoot("project_manager");
  EXPECT_EQ(look::hidden_ink(field_pool[1], "Project Files"), 0);
  EXPECT_EQ(look::hidden_ink(field_pool[2], "on this computer"), 0);
  // The heading is text on the panel's title strip, not on the page's white.
  const look::box panel = look::of(button_pool[2]);
  EXPECT_TRUE(look::overlap(look::of(field_pool[1]), panel));
  // Deleting a project (after its question) draws the list again: the
  // heading stays.
  h->click(288 + 20, 112 + 10);
  answer(true);
  ASSERT_EQ(project_list_count, 1);
  EXPECT_EQ(look::hidden_ink(field_pool[1], "Project Files"), 0);
  EXPECT_EQ(look::hidden_ink(field_pool[2], "on this computer"), 0);
}

TEST_F(look_test, the_program_s_scroll_buttons_stand_beside_its_lines) {
  make_project("Yard", np_kt4);
  std::vector<uint8_t> code = {0x00};
  for (int k = 0; k < 15; ++k) code.insert(code.end(), {0x06, 0x00, 0x40});
  code.push_back(0x12);
  set_program(code);
  open_project.variable_count = 1;
  std::strcpy(open_project.variable_names[0], "Speed");
  go_program();
  const button_rec& up = button_pool[13];
  const button_rec& down = button_pool[14];
  // The lines span y 45 .. 352; between a line's last operand box (ending at
  // x 641) and its insert button (x 714) nothing else stands.
  for (const button_rec* b : {&up, &down}) {
    EXPECT_GE(b->y, 45);
    EXPECT_LE(b->y + b->height, 45 + 14 * 22);
    EXPECT_GE(b->x, 456 + 186);
    EXPECT_LE(b->x + b->width, 714);
  }
  EXPECT_LT(up.y, down.y);
  // Both shown once the list is scrolled into the middle of the program.
  click_on(down);
  ASSERT_EQ(program_top, 1);
  EXPECT_TRUE(look::shows(up));
  EXPECT_TRUE(look::shows(down));
  // An instruction built on the line beside a scroll button leaves it whole.
  insert_on_line(0);
  EXPECT_TRUE(look::shows(up));
  palette(program_op_copy);
  EXPECT_TRUE(look::shows(up));
  cancel();
  insert_on_line(12);
  palette(program_op_copy);
  EXPECT_TRUE(look::shows(down));
  shoot("edit_program");
}

}  // namespace
