// "Project Not Saved! Save now?" on leaving either editor: Yes saves, No
// leaves without saving, and Escape answers neither: the editor comes back
// with the project as it was, still unsaved, so one key never throws a new
// project away.
#include "project_page_fixture.h"

namespace {

enum : uint32_t { vk_escape = 27 };

class save_question_test : public project_page_test {
 protected:
  // A new project with one button, never saved, on the editor `page`.
  void unsaved_project_on(uint32_t page) {
    make_project("Yard", np_kt4);
    add_buttons(1);
    if (page == page_edit_program) {
      go_program();
      new_variable("Speed");
    }
    ASSERT_EQ(h->page(), page);
    ASSERT_TRUE(open_project.project_modified);
  }
  void close_editor() {
    click_on(button_pool[1]);
    ASSERT_EQ(message(), "Project Not Saved! Save now?");
  }
};

TEST_F(save_question_test, escape_on_the_question_returns_to_the_editor_unchanged) {
  for (uint32_t page : {page_edit_page, page_edit_program}) {
    SCOPED_TRACE(page == page_edit_page ? "Edit Page" : "Edit Program");
    unsaved_project_on(page);
    close_editor();
    h->clear_texts();
    h->key(vk_escape);
    h->tick(3);
    EXPECT_EQ(h->page(), page);
    EXPECT_TRUE(drawn(page == page_edit_page ? "Edit Project Page" : "Edit Project Program"));
    EXPECT_TRUE(open_project.project_modified);
    EXPECT_STREQ(open_project.project_name, "Yard~");
    EXPECT_EQ(open_project.button_count, 1);
    EXPECT_EQ(open_project.variable_count, page == page_edit_program ? 1 : 0);
    EXPECT_LT(fs_find("Yard~"), 0);
    // Nothing of the question is left over: the editor works on, and the
    // next close asks again; only No leaves without saving.
    close_editor();
    answer(false);
    EXPECT_EQ(h->page(), page_project_manager);
    EXPECT_LT(fs_find("Yard~"), 0);
  }
}

}  // namespace
