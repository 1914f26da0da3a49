// Edit Project Page: buttons added, dragged, renamed, toggled, given a
// picture and deleted; the project picture; saving and leaving.
#include "project_page_fixture.h"

namespace {

constexpr int panel_x = 442, panel_y = 176;

class edit_page_test : public project_page_test {
 protected:
  void SetUp() override {
    project_page_test::SetUp();
    make_project("Yard", np_kt4);
  }
  static std::string stored_category(const char* name) {
    char out[fs_name_size] = {};
    fs_field(fs_find(name), 2, out);
    return out;
  }
  // The middle of a row widget.
  void press_row(const button_rec& b) { click_on(b); }
  void drag(int from_x, int from_y, int to_x, int to_y) {
    h->press(from_x, from_y);
    h->tick();
    h->move(to_x, to_y);
    h->tick();
    h->release();
    h->tick();
  }
};

TEST_F(edit_page_test, buttons_are_added_to_eight_and_placed_on_the_screen_panel) {
  EXPECT_TRUE(drawn("Edit Project Page"));
  EXPECT_TRUE(drawn("Yard~"));
  EXPECT_TRUE(drawn("KT-4"));
  add_buttons(3);
  EXPECT_EQ(open_project.button_count, 3);
  EXPECT_TRUE(open_project.project_modified);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(row(i).preview.y, 170 + 44 * i);
    EXPECT_EQ(row(i).screen.x, panel_x + open_project.buttons[i].x);
    EXPECT_EQ(row(i).screen.y, panel_y + open_project.buttons[i].y);
    EXPECT_TRUE(drawn("Button " + std::to_string(i + 1)));
  }
  // The first sits where a new entry stands, the next beside it.
  EXPECT_EQ(open_project.buttons[0].x, 0);
  EXPECT_EQ(open_project.buttons[0].y, 25);
  EXPECT_EQ(open_project.buttons[1].y, 25);
  // A row is drawn for each button, and only for them.
  EXPECT_FALSE(white(row(2).delete_box.x + 4, row(2).delete_box.y + 20));
  EXPECT_TRUE(white(row(3).delete_box.x + 4, row(3).delete_box.y + 20));
  add_buttons(5);
  EXPECT_EQ(open_project.button_count, 8);
  add_buttons(1);
  EXPECT_EQ(message(), "Error - Can not add button! No more buttons allowed.");
  message_exit();
  EXPECT_EQ(h->page(), page_edit_page);
  EXPECT_EQ(open_project.button_count, 8);
}

// A new button is placed where it covers no other, whatever stands where:
// eight added one after the other, or added between drags, all show whole.
TEST_F(edit_page_test, a_new_button_never_covers_another) {
  auto covers = [](const project_button& a, const project_button& b) {
    return a.x < b.x + 60 && b.x < a.x + 60 && a.y < b.y + 40 && b.y < a.y + 40;
  };
  auto check = [&] {
    for (int i = 0; i < open_project.button_count; ++i) {
      const project_button& a = open_project.buttons[i];
      EXPECT_LE(a.x, 260) << i;
      EXPECT_GE(a.y, 25) << i;
      EXPECT_LE(a.y, 200) << i;
      for (int k = 0; k < i; ++k)
        EXPECT_FALSE(covers(a, open_project.buttons[k]))
            << "button " << i + 1 << " at " << a.x << "," << a.y << " covers button " << k + 1 << " at "
            << open_project.buttons[k].x << "," << open_project.buttons[k].y;
      // What the user sees: the button's picture on the panel where the
      // project has it.
      EXPECT_EQ(row(i).screen.x, panel_x + a.x) << i;
      EXPECT_EQ(row(i).screen.y, panel_y + a.y) << i;
      EXPECT_EQ(h->pixel(panel_x + a.x + 30, panel_y + a.y + 2),
                h->pixel(row(i).preview.x + 30, row(i).preview.y + 2))
          << i;
    }
  };
  add_buttons(2);
  check();
  add_buttons(6);
  ASSERT_EQ(open_project.button_count, 8);
  check();
  EXPECT_FALSE(h->screenshot("edit_page_eight_new_buttons").empty());

  // Buttons dragged about first, each new one added after a drag: the new
  // ones find room the dragged ones left.
  make_project("Depot", np_kt4);
  const int places[][2] = {{40, 40}, {130, 90}, {10, 150}, {200, 180}, {100, 200}, {220, 60}, {70, 110}};
  for (const auto& p : places) {
    add_buttons(1);
    const int i = open_project.button_count - 1;
    drag(row(i).screen.x + 30, row(i).screen.y + 10, panel_x + p[0] + 30, panel_y + p[1] + 10);
    ASSERT_EQ(open_project.buttons[i].x, p[0]);
    ASSERT_EQ(open_project.buttons[i].y, p[1]);
  }
  add_buttons(1);
  ASSERT_EQ(open_project.button_count, 8);
  check();
}

TEST_F(edit_page_test, dragging_stays_inside_the_screen_and_stores_the_place_on_release) {
  add_buttons(3);
  const int x2 = open_project.buttons[2].x, y2 = open_project.buttons[2].y;
  drag(panel_x + x2 + 8, panel_y + y2 + 9, 0, 599);
  EXPECT_EQ(open_project.buttons[2].x, 1);
  EXPECT_EQ(open_project.buttons[2].y, 200);
  EXPECT_EQ(open_project.buttons[0].x, 0);
  EXPECT_EQ(open_project.buttons[0].y, 25);
  EXPECT_EQ(row(2).screen.x, panel_x + 1);
  EXPECT_EQ(row(2).screen.y, panel_y + 200);

  drag(panel_x + 1 + 5, panel_y + 200 + 5, 600, 300);
  EXPECT_EQ(open_project.buttons[2].x, 600 - 5 - panel_x);
  EXPECT_EQ(open_project.buttons[2].y, 300 - 5 - panel_y);
  // The button is drawn where it now stands (the same picture as its row's
  // preview), and no longer where it was.
  EXPECT_EQ(h->pixel(595 + 30, 295 + 3), h->pixel(10 + 30, 170 + 88 + 3));
  EXPECT_NE(h->pixel(panel_x + 1 + 30, panel_y + 200 + 3), h->pixel(10 + 30, 170 + 88 + 3));

  // Up and right beyond the panel: the other two clamps.
  drag(600, 300, 799, 0);
  EXPECT_EQ(open_project.buttons[2].x, 260);
  EXPECT_EQ(open_project.buttons[2].y, 25);

  // A move with no drag under way moves nothing.
  h->move(500, 300);
  h->tick();
  EXPECT_EQ(open_project.buttons[0].x, 0);
}

TEST_F(edit_page_test, renaming_refuses_names_in_use_including_its_own) {
  add_buttons(2);
  press_row(row(0).name_box);
  EXPECT_STREQ(kb_title, "Button Name");
  EXPECT_EQ(kb_max_length, 12);
  h->clear_texts();
  keyboard_answer("Gate");
  EXPECT_STREQ(open_project.buttons[0].name, "Gate");
  EXPECT_STREQ(open_project.input_names[8], "Gate");
  EXPECT_TRUE(drawn("Gate"));

  for (const char* used : {"Gate", "Button 2", "Motor 1", "Input 3"}) {
    SCOPED_TRACE(used);
    press_row(row(0).name_box);
    keyboard_answer(used);
    EXPECT_EQ(message(), "Error - Variable name already used.  Please use a different name.");
    message_exit();
    EXPECT_EQ(h->page(), page_edit_page);
    EXPECT_STREQ(open_project.buttons[0].name, "Gate");
  }
  press_row(row(1).name_box);
  keyboard_cancel();
  EXPECT_STREQ(open_project.buttons[1].name, "Button 2");
}

TEST_F(edit_page_test, the_toggle_box_switches_and_shows_its_state) {
  add_buttons(2);
  const uint32_t off = h->pixel(row(1).toggle_box.x + 11, row(1).toggle_box.y + 15);
  press_row(row(1).toggle_box);
  EXPECT_EQ(open_project.buttons[1].toggle, 1);
  EXPECT_EQ(open_project.buttons[0].toggle, 0);
  EXPECT_EQ(row(1).toggle_box.picture, 10);
  EXPECT_NE(h->pixel(row(1).toggle_box.x + 11, row(1).toggle_box.y + 15), off);
  press_row(row(1).toggle_box);
  EXPECT_EQ(open_project.buttons[1].toggle, 0);
  EXPECT_EQ(row(1).toggle_box.picture, 9);
  EXPECT_EQ(h->pixel(row(1).toggle_box.x + 11, row(1).toggle_box.y + 15), off);
}

TEST_F(edit_page_test, a_picture_is_chosen_on_the_select_button_page) {
  add_buttons(2);
  press_row(row(0).picture_box);
  h->tick();
  ASSERT_EQ(h->page(), page_select_button);
  click_on(button_pick_buttons[5]);
  h->tick(2);
  ASSERT_EQ(h->page(), page_edit_page);
  EXPECT_EQ(open_project.buttons[0].icon, 5);
  EXPECT_EQ(row(0).preview.source, 2);
  EXPECT_EQ(row(0).preview.picture, 5);
  EXPECT_EQ(row(0).screen.picture, 5);
  // Leaving the Select Button page without a choice (Back or Escape)
  // changes nothing: neither a button never given a picture nor one that
  // has one.
  for (int i : {1, 0}) {
    const uint8_t before = open_project.buttons[i].icon;
    for (bool escape : {false, true}) {
      SCOPED_TRACE(std::to_string(i) + (escape ? " Escape" : " Back"));
      press_row(row(i).picture_box);
      h->tick();
      ASSERT_EQ(h->page(), page_select_button);
      if (escape)
        h->key(27);
      else
        click_on(button_pool[1]);  // Back
      h->tick(2);
      ASSERT_EQ(h->page(), page_edit_page);
      EXPECT_EQ(open_project.buttons[i].icon, before);
      EXPECT_EQ(row(i).screen.source, before == 255 ? 0 : 2);
    }
  }
  EXPECT_EQ(open_project.buttons[1].icon, 255);
}

// The picture box ends where the delete box begins: one press, one action.
TEST_F(edit_page_test, a_press_on_a_row_acts_on_one_widget) {
  add_buttons(3);
  const int y = row(2).picture_box.y + 20;
  h->click(row(2).picture_box.x + 59, y);  // the picture box's last column
  h->tick();
  EXPECT_EQ(h->page(), page_select_button);
  EXPECT_EQ(open_project.button_count, 3);
  click_on(button_pool[1]);
  h->tick(2);
  ASSERT_EQ(h->page(), page_edit_page);
  h->click(row(2).picture_box.x + 68, y);  // once inside both boxes
  h->tick();
  EXPECT_EQ(h->page(), page_edit_page);
  EXPECT_EQ(open_project.button_count, 2);
}

TEST_F(edit_page_test, deleting_buttons_keeps_the_program_s_inputs_right) {
  add_buttons(3);
  std::strcpy(open_project.buttons[2].name, "Third");
  go_program();
  // If (third button's input, 10) = 5, built on the program editor.
  insert_on_line(0);
  palette(program_op_if);
  click_on(button_pool[9]);  // next page of inputs
  input_row(2);
  box3();
  number_answer("5");
  ASSERT_EQ(program_bytes()[1], program_op_if);
  ASSERT_EQ(program_bytes()[2], 10);
  click_on(button_pool[2]);  // back to the page editor
  h->tick();
  ASSERT_EQ(h->page(), page_edit_page);

  press_row(row(2).delete_box);
  EXPECT_EQ(message(), "Remove from logic first!");
  message_exit();
  EXPECT_EQ(open_project.button_count, 3);

  press_row(row(0).delete_box);
  EXPECT_EQ(h->page(), page_edit_page);
  ASSERT_EQ(open_project.button_count, 2);
  EXPECT_STREQ(open_project.buttons[1].name, "Third");
  EXPECT_EQ(program_bytes()[2], 9);
  char name[32];
  operand_name(program_bytes()[2], name);
  EXPECT_STREQ(name, "Third");
  // The freed row is blank.
  EXPECT_TRUE(white(row(2).delete_box.x + 4, row(2).delete_box.y + 20));
  EXPECT_TRUE(white(row(2).preview.x + 4, row(2).preview.y + 20));
}

TEST_F(edit_page_test, the_first_button_of_a_vr6_project_is_input_2) {
  make_project("Signal", np_vr6);
  add_buttons(1);
  open_project.program[1] = program_op_copy;
  open_project.program[2] = 2;  // reads the button
  open_project.program[3] = 0x40;
  open_project.program[4] = program_op_end;
  open_project.program_length = 5;
  open_project.instruction_count = 3;
  press_row(row(0).delete_box);
  EXPECT_EQ(message(), "Remove from logic first!");
}

TEST_F(edit_page_test, the_project_picture_is_drawn_when_it_names_a_picture_file) {
  std::vector<uint8_t> body = {20, 0, 10, 0};
  for (int k = 0; k < 200; ++k) body.insert(body.end(), {0x1F, 0x00});  // red
  ASSERT_EQ(fs_write_file("Station~", "User", "Picture", "1.00", body.data(), uint32_t(body.size())),
            fs_ok);
  ASSERT_EQ(fs_write_file("Bell~", "User", "Sound", "1.00", body.data(), uint32_t(body.size())),
            fs_ok);
  const uint32_t before = h->pixel(482 + 5, 231 + 5);
  click_on(button_pool[4]);
  EXPECT_STREQ(kb_title, "Picture Name");
  EXPECT_EQ(kb_max_length, 24);
  keyboard_answer("Bell~");
  EXPECT_STREQ(open_project.picture_name, "Bell~");
  EXPECT_EQ(h->page(), page_edit_page);
  EXPECT_EQ(h->pixel(482 + 5, 231 + 5), before);
  click_on(button_pool[4]);
  keyboard_answer("Station~");
  EXPECT_EQ(h->pixel(482 + 5, 231 + 5), 0xFF0000u);
  EXPECT_EQ(h->pixel(482 + 19, 231 + 9), 0xFF0000u);
  EXPECT_NE(h->pixel(482 + 20, 231 + 5), 0xFF0000u);
  EXPECT_TRUE(drawn("Station~"));
}

TEST_F(edit_page_test, save_and_save_as) {
  add_buttons(1);
  click_on(button_pool[10]);  // Save
  EXPECT_EQ(message(), "Save Complete!");
  message_exit();
  EXPECT_FALSE(open_project.project_modified);
  EXPECT_EQ(stored("Yard~").size(), 54u + 19);

  click_on(button_pool[9]);  // Save As
  EXPECT_STREQ(kb_title, "Save As");
  EXPECT_EQ(kb_max_length, 30);
  keyboard_answer("Depot");
  EXPECT_EQ(message(), "Save Complete!");
  message_exit();
  EXPECT_STREQ(open_project.project_name, "Depot~");
  EXPECT_TRUE(drawn("Depot~"));
  EXPECT_EQ(stored("Depot~"), stored("Yard~"));

  click_on(button_pool[9]);
  keyboard_answer("Depot~");
  message_exit();
  EXPECT_STREQ(open_project.project_name, "Depot~~");
  EXPECT_GE(fs_find("Depot~~"), 0);

  // A project whose name lacks the mark needs Save As.
  std::strcpy(open_project.project_name, "Factory");
  click_on(button_pool[10]);
  EXPECT_EQ(message(), "Please use Save As!");
  message_exit();
  EXPECT_LT(fs_find("Factory"), 0);
}

// Save and Save As on a store without room: nothing is stored, the project
// keeps its name and its changes, and the message promises an older copy
// only where the store holds one.
TEST_F(edit_page_test, a_full_store_keeps_what_is_stored_and_says_so) {
  enum { save = 10, save_as = 9 };
  const char* const kept = "Not enough room in the store - Project not saved! The older copy is kept.";
  const char* const none = "Not enough room in the store - Project not saved!";
  const struct {
    const char* what;
    bool saved_before;  // the store holds "Yard~" already
    int button;
    const char* said;
  } rows[] = {
      {"Save over a stored copy", true, save, kept},
      {"Save As beside a stored copy", true, save_as, kept},
      {"Save of a project never stored", false, save, none},
      {"Save As of a project never stored", false, save_as, none},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    h.reset();  // one assistant at a time: the old one's end comes first
    h = std::make_unique<harness>();
    h->tick(2);
    make_project("Yard", np_kt4);
    if (r.saved_before) {
      click_on(button_pool[save]);
      message_exit();
    }
    const std::vector<uint8_t> saved = stored("Yard~");
    ASSERT_EQ(saved.empty(), !r.saved_before);
    const uint16_t files = fs_header.file_count;
    add_buttons(2);
    fs_header.free_blocks = 0;
    click_on(button_pool[r.button]);
    if (r.button == save_as) keyboard_answer("Depot");
    EXPECT_EQ(message(), r.said);
    message_exit();
    EXPECT_EQ(h->page(), page_edit_page);
    EXPECT_TRUE(open_project.project_modified);
    EXPECT_STREQ(open_project.project_name, "Yard~");
    EXPECT_EQ(stored("Yard~"), saved);
    EXPECT_LT(fs_find("Depot~"), 0);
    EXPECT_EQ(fs_header.file_count, files);
  }
}

// Names are shared by every file of the store: Save As and Save do not
// replace a file of another kind, and say which kind it is.
TEST_F(edit_page_test, save_as_refuses_the_name_of_another_kind_of_file) {
  const uint8_t sound[14] = {1, 9, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4, 5};
  ASSERT_EQ(fs_write_file("Tone~", "", "Sound", "2.00", sound, sizeof sound), fs_ok);
  ASSERT_EQ(fs_write_file("Glow~", "", "Light Effect", "2.00", sound, 9), fs_ok);
  const uint16_t files = fs_header.file_count;
  click_on(button_pool[9]);
  keyboard_answer("Tone");
  EXPECT_EQ(message(), "Select a different file name - a Sound file has that name");
  message_exit();
  EXPECT_STREQ(open_project.project_name, "Yard~");
  EXPECT_EQ(stored_category("Tone~"), "Sound");
  EXPECT_EQ(stored("Tone~"), std::vector<uint8_t>(sound, sound + sizeof sound));
  EXPECT_EQ(fs_header.file_count, files);
  // Save under a name that has become another kind's is refused the same way.
  std::strcpy(open_project.project_name, "Glow~");
  click_on(button_pool[10]);
  EXPECT_EQ(message(), "Select a different file name - a Light Effect file has that name");
  message_exit();
  EXPECT_EQ(stored_category("Glow~"), "Light Effect");
  // A project of that name is replaced as before.
  std::strcpy(open_project.project_name, "Yard~");
  click_on(button_pool[10]);
  message_exit();
  click_on(button_pool[9]);
  keyboard_answer("Yard");
  EXPECT_EQ(message(), "Save Complete!");
}

TEST_F(edit_page_test, closing_asks_to_save_unsaved_changes) {
  // No: leaves without saving.
  add_buttons(1);
  click_on(button_pool[1]);
  EXPECT_EQ(message(), "Project Not Saved! Save now?");
  answer(false);
  EXPECT_EQ(h->page(), page_project_manager);
  EXPECT_LT(fs_find("Yard~"), 0);

  // Yes: saves and stays; a second close leaves without a question.
  make_project("Depot", np_vr7);
  add_buttons(1);
  click_on(button_pool[1]);
  answer(true);
  EXPECT_EQ(h->page(), page_edit_page);
  EXPECT_GE(fs_find("Depot~"), 0);
  EXPECT_FALSE(open_project.project_modified);
  click_on(button_pool[1]);
  h->tick();
  EXPECT_EQ(h->page(), page_project_manager);

  // Opening the name keyboard already counts as a change.
  h->click(330 + 25, 112 + 10);
  h->tick();
  ASSERT_EQ(h->page(), page_edit_page);
  EXPECT_FALSE(open_project.project_modified);
  click_on(button_pool[4]);
  keyboard_cancel();
  click_on(button_pool[1]);
  EXPECT_EQ(message(), "Project Not Saved! Save now?");
}

}  // namespace
