/*
 * Runs the New Project page, where the user names a new project and picks one of six module
 * buttons before going on to the edit page. A click on the name box sets up the keyboard page's
 * question and switches to it. When this page ticks again, an accepted "Project Name" answer goes
 * through take_name, which adds a trailing '~', refuses a name the store already holds, and copies
 * it into open_project. A module click copies that module's name into open_project, and
 * new_project_show_module redraws the six buttons from it. Next goes on only when both a name and
 * a module are set.
 */
#include "pages/new_project.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "pages/edit_program.h"
#include "pages/keyboard.h"
#include "pages/project_manager.h"
#include "projects/project.h"
#include "storage/fs.h"

// False until init has bound the pointers below to the layout pools; draw re-inits while it is
// false, and new_project_reset clears it.
bool new_project_ready = false;

namespace {

// Indices into the layout's button pool: init binds np_buttons[i] to button_pool[i], so this order
// must match the page "QA NewProject".
enum {
  np_background,
  np_back,
  np_next,
  np_kt4,
  np_kt4s,
  np_vr6,
  np_vr6s,
  np_name_box,
  np_vr7,
  np_vr7s,
  np_button_count
};
enum { np_title, np_select_label, np_name, np_name_label, np_field_count };

// Module k of the table is on this button; pictures 2k and 2k + 1.
constexpr int module_buttons[project_module_count] = {np_kt4, np_kt4s, np_vr6,
                                                      np_vr6s, np_vr7, np_vr7s};

button_rec* np_buttons[np_button_count];
field_rec* np_fields[np_field_count];

// A name that is already stored leaves open_project's name as it was and shows a message that
// returns to this page.
void take_name() {
  char name[kb_text_size + 1];
  text_copy(kb_text, name, kb_text_size);
  const int length = text_length(name);
  // The length test comes first, so name[-1] is never read; "Garden" becomes "Garden~", "Garden~"
  // stays as it is, and an empty text becomes "~".
  if (length == 0 || name[length - 1] != '~') text_append("~", name);
  fs_run();
  if (fs_find(name) >= 0) {
    project_message("Select a different file name - Name already in use", page_new_project);
    return;
  }
  text_copy(name, open_project.project_name, 31);
  widget_draw_button(np_buttons[np_name_box]);
  widget_draw_field(np_fields[np_name], open_project.project_name);
}

}  // namespace

void new_project_page_init() {
  layout_use("QA NewProject");
  layout_load_page(np_button_count, np_field_count);
  for (int i = 0; i < np_button_count; ++i) np_buttons[i] = &button_pool[i];
  for (int i = 0; i < np_field_count; ++i) np_fields[i] = &field_pool[i];
  new_project_ready = true;
}

// The first loop puts every module button on its even, unmarked picture; the second marks the one
// whose name matches open_project on its first 13 characters. The family is k / 2, so table
// entries 0-1, 2-3 and 4-5 share families 0, 1 and 2; for example k = 3 gives family 1. With no
// match, the family keeps its old value.
void new_project_show_module() {
  for (int k = 0; k < project_module_count; ++k) {
    np_buttons[module_buttons[k]]->picture = uint16_t(2 * k);
    widget_draw_button(np_buttons[module_buttons[k]]);
  }
  for (int k = 0; k < project_module_count; ++k) {
    if (text_compare(open_project.module_name, project_module_names[k], 13) != 0) continue;
    open_project.module_family = uint8_t(k / 2);
    np_buttons[module_buttons[k]]->picture = uint16_t(2 * k + 1);
    widget_draw_button(np_buttons[module_buttons[k]]);
  }
  project_io_names();
}

void new_project_page_draw(int full) {
  if (full || !new_project_ready) new_project_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(np_buttons[np_background]);
  widget_draw_field(np_fields[np_title], "New Project");
  for (int i : {np_back, np_next, np_kt4}) widget_draw_button(np_buttons[i]);
  widget_draw_field(np_fields[np_select_label], "Select One Module");
  for (int i : {np_kt4s, np_vr6, np_vr6s, np_name_box}) widget_draw_button(np_buttons[i]);
  widget_draw_field(np_fields[np_name_label], "Project Name");
  widget_draw_button(np_buttons[np_vr7]);
  widget_draw_button(np_buttons[np_vr7s]);
  widget_draw_field(np_fields[np_name], open_project.project_name);
  // Coming back from a message or the keyboard, the chosen module stays marked.
  new_project_show_module();
}

void new_project_page_tick() {
  // kb_pending is set only by the name-box click, so this runs once after each trip to the
  // keyboard.
  if (!kb_pending) return;
  kb_pending = false;
  if (kb_result == kb_accepted) {
    // Resetting the result stops the same answer from being taken on a later tick; the title check
    // makes sure the answer is to this page's question.
    kb_result = kb_no_answer;
    if (text_compare(kb_title, "Project Name", 25) == 0) take_name();
  }
  new_project_show_module();
}

void new_project_page_click() {
  if (mouse_event != mouse_pressed) return;
  if (widget_hit(np_buttons[np_back])) {
    current_page = page_project_manager;
    return;
  }
  if (widget_hit(np_buttons[np_name_box])) {
    text_copy("Project Name", kb_title, kb_title_size);
    kb_min_length = 2;
    // At most 23 typed characters plus the '~' fits within the 31 that take_name copies.
    kb_max_length = 23;
    kb_return_page = page_new_project;
    kb_pending = true;
    current_page = page_keyboard;
    return;
  }
  for (int k = 0; k < project_module_count; ++k) {
    if (!widget_hit(np_buttons[module_buttons[k]])) continue;
    text_copy(project_module_names[k], open_project.module_name, 13);
    new_project_show_module();
    return;
  }
  if (widget_hit(np_buttons[np_next])) {
    // The name is checked before the module, so only the first missing item is reported.
    if (text_compare(open_project.project_name, "", 32) == 0) {
      project_message("You must enter a Project Name.", page_new_project);
    } else if (text_compare(open_project.module_name, "", 13) == 0) {
      project_message("You must select a Module.", page_new_project);
    } else {
      program_top = 0;
      current_page = page_edit_page;
    }
  }
}

void new_project_reset() { new_project_ready = false; }
