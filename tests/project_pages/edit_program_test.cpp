// Edit Project Program: the lists, the program lines, insertion of every
// instruction through the palette, lists, keyboards and Select Text,
// cancelling, scrolling, deleting, variables, constants and saving.
#include "project_page_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;

class edit_program_test : public project_page_test {
 protected:
  void SetUp() override {
    project_page_test::SetUp();
    make_project("Yard", np_kt4);
    add_buttons(3);
    go_program();
  }
  // The If of the first example: input 1 = 5, after Program start.
  void insert_first_if() {
    insert_on_line(0);
    palette(program_op_if);
    input_row(0);
    box3();
    number_answer("5");
  }
  bytes palette_types() const {
    return bytes(edit_program_row.palette_types,
                 edit_program_row.palette_types + edit_program_row.palette_count);
  }
  bool page_buttons_shown() const {
    // Close, Edit Page, Save, Save As and New Variable.
    for (int i : {1, 2, 6, 7, 8})
      if (white(button_pool[i].x + 2, button_pool[i].y + button_pool[i].height / 2)) return false;
    return true;
  }
  bool page_buttons_hidden() const {
    for (int i : {1, 2, 6, 7, 8})
      if (!white(button_pool[i].x + 2, button_pool[i].y + button_pool[i].height / 2)) return false;
    return true;
  }
  static void set_program(const bytes& code) {
    std::memcpy(open_project.program, code.data(), code.size());
    open_project.program_length = uint8_t(code.size());
    open_project.instruction_count = uint8_t(program_count());
  }
  // Leave and come back so the page shows a program set directly.
  void reenter() {
    click_on(button_pool[2]);
    h->tick();
    go_program();
  }
};

TEST_F(edit_program_test, a_new_program_shows_start_and_end) {
  EXPECT_TRUE(drawn("Edit Project Program"));
  EXPECT_TRUE(drawn("Constant Integers = 0 of 32"));
  EXPECT_TRUE(drawn("Constant Texts = 0 of 32"));
  EXPECT_TRUE(edit_program_line_buttons[0].insert_on);
  EXPECT_FALSE(edit_program_line_buttons[0].remove_on);
  EXPECT_FALSE(edit_program_line_buttons[1].insert_on);
  EXPECT_FALSE(edit_program_line_buttons[1].remove_on);
  EXPECT_FALSE(white(714 + 2, 45 + 10));   // insert button of line 0
  EXPECT_TRUE(white(714 + 2, 67 + 10));    // none on line 1
  EXPECT_TRUE(white(756 + 2, 45 + 10));    // no delete buttons
  EXPECT_FALSE(white(4 + 2, 45 + 10));     // Program start
  EXPECT_FALSE(white(4 + 2, 67 + 10));     // Program end
  EXPECT_TRUE(white(4 + 2, 89 + 10));      // nothing after it
  EXPECT_TRUE(page_buttons_shown());
  // The lists: 11 inputs on two pages, 6 outputs, no variables.
  EXPECT_TRUE(drawn("1 of 2"));
  EXPECT_TRUE(drawn("Input 8"));
  EXPECT_FALSE(drawn("Button 1"));
  EXPECT_TRUE(drawn("Output 8"));
  EXPECT_FALSE(white(button_pool[9].x + 2, button_pool[9].y + 14));  // next page
  EXPECT_TRUE(white(button_pool[10].x + 2, button_pool[10].y + 14));  // no previous
}

TEST_F(edit_program_test, an_if_after_program_start_with_input_1_and_constant_5) {
  insert_on_line(0);
  EXPECT_EQ(insert_state, insert_palette);
  EXPECT_EQ(palette_types(), (bytes{program_op_if, program_op_copy, program_op_task}));
  EXPECT_TRUE(page_buttons_hidden());
  EXPECT_TRUE(white(714 + 2, 45 + 10));  // line buttons are gone while building
  palette(program_op_if);
  EXPECT_EQ(insert_state, insert_condition_a);
  input_row(0);
  EXPECT_EQ(insert_state, insert_condition_b);
  EXPECT_STREQ(edit_program_pending.texts[0], "Input 1");
  box3();
  EXPECT_EQ(h->page(), page_numeric);
  EXPECT_STREQ(num_title, "Constant Integer If 2");
  EXPECT_EQ(num_min, -10000);
  EXPECT_EQ(num_max, 10000);
  h->clear_texts();
  number_answer("5");
  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_EQ(program_bytes().size(), 9u);
  EXPECT_EQ(open_project.instruction_count, 5);
  const bytes p = program_bytes();
  EXPECT_EQ((bytes{p[0], p[1], p[2], p[3], p[5], p[7], p[8]}),
            (bytes{0x00, 0x01, 0x00, 0x60, 0x04, 0x05, 0x12}));
  EXPECT_EQ(open_project.const_ints[0], 5);
  EXPECT_TRUE(drawn("Constant Integers = 1 of 32"));
  EXPECT_TRUE(page_buttons_shown());
  h->clear_texts();
  edit_program_show_lists();
  EXPECT_EQ(line_texts(1), (std::vector<std::string>{"Input 1", "5"}));
  // If: insert and delete; Else and End If: insert only; end: neither.
  const bool insert_on[] = {true, true, true, true, false};
  const bool remove_on[] = {false, true, false, false, false};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(edit_program_line_buttons[k].insert_on, insert_on[k]) << k;
    EXPECT_EQ(edit_program_line_buttons[k].remove_on, remove_on[k]) << k;
  }
}

TEST_F(edit_program_test, the_palette_follows_the_structure_rules_and_cancel_removes_it) {
  insert_first_if();
  insert_on_line(1);  // after the If
  EXPECT_EQ(palette_types(), (bytes{program_op_and, program_op_copy, program_op_task}));
  const uint32_t and_pixel = h->pixel(4 + 10, 67 + 22 + 10);
  cancel();
  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_FALSE(edit_program_row.palette_active);
  EXPECT_TRUE(page_buttons_shown());
  EXPECT_NE(h->pixel(4 + 10, 67 + 22 + 10), and_pixel);  // line 2 shows Else again
  // A press where the palette stood acts only on what is drawn there.
  h->click(4 + 10, 67 + 22 + 10);
  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_EQ(open_project.instruction_count, 5);

  insert_on_line(3);  // after the End If
  EXPECT_EQ(palette_types(), (bytes{program_op_if, program_op_copy, program_op_task}));
  cancel();
  insert_on_line(2);  // after the Else: inside the block
  EXPECT_EQ(palette_types(), (bytes{program_op_copy, program_op_task}));
  cancel();
  EXPECT_EQ(program_bytes().size(), 9u);
}

TEST_F(edit_program_test, every_instruction_kind_through_the_lists_keyboards_and_select_text) {
  new_variable("Speed");
  ASSERT_EQ(open_project.variable_count, 1);
  EXPECT_TRUE(drawn("Speed"));
  insert_first_if();

  // And after the If: Speed = Speed.
  insert_on_line(1);
  palette(program_op_and);
  variable_row(0);
  variable_row(0);
  // Copy in the if branch: -7 into Speed.
  insert_on_line(2);
  palette(program_op_copy);
  box1();
  EXPECT_STREQ(num_title, "Constant Integer Copy");
  number_answer("-7");
  EXPECT_EQ(insert_state, insert_copy_b);
  EXPECT_STREQ(edit_program_pending.texts[0], "-7");
  variable_row(0);

  // The four Tasks after the End If (line 5), each after the last.
  struct step {
    int kind;
    bytes code;
  };
  insert_on_line(5);
  palette(program_op_task);
  ASSERT_EQ(h->page(), page_select_text);
  EXPECT_STREQ(select_title, "Select Task");
  EXPECT_EQ(select_count, 4);
  EXPECT_STREQ(select_items[3], "Light Effect");
  task_kind(0);  // Set Output: an output, then an input
  EXPECT_EQ(insert_state, insert_task_a);
  EXPECT_STREQ(edit_program_pending.texts[0], "Set Output");
  output_row(2);
  EXPECT_EQ(insert_state, insert_task_b);
  input_row(1);

  insert_on_line(6);
  palette(program_op_task);
  task_kind(1);  // Set Motor Speed: an output, then a variable
  output_row(0);
  input_row(1);  // not accepted for this kind
  EXPECT_EQ(insert_state, insert_task_b);
  variable_row(0);

  insert_on_line(7);
  palette(program_op_task);
  task_kind(2);  // Play Sound: a file name, then a number or variable
  box2();
  EXPECT_STREQ(kb_title, "Play Sound File Name");
  EXPECT_EQ(kb_min_length, 1);
  EXPECT_EQ(kb_max_length, 24);
  h->clear_texts();
  keyboard_answer("Bell~");
  EXPECT_EQ(insert_state, insert_task_b);
  EXPECT_TRUE(drawn("Constant Texts = 1 of 32"));
  EXPECT_TRUE(page_buttons_hidden());
  box3();
  EXPECT_STREQ(num_title, "Play Sound");
  EXPECT_EQ(num_min, 20);
  EXPECT_EQ(num_max, 100);
  number_answer("50");

  insert_on_line(8);
  palette(program_op_task);
  task_kind(3);  // Light Effect: a file name, then an output
  box2();
  EXPECT_STREQ(kb_title, "Light Effect File Name");
  keyboard_answer("Flash~");
  variable_row(0);  // not accepted for this kind
  output_row(1);

  EXPECT_EQ(insert_state, insert_idle);
  const bytes want = {0x00,
                      0x01, 0x00, 0x60, 0,  // If Input 1 = 5
                      0x02, 0x40, 0x40, 0,  // And Speed = Speed
                      0x06, 0x61, 0x40,     // Copy -7 to Speed
                      0x04, 0,              // Else
                      0x05,                 // End If
                      0x07, 0, 0x22, 0x01, 0,
                      0x07, 1, 0x20, 0x40, 0,
                      0x07, 2, 0x80, 0x62, 0,
                      0x07, 3, 0x81, 0x21, 0,
                      0x12};
  bytes got = program_bytes();
  ASSERT_EQ(got.size(), want.size());
  // Skips and spare bytes hold whatever the gap held until linking.
  for (size_t i : {4u, 8u, 13u, 19u, 24u, 29u, 34u}) got[i] = 0;
  EXPECT_EQ(got, want);
  EXPECT_EQ(open_project.const_ints[1], -7);
  EXPECT_EQ(open_project.const_ints[2], 50);
  EXPECT_STREQ(open_project.const_texts[0], "Bell~");
  EXPECT_STREQ(open_project.const_texts[1], "Flash~");

  // How the lines show them.
  h->clear_texts();
  edit_program_show_lists();
  EXPECT_EQ(line_texts(2), (std::vector<std::string>{"Speed", "Speed"}));
  EXPECT_EQ(line_texts(3), (std::vector<std::string>{"-7", "Speed"}));
  EXPECT_EQ(line_texts(6), (std::vector<std::string>{"Set Output", "Output 5", "Input 2"}));
  EXPECT_EQ(line_texts(7), (std::vector<std::string>{"Set Motor Speed", "Motor 1", "Speed"}));
  EXPECT_EQ(line_texts(8), (std::vector<std::string>{"Play Sound", "Bell~", "50"}));
  EXPECT_EQ(line_texts(9), (std::vector<std::string>{"Light Effect", "Flash~", "Motor 2"}));
  EXPECT_TRUE(drawn("Constant Integers = 3 of 32"));
  EXPECT_TRUE(drawn("Constant Texts = 2 of 32"));
}

TEST_F(edit_program_test, cancelled_answers_leave_the_insertion_where_it_was) {
  insert_on_line(0);
  palette(program_op_if);
  input_row(0);
  box3();
  click_on(button_pool[11]);  // the number keyboard's Cancel
  h->tick(2);
  EXPECT_EQ(h->page(), page_edit_program);
  EXPECT_EQ(insert_state, insert_condition_b);
  EXPECT_TRUE(page_buttons_hidden());
  cancel();

  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_EQ(program_bytes(), (bytes{0x00, 0x12}));
  EXPECT_TRUE(page_buttons_shown());
}

// Back or Escape on Select Task goes back a step: the palette is offered
// again, not a Task row that nothing can complete.
TEST_F(edit_program_test, leaving_select_task_without_a_choice_offers_the_palette_again) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Back");
    insert_on_line(0);
    palette(program_op_task);
    ASSERT_EQ(h->page(), page_select_text);
    if (escape)
      h->key(27);
    else
      click_on(button_pool[3]);  // Select Text's Back
    h->tick(3);
    ASSERT_EQ(h->page(), page_edit_program);
    EXPECT_EQ(insert_state, insert_palette);
    EXPECT_TRUE(edit_program_row.palette_active);
    EXPECT_TRUE(page_buttons_hidden());
    // Each entry is drawn where it can be pressed (most of it not white).
    for (int j = 0; j < edit_program_row.palette_count; ++j) {
      const button_rec& e = edit_program_row.palette[j];
      int inked = 0;
      for (int y = e.y; y < e.y + e.height; ++y)
        for (int x = e.x; x < e.x + e.width; ++x) inked += !white(x, y);
      EXPECT_GT(inked, e.width * e.height / 2) << "palette entry " << j;
    }
    // The step after works as the first time.
    palette(program_op_task);
    task_kind(0);
    EXPECT_EQ(insert_state, insert_task_a);
    output_row(1);
    input_row(1);
    EXPECT_EQ(insert_state, insert_idle);
    EXPECT_EQ(program_opcode(1), program_op_task);
  }
  EXPECT_EQ(open_project.instruction_count, 4);
}

TEST_F(edit_program_test, while_building_the_page_cannot_be_left_or_scrolled) {
  // A program long enough to scroll either way: 20 instructions, the list
  // one line down, so both scroll buttons would act.
  bytes code = {0x00};
  for (int k = 0; k < 18; ++k) code.insert(code.end(), {0x06, 0x00, 0x40});
  code.push_back(0x12);
  set_program(code);
  open_project.variable_count = 1;
  std::strcpy(open_project.variable_names[0], "Speed");
  reenter();
  click_on(button_pool[14]);
  ASSERT_EQ(program_top, 1);
  ASSERT_FALSE(white(button_pool[13].x + 2, button_pool[13].y + 16));
  ASSERT_FALSE(white(button_pool[14].x + 2, button_pool[14].y + 16));

  insert_on_line(0);
  palette(program_op_copy);
  ASSERT_EQ(insert_state, insert_copy_a);
  const int edit_row = edit_program_pending.edit_row;
  for (int i : {1, 2, 7, 8, 6, 13, 14, 13, 14}) {
    SCOPED_TRACE(i);
    click_on(button_pool[i]);
    h->tick();
    EXPECT_EQ(h->page(), page_edit_program);
    EXPECT_EQ(insert_state, insert_copy_a);
    EXPECT_EQ(program_top, 1);
  }
  EXPECT_EQ(open_project.variable_count, 1);
  EXPECT_EQ(edit_program_pending.edit_row, edit_row);
  // The instruction still goes where it was started.
  variable_row(0);
  variable_row(0);
  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_EQ(program_top, 1);
  EXPECT_EQ(open_project.instruction_count, 21);
  EXPECT_EQ(program_opcode(2), program_op_copy);
  EXPECT_EQ(program_bytes().size(), code.size() + 3);
}

// What is stored is what the check looks at: a variable keeps 30
// characters, and a name equal to one in use in those 30 is refused.
TEST_F(edit_program_test, a_variable_name_is_stored_and_checked_at_30_characters) {
  const std::string typed = "Platform lights north entrance1";  // 31 characters
  ASSERT_EQ(typed.size(), 31u);
  new_variable(typed);
  ASSERT_EQ(open_project.variable_count, 1);
  EXPECT_EQ(std::string(open_project.variable_names[0]), typed.substr(0, 30));
  // The same 30 characters with another 31st are the same variable.
  new_variable("Platform lights north entrance2");
  EXPECT_EQ(message(), "Error - Variable name already used.  Please use a different name.");
  message_exit();
  EXPECT_EQ(open_project.variable_count, 1);
  const std::vector<uint8_t> saved = [] {
    std::strcpy(open_project.project_name, "Lights~");
    project_save();
    return stored("Lights~");
  }();
  ASSERT_GE(saved.size(), 20u + 32 + 19 * 3 + 32);
  const size_t at = 20 + 32 + 19 * 3;  // behind the picture name and the three buttons
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + at)), typed.substr(0, 30));
}

// Constants typed for an insertion that is then cancelled (or given up for
// a full table) leave the tables: they neither count nor get saved.
TEST_F(edit_program_test, a_cancelled_insertion_takes_its_constants_away) {
  new_variable("Speed");
  insert_first_if();  // constant 5, used
  ASSERT_EQ(open_project.const_int_count, 1);
  // A Copy of -7 into nothing, cancelled.
  insert_on_line(0);
  palette(program_op_copy);
  box1();
  number_answer("-7");
  ASSERT_EQ(open_project.const_int_count, 2);
  cancel();
  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_EQ(open_project.const_int_count, 1);
  EXPECT_EQ(open_project.const_ints[0], 5);
  EXPECT_TRUE(drawn("Constant Integers = 1 of 32"));
  // A sound's name typed, then cancelled.
  insert_on_line(0);
  palette(program_op_task);
  task_kind(2);
  box2();
  keyboard_answer("Horn~");
  ASSERT_EQ(open_project.const_text_count, 1);
  cancel();
  EXPECT_EQ(open_project.const_text_count, 0);
  // A sound's name typed, then its volume refused by a full integer table.
  for (int v = 0; v < 31; ++v) const_int_add(int16_t(1000 + v));
  ASSERT_EQ(open_project.const_int_count, 32);
  insert_on_line(0);
  palette(program_op_task);
  task_kind(2);
  box2();
  keyboard_answer("Bell~");
  box3();
  number_answer("50");
  EXPECT_EQ(message(), "Maximum number of constants exceded!");
  message_exit();
  EXPECT_EQ(open_project.const_text_count, 0);
  EXPECT_EQ(open_project.const_int_count, 1);
  std::strcpy(open_project.project_name, "Yard~");
  ASSERT_EQ(project_save(), 1);
  const std::vector<uint8_t> d = stored("Yard~");
  ASSERT_GE(d.size(), 20u);
  EXPECT_EQ(d[17], 1);  // constant integers saved
  EXPECT_EQ(d[18], 0);  // constant texts saved
}

TEST_F(edit_program_test, the_inputs_list_pages_through_the_buttons) {
  click_on(button_pool[9]);
  EXPECT_EQ(input_page, 1);
  EXPECT_TRUE(drawn("2 of 2"));
  EXPECT_TRUE(drawn("Button 3"));
  EXPECT_TRUE(white(button_pool[9].x + 2, button_pool[9].y + 14));
  EXPECT_FALSE(white(button_pool[10].x + 2, button_pool[10].y + 14));
  // No row 3 on this page: the panel shows there.
  EXPECT_NE(h->pixel(40 + 2, 380 + 22 * 3 + 10), h->pixel(40 + 2, 380 + 22 * 2 + 10));
  insert_on_line(0);
  palette(program_op_if);
  input_row(5);  // no input there
  EXPECT_EQ(insert_state, insert_condition_a);
  input_row(2);
  EXPECT_EQ(insert_state, insert_condition_b);
  EXPECT_EQ(edit_program_pending.a, 10);
  EXPECT_STREQ(edit_program_pending.texts[0], "Button 3");
  click_on(button_pool[10]);  // paging works during an insertion
  EXPECT_EQ(input_page, 0);
}

TEST_F(edit_program_test, a_15_instruction_program_scrolls) {
  bytes code = {0x00};
  for (int k = 0; k < 13; ++k) code.insert(code.end(), {0x06, 0x00, 0x40});
  code.push_back(0x12);
  set_program(code);
  open_project.variable_count = 1;
  std::strcpy(open_project.variable_names[0], "Speed");
  reenter();
  EXPECT_EQ(open_project.instruction_count, 15);
  EXPECT_FALSE(white(button_pool[14].x + 2, button_pool[14].y + 16));  // down
  EXPECT_TRUE(white(button_pool[13].x + 2, button_pool[13].y + 16));   // no up
  EXPECT_FALSE(edit_program_line_buttons[13].insert_on);
  EXPECT_TRUE(edit_program_line_buttons[13].remove_on);
  click_on(button_pool[14]);
  EXPECT_EQ(program_top, 1);
  EXPECT_FALSE(white(button_pool[13].x + 2, button_pool[13].y + 16));
  EXPECT_TRUE(white(button_pool[14].x + 2, button_pool[14].y + 16));
  EXPECT_FALSE(edit_program_line_buttons[13].remove_on);  // Program end
  click_on(button_pool[14]);
  EXPECT_EQ(program_top, 1);
  // An insertion on a scrolled list goes after the instruction on the line.
  insert_on_line(12);  // instruction 13
  palette(program_op_copy);
  variable_row(0);
  variable_row(0);
  EXPECT_EQ(open_project.instruction_count, 16);
  EXPECT_EQ(program_opcode(14), program_op_copy);
  EXPECT_EQ(program_opcode(15), program_op_end);
  click_on(button_pool[13]);
  EXPECT_EQ(program_top, 0);
  EXPECT_TRUE(white(button_pool[13].x + 2, button_pool[13].y + 16));
}

TEST_F(edit_program_test, deleting_an_if_takes_its_block_and_its_constants) {
  new_variable("Speed");
  insert_on_line(0);
  palette(program_op_copy);  // Copy 3 to Speed, before the block
  box1();
  number_answer("3");
  variable_row(0);
  insert_on_line(1);
  palette(program_op_if);
  input_row(0);
  box3();
  number_answer("5");
  insert_on_line(2);  // And Input 2 = 9
  palette(program_op_and);
  input_row(1);
  box3();
  number_answer("9");
  insert_on_line(4);  // after the Else: Play Sound Bell~ 40
  palette(program_op_task);
  task_kind(2);
  box2();
  keyboard_answer("Bell~");
  box3();
  number_answer("40");
  // start, Copy, If, And, Else, Task, End If, end
  ASSERT_EQ(open_project.instruction_count, 8);
  EXPECT_EQ(open_project.const_int_count, 4);
  EXPECT_EQ(open_project.const_text_count, 1);
  EXPECT_FALSE(edit_program_line_buttons[4].remove_on);  // Else
  EXPECT_FALSE(edit_program_line_buttons[6].remove_on);  // End If

  delete_on_line(2);
  EXPECT_EQ(program_bytes(), (bytes{0x00, 0x06, 0x60, 0x40, 0x12}));
  EXPECT_EQ(open_project.const_int_count, 1);
  EXPECT_EQ(open_project.const_ints[0], 3);
  EXPECT_EQ(open_project.const_text_count, 0);
  EXPECT_TRUE(drawn("Constant Integers = 1 of 32"));
  EXPECT_TRUE(open_project.project_modified);
}

TEST_F(edit_program_test, variables_are_added_refused_and_deleted_with_renumbering) {
  click_on(button_pool[6]);
  EXPECT_STREQ(kb_title, "Variable Name");
  EXPECT_EQ(kb_max_length, 31);
  keyboard_answer("A");  // too short: the keyboard keeps it
  EXPECT_EQ(h->page(), page_keyboard);
  keyboard_answer("lpha");
  for (const char* name : {"Beta", "Gamma"}) new_variable(name);
  for (const char* used : {"Beta", "Button 2", "Motor 2"}) {
    new_variable(used);
    EXPECT_EQ(message(), "Error - Variable name already used.  Please use a different name.");
    message_exit();
  }
  ASSERT_EQ(open_project.variable_count, 3);
  EXPECT_STREQ(open_project.variable_names[0], "Alpha");

  // If Beta = Gamma.
  insert_on_line(0);
  palette(program_op_if);
  variable_row(1);
  variable_row(2);
  ASSERT_EQ(program_bytes()[2], 0x41);
  click_on(edit_program_variable_delete[1]);
  EXPECT_EQ(message(), "Remove from logic first!");
  message_exit();
  click_on(edit_program_variable_delete[0]);
  ASSERT_EQ(open_project.variable_count, 2);
  EXPECT_EQ(program_bytes()[2], 0x40);
  EXPECT_EQ(program_bytes()[3], 0x41);
  EXPECT_TRUE(page_buttons_shown());

  for (const char* name : {"V3", "V4", "V5", "V6", "V7", "V8"}) new_variable(name);
  EXPECT_EQ(open_project.variable_count, 8);
  click_on(button_pool[6]);
  EXPECT_EQ(message(), "No more Variables Allowed!");
}

// The instruction being built names variables too: they cannot go, and
// later ones move down with the program's.
TEST_F(edit_program_test, a_variable_the_pending_instruction_names_stays_right) {
  for (const char* name : {"Va", "Vb", "Vc"}) new_variable(name);
  insert_on_line(0);
  palette(program_op_copy);
  variable_row(2);  // Copy Vc to ...
  click_on(edit_program_variable_delete[2]);
  EXPECT_EQ(message(), "Remove from logic first!");
  message_exit();
  EXPECT_EQ(insert_state, insert_copy_b);
  click_on(edit_program_variable_delete[0]);
  EXPECT_EQ(open_project.variable_count, 2);
  EXPECT_TRUE(page_buttons_hidden());
  variable_row(0);  // ... Vb
  EXPECT_EQ(program_bytes(), (bytes{0x00, 0x06, 0x41, 0x40, 0x12}));
  char name[32];
  operand_name(0x41, name);
  EXPECT_STREQ(name, "Vc");
}

TEST_F(edit_program_test, insertions_stop_when_9_bytes_are_free) {
  bytes code(247, 0x05);
  code.front() = 0x00;
  code.back() = 0x12;
  set_program(code);
  reenter();
  insert_on_line(0);
  EXPECT_EQ(message(), "Maximum allowed instructions reached!");
  message_exit();
  EXPECT_EQ(insert_state, insert_idle);
  code.pop_back();
  code.back() = 0x12;
  set_program(code);  // 10 bytes free
  reenter();
  insert_on_line(0);
  EXPECT_EQ(insert_state, insert_palette);
}

TEST_F(edit_program_test, a_full_constant_table_abandons_the_insertion) {
  for (int v = 0; v < 32; ++v) const_int_add(int16_t(100 + v));
  new_variable("Speed");
  // Every constant in use, as in a program made here: a Copy of each.
  bytes code = {0x00};
  for (int v = 0; v < 32; ++v) code.insert(code.end(), {0x06, uint8_t(0x60 + v), 0x40});
  code.push_back(0x12);
  set_program(code);
  reenter();
  insert_on_line(0);
  palette(program_op_copy);
  box1();
  number_answer("-7");
  EXPECT_EQ(message(), "Maximum number of constants exceded!");
  message_exit();
  EXPECT_EQ(insert_state, insert_idle);
  EXPECT_TRUE(page_buttons_shown());
  // A value already in the table is still found.
  insert_on_line(0);
  palette(program_op_copy);
  box1();
  number_answer("131");
  variable_row(0);
  const bytes now = program_bytes();
  ASSERT_EQ(now.size(), code.size() + 3);
  EXPECT_EQ(bytes(now.begin(), now.begin() + 4), (bytes{0x00, 0x06, 0x60 + 31, 0x40}));
  EXPECT_EQ(open_project.const_int_count, 32);

  for (int v = 0; v < 32; ++v) const_text_add(("T" + std::to_string(v)).c_str());
  insert_on_line(0);
  palette(program_op_task);
  task_kind(3);
  box2();
  keyboard_answer("Flash~");
  EXPECT_EQ(message(), "Maximum number of constants exceded!");
  message_exit();
  EXPECT_EQ(insert_state, insert_idle);
}

TEST_F(edit_program_test, save_as_adds_the_mark_and_closing_asks_first) {
  click_on(button_pool[8]);
  EXPECT_STREQ(kb_title, "Save As");
  EXPECT_EQ(kb_max_length, 23);
  keyboard_answer("Depot");
  EXPECT_EQ(message(), "Save Complete!");
  message_exit();
  EXPECT_STREQ(open_project.project_name, "Depot~");
  EXPECT_TRUE(drawn("Depot~"));
  EXPECT_GE(fs_find("Depot~"), 0);
  EXPECT_FALSE(open_project.project_modified);

  insert_first_if();
  click_on(button_pool[1]);
  EXPECT_EQ(message(), "Project Not Saved! Save now?");
  answer(true);
  EXPECT_EQ(h->page(), page_edit_program);
  // The saved program has its skips linked.
  const std::vector<uint8_t> d = stored("Depot~");
  ASSERT_GE(d.size(), 9u);
  EXPECT_EQ(bytes(d.end() - 9, d.end()), (bytes{0x00, 0x01, 0x00, 0x60, 6, 0x04, 3, 0x05, 0x12}));
  click_on(button_pool[1]);
  h->tick();
  EXPECT_EQ(h->page(), page_project_manager);

  // Without saving: the stored copy stays as it was.
  h->click(330 + 25, 112 + 10);
  h->tick();
  go_program();
  delete_on_line(1);
  click_on(button_pool[7]);  // Save on a marked name saves at once
  EXPECT_EQ(message(), "Save Complete!");
  message_exit();
  insert_first_if();
  click_on(button_pool[1]);
  answer(false);
  EXPECT_EQ(h->page(), page_project_manager);
  const std::vector<uint8_t> kept = stored("Depot~");
  ASSERT_GE(kept.size(), 2u);
  EXPECT_EQ(bytes(kept.end() - 2, kept.end()), (bytes{0x00, 0x12}));
}

}  // namespace
