// The booted assistant with the project pages, and the steps a person takes
// on them: answering the keyboards, the number keyboard and messages,
// making a new project through the New Project page.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "pages/edit_page.h"
#include "pages/edit_program.h"
#include "pages/new_project.h"
#include "pages/page_fixture.h"
#include "pages/project_manager.h"
#include "projects/program.h"
#include "projects/project.h"
#include "storage/fs.h"

class project_page_test : public page_test {
 protected:
  // The alphanumeric keyboard is shown: type the text and Enter; the caller's
  // page is back and has taken the answer.
  void keyboard_answer(const std::string& text) {
    ASSERT_EQ(h->page(), page_keyboard);
    type(text + "\n");
    h->tick(2);
  }
  void keyboard_cancel() {
    ASSERT_EQ(h->page(), page_keyboard);
    click_on(button_pool[1]);
    h->tick(2);
  }
  void number_answer(const std::string& text) {
    ASSERT_EQ(h->page(), page_numeric);
    type(text + "\n");
    h->tick(2);
  }
  // A message is shown: its text, then Exit back to the caller.
  std::string message() {
    h->tick();
    return current_page == page_information ? std::string(info_message) : std::string();
  }
  void message_exit() {
    h->tick();  // the page is drawn before it is pressed
    ASSERT_EQ(h->page(), page_information);
    click_on(button_pool[3]);
    h->tick(2);
  }
  void answer(bool yes) {
    h->tick();
    ASSERT_EQ(h->page(), page_information);
    ASSERT_TRUE(info_buttons & info_show_yes);
    click_on(button_pool[yes ? 2 : 4]);
    h->tick(2);
  }

  bool white(int x, int y) const { return h->pixel(x, y) == 0xFFFFFF; }

  // From the Project Manager through New Project to Edit Project Page.
  void make_project(const std::string& name, int module_button) {
    enter(page_project_manager);
    click_on(button_pool[3]);  // New Project
    h->tick();
    ASSERT_EQ(h->page(), page_new_project);
    click_on(button_pool[7]);  // the name box
    keyboard_answer(name);
    click_on(button_pool[module_button]);
    click_on(button_pool[2]);  // Next
    h->tick();
    ASSERT_EQ(h->page(), page_edit_page);
  }

  // Edit Project Page.
  void add_buttons(int n) {
    for (int i = 0; i < n; ++i) click_on(button_pool[11]);
  }
  const edit_page_row& row(int i) const { return edit_page_rows[i]; }

  // Edit Project Program.
  void go_program() {
    ASSERT_EQ(h->page(), page_edit_page);
    h->clear_texts();
    click_on(button_pool[2]);
    h->tick();
    ASSERT_EQ(h->page(), page_edit_program);
  }
  void insert_on_line(int k) { click_on(edit_program_line_buttons[k].insert); }
  void delete_on_line(int k) { click_on(edit_program_line_buttons[k].remove); }
  void palette(uint8_t type) {
    for (int j = 0; j < edit_program_row.palette_count; ++j)
      if (edit_program_row.palette_types[j] == type) {
        click_on(edit_program_row.palette[j]);
        return;
      }
    ADD_FAILURE() << "type " << int(type) << " is not offered";
  }
  void input_row(int r) { click_on(edit_program_inputs[r].picture); }
  void output_row(int r) { click_on(edit_program_outputs[r].picture); }
  void variable_row(int r) { click_on(edit_program_variables[r].picture); }
  void box1() { click_on(edit_program_row.box1); }
  void box2() { click_on(edit_program_row.box2); }
  void box3() { click_on(edit_program_row.box3); }
  void task_kind(int k) {
    ASSERT_EQ(h->page(), page_select_text);
    h->click(400, 34 + 28 * k + 14);
    h->tick(2);
  }
  void new_variable(const std::string& name) {
    click_on(button_pool[6]);
    keyboard_answer(name);
  }
  // Cancel: a press on it arms it, the release ends the insertion.
  void cancel() { click_on(edit_program_row.cancel); }

  // Texts drawn on program line k since the last clear.
  std::vector<std::string> line_texts(int k) const {
    std::vector<std::string> out;
    for (const gfx_text_record& r : h->texts())
      if (r.y == 45 + 22 * k && r.x < 700) out.push_back(r.text);
    return out;
  }

  static std::vector<uint8_t> program_bytes() {
    return std::vector<uint8_t>(open_project.program,
                                open_project.program + open_project.program_length);
  }
  static std::vector<uint8_t> stored(const char* name) {
    const int16_t i = fs_find(name);
    if (i < 0) return {};
    const uint32_t offset = fs_data_offset(i), length = fs_length(i);
    std::vector<uint8_t> v(length > offset ? length - offset : 0);
    if (!v.empty()) fs_read(i, offset, v.data(), uint32_t(v.size()));
    return v;
  }
};

// Module buttons of the New Project page.
enum : int { np_kt4 = 3, np_kt4s = 4, np_vr6 = 5, np_vr6s = 6, np_vr7 = 8, np_vr7s = 9 };
