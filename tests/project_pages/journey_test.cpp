// A project made from start to end through the four pages, kept over a
// restart of the assistant and opened again from the Project Manager; the
// pages are written as pictures for a person to look at on the way.
#include <filesystem>

#include "project_page_fixture.h"

namespace {

class journey_test : public project_page_test {
 protected:
  void shoot(const char* name) {
    h->tick(11);  // the frame is presented at its pace
    const std::string path = h->screenshot(name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  void drag(int from_x, int from_y, int to_x, int to_y) {
    h->press(from_x, from_y);
    h->tick();
    h->move(to_x, to_y);
    h->tick();
    h->release();
    h->tick();
  }
  // A 240 x 90 picture of a signal box: sky, ground and a house.
  static void put_picture(const char* name) {
    std::vector<uint8_t> body = {240, 0, 90, 0};
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 240; ++x) {
        uint16_t c = y < 55 ? uint16_t(0xF800 | ((40 + y / 2) << 5) | 12) : uint16_t(0x1B06);
        if (x >= 90 && x < 150 && y >= 25 && y < 70) c = 0x295F;      // the house
        if (x >= 84 && x < 156 && y >= 18 && y < 25) c = 0x2108;      // its roof
        if (x >= 112 && x < 128 && y >= 40 && y < 70) c = 0x7BEF;     // the door
        if (y >= 70 && y < 74) c = 0x4A69;                            // the rails
        body.push_back(uint8_t(c));
        body.push_back(uint8_t(c >> 8));
      }
    ASSERT_EQ(fs_write_file(name, "User", "Picture", "1.00", body.data(), uint32_t(body.size())),
              fs_ok);
  }
};

TEST_F(journey_test, a_project_made_on_the_four_pages_is_found_again_after_a_restart) {
  put_picture("Signal Box~");

  // New Project.
  enter(page_project_manager);
  click_on(button_pool[3]);
  h->tick();
  click_on(button_pool[7]);
  keyboard_answer("Yard");
  click_on(button_pool[np_kt4s]);
  shoot("project_new_project");
  click_on(button_pool[2]);
  h->tick();
  ASSERT_EQ(h->page(), page_edit_page);

  // Edit Project Page: three buttons placed, named, one toggled, pictures.
  add_buttons(3);
  const int px = 442, py = 176;
  // Each dragged from where it was added to its place.
  const int to[3][2] = {{230, 200}, {130, 65}, {30, 65}};
  for (int i : {2, 1, 0}) {
    const project_button& b = open_project.buttons[i];
    drag(px + b.x + 5, py + b.y + 5, px + to[i][0] + 5, py + to[i][1] + 5);
  }
  const char* names[3] = {"Open", "Close", "Lamp"};
  for (int i = 0; i < 3; ++i) {
    click_on(row(i).name_box);
    keyboard_answer(names[i]);
    click_on(row(i).picture_box);
    h->tick();
    click_on(button_pick_buttons[i + 2]);
    h->tick(2);
  }
  click_on(row(2).toggle_box);
  click_on(button_pool[4]);
  keyboard_answer("Signal Box~");
  uint8_t door[3];
  gfx_expand(0x7BEF, door);
  EXPECT_EQ(h->pixel(482 + 120, 231 + 50), (uint32_t(door[0]) << 16) | (door[1] << 8) | door[2]);
  shoot("project_edit_page");
  ASSERT_EQ(open_project.buttons[0].x, 230);
  ASSERT_EQ(open_project.buttons[0].y, 200);
  ASSERT_EQ(open_project.buttons[2].x, 30);

  // Edit Project Program: If Open = 5 { Copy 3 to Speed } else { Set Output
  // Output 5 from Lamp }, then Play Sound Bell~ at 50.
  go_program();
  new_variable("Speed");
  insert_on_line(0);
  palette(program_op_if);
  click_on(button_pool[9]);
  input_row(0);  // Open
  box3();
  number_answer("5");
  insert_on_line(1);
  palette(program_op_copy);
  box1();
  number_answer("3");
  variable_row(0);
  insert_on_line(3);  // after the Else
  palette(program_op_task);
  task_kind(0);
  output_row(2);
  input_row(2);  // Lamp, on the second page of inputs
  insert_on_line(5);  // after the End If
  palette(program_op_task);
  task_kind(2);
  box2();
  keyboard_answer("Bell~");
  box3();
  number_answer("50");
  ASSERT_EQ(open_project.instruction_count, 8);
  shoot("project_edit_program");

  click_on(button_pool[8]);  // Save As
  keyboard_answer("Yard");
  EXPECT_EQ(message(), "Save Complete!");
  message_exit();
  EXPECT_STREQ(open_project.project_name, "Yard~");
  const project_record made = open_project;
  const std::vector<uint8_t> program(made.program, made.program + made.program_length);

  click_on(button_pool[1]);
  h->tick();
  ASSERT_EQ(h->page(), page_project_manager);

  // A restart: the store goes to its file and comes back.
  h->restart();
  h->tick(2);
  EXPECT_STREQ(open_project.project_name, "");
  enter(page_project_manager);
  ASSERT_EQ(project_list_count, 1);
  EXPECT_STREQ(project_list[0], "Yard~");
  shoot("project_manager");
  h->click(330 + 25, 112 + 10);
  h->tick();
  ASSERT_EQ(h->page(), page_edit_page);

  const project_record& p = open_project;
  EXPECT_STREQ(p.module_name, "KT-4S");
  EXPECT_EQ(p.module_family, 0);
  EXPECT_STREQ(p.picture_name, "Signal Box~");
  ASSERT_EQ(p.button_count, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(p.buttons[i].name, names[i]);
    EXPECT_EQ(p.buttons[i].icon, i + 2);
    EXPECT_EQ(p.buttons[i].x, made.buttons[i].x);
    EXPECT_EQ(p.buttons[i].y, made.buttons[i].y);
    EXPECT_EQ(p.buttons[i].toggle, i == 2 ? 1 : 0);
  }
  EXPECT_EQ(p.variable_count, 1);
  EXPECT_STREQ(p.variable_names[0], "Speed");
  EXPECT_EQ(p.const_int_count, 3);
  EXPECT_EQ(p.const_text_count, 1);
  EXPECT_EQ(std::vector<uint8_t>(p.program, p.program + p.program_length), program);
  // Linked when saved: the If skips to the first instruction after its Else,
  // the Else to the first after its End If.
  // If at 1, Copy at 5, Else at 8, Task at 10, End If at 15.
  EXPECT_EQ(p.program[1 + 3], 8 - 1 + 2);
  EXPECT_EQ(p.program[8 + 1], 15 - 8 + 1);
  EXPECT_TRUE(drawn("Open"));
  EXPECT_TRUE(drawn("Lamp"));

  go_program();
  EXPECT_EQ(line_texts(1), (std::vector<std::string>{"Open", "5"}));
  EXPECT_EQ(line_texts(2), (std::vector<std::string>{"3", "Speed"}));
  EXPECT_EQ(line_texts(4), (std::vector<std::string>{"Set Output", "Output 5", "Lamp"}));
  EXPECT_EQ(line_texts(6), (std::vector<std::string>{"Play Sound", "Bell~", "50"}));
  EXPECT_FALSE(open_project.project_modified);
  click_on(button_pool[1]);
  h->tick();
  EXPECT_EQ(h->page(), page_project_manager);
}

}  // namespace
