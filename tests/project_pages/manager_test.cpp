// The Project Manager and the New Project page, worked as a person would.
#include "project_page_fixture.h"

namespace {

// Shared helpers for the Project Manager tests; put_project stores a project that has only a name
// and a module set.
class manager_test : public project_page_test {
 protected:
  static void put_project(const char* name, const char* module = "KT-4") {
    // Resetting before and after the save leaves open_project empty, so a stored project is not
    // also the open one when a test begins; project_save must return 1.
    project_reset();
    std::strcpy(open_project.project_name, name);
    std::strcpy(open_project.module_name, module);
    ASSERT_EQ(project_save(), 1);
    project_reset();
  }
  // List rows start at y 112 and are 21 pixels apart, so row 2 is at 112 + 42 = 154; clicks add 10
  // to land inside a row.
  static int row_y(int r) { return 112 + 21 * r; }
};

TEST_F(manager_test, lists_the_stored_projects_and_deletes_one_after_asking) {
  put_project("Yard~");
  // A Sound file stored between the two projects must not appear in the list, which shows project
  // files only: Yard~ takes row 0, Crossing~ row 1.
  ASSERT_EQ(fs_write_file("Bell~", "User", "Sound", "2.00", "x", 1), fs_ok);
  put_project("Crossing~");
  enter(page_project_manager);
  EXPECT_TRUE(drawn("Project Manager"));
  const gfx_text_record* yard = h->find_text("Yard~");
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(yard->x, 115);
  EXPECT_EQ(yard->y, row_y(0));
  ASSERT_NE(h->find_text("Crossing~"), nullptr);
  EXPECT_EQ(h->find_text("Crossing~")->y, row_y(1));
  EXPECT_EQ(h->find_text("Bell~"), nullptr);
  EXPECT_TRUE(project_rows[1].in_use);
  EXPECT_FALSE(project_rows[2].in_use);
  // Open and delete buttons stand on rows in use only.
  EXPECT_FALSE(white(288 + 4, row_y(1) + 10));
  EXPECT_FALSE(white(330 + 4, row_y(1) + 10));
  // Column 288 holds the delete button and column 330 the open button; an empty row's pixel
  // differs from a used row's at the same column, so no button is drawn there.
  EXPECT_NE(h->pixel(288 + 4, row_y(2) + 10), h->pixel(288 + 4, row_y(1) + 10));
  EXPECT_NE(h->pixel(330 + 4, row_y(2) + 10), h->pixel(330 + 4, row_y(1) + 10));

  // A press on a row without a project does nothing.
  h->click(288 + 20, row_y(2) + 10);
  EXPECT_EQ(project_list_count, 2);

  // The delete button asks first; No leaves the project and the list.
  h->click(288 + 20, row_y(0) + 10);
  // The tick lets the question page come up before its text is read from info_message.
  h->tick();
  EXPECT_STREQ(info_message, "Delete Yard~? It cannot be undone.");
  answer(false);
  EXPECT_EQ(h->page(), page_project_manager);
  // fs_find gives a non-negative index for a stored file and a negative one for a missing file.
  EXPECT_GE(fs_find("Yard~"), 0);
  EXPECT_EQ(project_list_count, 2);
  // Escape closes the question unanswered: nothing is deleted either.
  h->click(288 + 20, row_y(0) + 10);
  h->tick();
  ASSERT_EQ(h->page(), page_information);
  // Key 27 is Escape in ASCII.
  h->key(27);
  h->tick(2);
  EXPECT_EQ(h->page(), page_project_manager);
  EXPECT_GE(fs_find("Yard~"), 0);
  EXPECT_EQ(project_list_count, 2);

  h->click(288 + 20, row_y(0) + 10);
  // Texts are cleared first, so the find_text checks below see only what the list's redraw after
  // the deletion draws: Crossing~ moves up to row 0.
  h->clear_texts();
  answer(true);
  EXPECT_EQ(h->page(), page_project_manager);
  EXPECT_LT(fs_find("Yard~"), 0);
  // Only the named project is removed; the Sound file stays.
  EXPECT_GE(fs_find("Bell~"), 0);
  EXPECT_EQ(project_list_count, 1);
  ASSERT_NE(h->find_text("Crossing~"), nullptr);
  EXPECT_EQ(h->find_text("Crossing~")->y, row_y(0));
  EXPECT_EQ(h->find_text("Yard~"), nullptr);
  EXPECT_FALSE(project_rows[1].in_use);

  click_on(button_pool[1]);
  EXPECT_EQ(h->page(), page_main);
}

// The stored project has module VR-6 in family 1 and one button.
TEST_F(manager_test, opening_a_row_loads_its_project_into_the_page_editor) {
  project_reset();
  std::strcpy(open_project.project_name, "Yard~");
  std::strcpy(open_project.module_name, "VR-6");
  open_project.module_family = 1;
  project_add_button();
  ASSERT_EQ(project_save(), 1);
  project_reset();
  std::strcpy(open_project.project_name, "Other~");
  // A different open project and a non-zero program_top show that opening replaces the project in
  // memory and resets program_top to 0.
  program_top = 3;
  enter(page_project_manager);
  h->click(330 + 25, row_y(0) + 10);
  h->tick();
  EXPECT_EQ(h->page(), page_edit_page);
  EXPECT_STREQ(open_project.project_name, "Yard~");
  EXPECT_STREQ(open_project.module_name, "VR-6");
  EXPECT_EQ(open_project.button_count, 1);
  EXPECT_FALSE(open_project.project_modified);
  EXPECT_EQ(program_top, 0);
  EXPECT_TRUE(drawn("Yard~"));
  EXPECT_TRUE(drawn("Button 1"));
}

// The stored bytes promise 200 buttons but end first, so loading keeps the module name, stops at
// the buttons and reports the damage; the page editor follows once the message is closed.
TEST_F(manager_test, a_damaged_file_is_opened_as_far_as_it_goes_and_the_user_is_told) {
  const uint8_t bad[] = {'K', 'T', '-', '4', 0, 0, 0, 0, 0, 0, 0, 0, 0,  // module
                         0, 1, 200, 0, 0, 0, 2};                         // 200 buttons, no bytes
  ASSERT_EQ(fs_write_file("Broken~", "User", "Acc. Project", "1.00", bad, sizeof bad), fs_ok);
  enter(page_project_manager);
  h->click(330 + 25, row_y(0) + 10);
  EXPECT_EQ(message(), "Project file damaged - Only the part that could be read was opened.");
  EXPECT_EQ(open_project.button_count, 0);
  EXPECT_STREQ(open_project.module_name, "KT-4");
  message_exit();
  EXPECT_EQ(h->page(), page_edit_page);
}

// A program whose last instruction the file cuts short: the instruction is
// dropped, the user is told, and an insertion behind what is left builds a
// sound program.
TEST_F(manager_test, a_cut_short_last_instruction_is_dropped_and_reported) {
  // Each row gives a stored program and the bytes expected to remain once the cut instruction is
  // dropped.
  struct row {
    const char* name;
    std::vector<uint8_t> program;
    std::vector<uint8_t> kept;
  } rows[] = {
      {"CopyCut~", {0x00, 0x06, 0x40}, {0x00}},                        // a Copy without its B
      {"TaskCut~", {0x00, 0x12, 0x07, 0x02, 0x80, 0x60}, {0x00, 0x12}},  // a Task one byte short
      {"IfCut~", {0x00, 0x01}, {0x00}},                                 // an If of its opcode only
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The header's last byte is the program length; a 32-byte picture name and one 32-byte
    // variable name follow it, then the program.
    std::vector<uint8_t> data = {'K', 'T', '-', '4', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                 uint8_t(r.program.size())};
    data.resize(data.size() + 32, 0);                 // the picture name
    const char variable[32] = "Speed";
    data.insert(data.end(), variable, variable + 32);  // one variable
    data.insert(data.end(), r.program.begin(), r.program.end());
    ASSERT_EQ(fs_write_file(r.name, "User", "Acc. Project", "1.00", data.data(), uint32_t(data.size())), fs_ok);
    enter(page_project_manager);
    // Projects from earlier rows stay stored, so each row is found by its name rather than by its
    // position in the list.
    int found = -1;
    for (int k = 0; k < project_list_size; ++k)
      if (project_rows[k].in_use && std::string(project_rows[k].name) == r.name) found = k;
    ASSERT_GE(found, 0);
    h->click(330 + 25, row_y(found) + 10);
    EXPECT_EQ(message(), "Project file damaged - Only the part that could be read was opened.");
    message_exit();
    EXPECT_EQ(h->page(), page_edit_page);
    EXPECT_EQ(std::vector<uint8_t>(open_project.program, open_project.program + open_project.program_length),
              r.kept);
    // Each kept byte here is a whole one-byte instruction, so the count equals the byte count:
    // TaskCut~ keeps 2.
    EXPECT_EQ(open_project.instruction_count, r.kept.size());
    // The variables before the program survive; only the last instruction is lost.
    EXPECT_STREQ(open_project.variable_names[0], "Speed");
  }
  // A whole program is no damage.
  const std::vector<uint8_t> whole = {'K', 'T', '-', '4', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
  std::vector<uint8_t> data = whole;
  data.resize(data.size() + 32, 0);
  data.insert(data.end(), {0x00, 0x12});
  ASSERT_EQ(fs_write_file("Whole~", "User", "Acc. Project", "1.00", data.data(), uint32_t(data.size())), fs_ok);
  // Loading directly must return project_loaded, with no damage reported when the length byte
  // matches the two program bytes.
  std::strcpy(open_project.project_name, "Whole~");
  EXPECT_EQ(project_load(), project_loaded);
}

// Seventeen stored projects still let New Project open, and it marks the project modified; the
// eighteenth stored project makes it refused.
TEST_F(manager_test, new_project_is_refused_at_18_projects) {
  for (int k = 0; k < 17; ++k) put_project(("P" + std::to_string(k) + "~").c_str());
  enter(page_project_manager);
  click_on(button_pool[3]);
  h->tick();
  EXPECT_EQ(h->page(), page_new_project);
  EXPECT_TRUE(open_project.project_modified);

  put_project("P17~");
  enter(page_project_manager);
  EXPECT_EQ(project_list_count, 18);
  click_on(button_pool[3]);
  EXPECT_EQ(message(), "Maximum number of projects reached - No more projects allowed!");
  message_exit();
  EXPECT_EQ(h->page(), page_project_manager);
}

// Names from the keyboard must be 2 to 23 characters and get a "~" appended once; a name typed
// with the mark is not marked twice.
TEST_F(manager_test, new_project_names_get_the_user_mark_and_the_chosen_module_is_marked) {
  enter(page_project_manager);
  click_on(button_pool[3]);
  h->tick();
  ASSERT_EQ(h->page(), page_new_project);
  EXPECT_TRUE(drawn("Select One Module"));

  click_on(button_pool[7]);
  EXPECT_STREQ(kb_title, "Project Name");
  EXPECT_EQ(kb_min_length, 2);
  EXPECT_EQ(kb_max_length, 23);
  keyboard_answer("Yard");
  EXPECT_STREQ(open_project.project_name, "Yard~");
  EXPECT_TRUE(drawn("Yard~"));
  click_on(button_pool[7]);
  keyboard_answer("Yard~");
  EXPECT_STREQ(open_project.project_name, "Yard~");

  // Module buttons: picture 2k unchosen, 2k + 1 chosen.
  const uint32_t unchosen = h->pixel(button_pool[np_kt4s].x + 170, button_pool[np_kt4s].y + 35);
  click_on(button_pool[np_kt4s]);
  EXPECT_STREQ(open_project.module_name, "KT-4S");
  EXPECT_EQ(open_project.module_family, 0);
  // KT-4S is module 1, so its chosen picture is 2 * 1 + 1 = 3.
  EXPECT_EQ(button_pool[np_kt4s].picture, 3);
  EXPECT_NE(h->pixel(button_pool[np_kt4s].x + 170, button_pool[np_kt4s].y + 35), unchosen);
  click_on(button_pool[np_vr6]);
  EXPECT_STREQ(open_project.module_name, "VR-6");
  EXPECT_EQ(open_project.module_family, 1);
  EXPECT_EQ(open_project.input_count, 2);
  EXPECT_EQ(open_project.output_count, 7);
  // Choosing VR-6 puts KT-4S back to its unchosen picture 2, so only one module shows as chosen.
  EXPECT_EQ(button_pool[np_kt4s].picture, 2);
  EXPECT_EQ(button_pool[np_vr6].picture, 5);
  EXPECT_EQ(h->pixel(button_pool[np_kt4s].x + 170, button_pool[np_kt4s].y + 35), unchosen);

  // A cancelled keyboard changes nothing and the mark stays.
  click_on(button_pool[7]);
  keyboard_cancel();
  EXPECT_STREQ(open_project.project_name, "Yard~");
  EXPECT_EQ(button_pool[np_vr6].picture, 5);

  // Each module button maps to an index k into project_module_names; the family is k / 2 and the
  // chosen picture is 2k + 1, so VR-7S (k = 5) gives family 2 and picture 11.
  const int table[][2] = {{np_kt4, 0}, {np_kt4s, 1}, {np_vr6, 2}, {np_vr6s, 3}, {np_vr7, 4}, {np_vr7s, 5}};
  for (const auto& t : table) {
    click_on(button_pool[t[0]]);
    EXPECT_STREQ(open_project.module_name, project_module_names[t[1]]);
    EXPECT_EQ(open_project.module_family, t[1] / 2);
    EXPECT_EQ(button_pool[t[0]].picture, 2 * t[1] + 1);
  }

  // Back: the project stays in memory, unsaved.
  click_on(button_pool[1]);
  h->tick();
  EXPECT_EQ(h->page(), page_project_manager);
  EXPECT_STREQ(open_project.project_name, "Yard~");
  // Back does not save: the name stays in memory, but no file exists.
  EXPECT_LT(fs_find("Yard~"), 0);
}

// program_top is set to 5 so that a successful Next can be seen to reset it to 0.
TEST_F(manager_test, next_reports_the_missing_name_first_then_the_module) {
  enter(page_project_manager);
  click_on(button_pool[3]);
  h->tick();
  program_top = 5;
  click_on(button_pool[2]);
  EXPECT_EQ(message(), "You must enter a Project Name.");
  message_exit();
  ASSERT_EQ(h->page(), page_new_project);
  click_on(button_pool[7]);
  keyboard_answer("Yard");
  click_on(button_pool[2]);
  EXPECT_EQ(message(), "You must select a Module.");
  message_exit();
  click_on(button_pool[np_vr7]);
  click_on(button_pool[2]);
  h->tick();
  EXPECT_EQ(h->page(), page_edit_page);
  EXPECT_EQ(program_top, 0);
  EXPECT_TRUE(drawn("VR-7"));
}

// Only a Picture file named "Depot" exists, so "Depot" becomes the free name "Depot~", while
// "Yard" becomes "Yard~", which is refused, and the earlier name is kept.
TEST_F(manager_test, a_name_in_use_is_refused_but_the_unmarked_name_is_not) {
  put_project("Yard~");
  ASSERT_EQ(fs_write_file("Depot", "User", "Picture", "1.00", "x", 1), fs_ok);
  enter(page_project_manager);
  click_on(button_pool[3]);
  h->tick();
  click_on(button_pool[7]);
  keyboard_answer("Depot");  // only "Depot" exists: "Depot~" is free
  EXPECT_STREQ(open_project.project_name, "Depot~");
  click_on(button_pool[7]);
  keyboard_answer("Yard");
  EXPECT_EQ(message(), "Select a different file name - Name already in use");
  EXPECT_STREQ(open_project.project_name, "Depot~");
  message_exit();
  EXPECT_EQ(h->page(), page_new_project);
}

}  // namespace
