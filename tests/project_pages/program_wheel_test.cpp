// The wheel and Page Up / Page Down on Edit Project Program: over the
// program's lines they scroll one line a step, as the scroll buttons do,
// and not while an instruction is being built; over the inputs they page
// the inputs as their arrows do.
#include "base/input.h"
#include "project_page_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;

class program_wheel_test : public project_page_test {
 protected:
  void SetUp() override {
    project_page_test::SetUp();
    make_project("Yard", np_kt4);
    add_buttons(3);
    go_program();
    // 20 instructions: six lines more than the 14 shown.
    bytes code = {0x00};
    for (int k = 0; k < 18; ++k) code.insert(code.end(), {0x06, 0x00, 0x40});
    code.push_back(0x12);
    std::memcpy(open_project.program, code.data(), code.size());
    open_project.program_length = uint8_t(code.size());
    open_project.instruction_count = uint8_t(program_count());
    open_project.variable_count = 1;
    std::strcpy(open_project.variable_names[0], "Speed");
    click_on(button_pool[2]);  // to Edit Page and back: the page shows it
    h->tick();
    go_program();
  }
  // A point on the program's lines (line 5, clear of its buttons) and on
  // the inputs' panel.
  void wheel_lines(int notches) { h->wheel(300, 45 + 22 * 5 + 10, notches); }
  void wheel_inputs(int notches) {
    const button_rec& panel = button_pool[pe_inputs_panel_index()];
    h->wheel(panel.x + panel.width / 2, panel.y + panel.height / 2, notches);
  }
  static int pe_inputs_panel_index() { return 3; }
};

TEST_F(program_wheel_test, the_lines_scroll_a_line_a_notch_and_the_inputs_a_page) {
  ASSERT_EQ(open_project.instruction_count, 20);
  ASSERT_EQ(program_top, 0);
  wheel_lines(-1);
  EXPECT_EQ(program_top, 1);
  wheel_lines(-3);
  EXPECT_EQ(program_top, 4);
  wheel_lines(-10);  // no further than the last line at the bottom
  EXPECT_EQ(program_top, 6);
  // The scroll button agrees.
  click_on(button_pool[14]);
  EXPECT_EQ(program_top, 6);
  wheel_lines(2);
  EXPECT_EQ(program_top, 4);
  // Page Up and Page Down over the lines.
  h->move(300, 45 + 22 * 5 + 10);
  h->tick();
  h->key(vk_page_up);
  h->tick();
  EXPECT_EQ(program_top, 3);
  h->key(vk_page_down);
  h->tick();
  EXPECT_EQ(program_top, 4);
  wheel_lines(20);
  EXPECT_EQ(program_top, 0);

  // The inputs: 11 on two pages; the wheel over them pages them and leaves
  // the lines alone.
  wheel_inputs(-1);
  EXPECT_EQ(input_page, 1);
  EXPECT_EQ(program_top, 0);
  wheel_inputs(-1);
  EXPECT_EQ(input_page, 1);
  wheel_inputs(1);
  EXPECT_EQ(input_page, 0);
  EXPECT_EQ(h->page(), page_edit_program);
}

TEST_F(program_wheel_test, the_lines_do_not_scroll_while_an_instruction_is_built) {
  wheel_lines(-1);
  ASSERT_EQ(program_top, 1);
  insert_on_line(0);
  palette(program_op_copy);
  ASSERT_EQ(insert_state, insert_copy_a);
  wheel_lines(-2);
  wheel_lines(1);
  EXPECT_EQ(program_top, 1);
  EXPECT_EQ(insert_state, insert_copy_a);
  // The inputs still page, as their arrows do meanwhile.
  wheel_inputs(-1);
  EXPECT_EQ(input_page, 1);
}

}  // namespace
