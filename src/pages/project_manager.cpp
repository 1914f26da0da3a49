#include "pages/project_manager.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "pages/edit_program.h"
#include "pages/delete_question.h"
#include "pages/information.h"
#include "storage/fs.h"

project_row project_rows[project_list_size];
bool project_manager_ready = false;

namespace {

enum { pm_background, pm_back, pm_panel, pm_new, pm_spare1, pm_spare2, pm_button_count };
enum { pm_title, pm_files, pm_computer, pm_field_count };

constexpr const char* too_many_message =
    "Maximum number of projects reached - No more projects allowed!";
constexpr const char* no_room_message =
    "Not enough room in the store - Project not saved! The older copy is kept.";
// The same for a project the store holds no copy of: there is none to keep.
constexpr const char* no_room_new_message = "Not enough room in the store - Project not saved!";
constexpr const char* damaged_message =
    "Project file damaged - Only the part that could be read was opened.";

button_rec* pm_buttons[pm_button_count];
field_rec* pm_fields[pm_field_count];

void build_rows() {
  for (int r = 0; r < project_list_size; ++r) {
    project_row& row = project_rows[r];
    const uint16_t y = uint16_t(112 + 21 * r);
    row.open = button_rec{330, y, 50, 20, 1, 31};
    row.remove = button_rec{288, y, 40, 20, 1, 30};
    row.in_use = r < project_list_count;
    if (row.in_use)
      text_copy(project_list[r], row.name, sizeof row.name);
    else
      row.name[0] = 0;
  }
}

// The list's heading lies on the panel's title strip: it goes on after the
// panel, at every drawing of the list.
void draw_list() {
  widget_draw_button(pm_buttons[pm_panel]);
  widget_draw_field(pm_fields[pm_files], "Project Files");
  widget_draw_field(pm_fields[pm_computer], "on this computer");
  for (const project_row& row : project_rows) {
    if (!row.in_use) continue;
    draw_colour = 0;
    gfx_text(0, 115, row.open.y, row.name, 170, 0);
    widget_draw_button(&row.remove);
    widget_draw_button(&row.open);
  }
}

delete_question deleting;

// While a Save As runs: the name the project had before it, whose stored
// copy (if any) is the older one a refused save keeps.
const char* save_as_old_name = nullptr;

// Whether the store holds an accessory project of that name.
bool project_stored(const char* name) {
  if (!name || !name[0]) return false;
  const int16_t index = fs_find(name);
  char category[fs_name_size];
  return index >= 0 && fs_field(index, 2, category) > 0 && text_compare(category, "Acc. Project", 32) == 0;
}

void open_project_row(const project_row& row) {
  open_project.project_modified = false;
  project_reset();
  text_copy(row.name, open_project.project_name, 32);
  const int loaded = project_load();
  program_top = 0;
  current_page = page_edit_page;
  if (loaded == project_load_damaged) project_message(damaged_message, page_edit_page);
}

}  // namespace

void project_message(const char* text, uint32_t return_page) {
  info_show(text);
  info_return_page = return_page;
  current_page = page_information;
}

int project_save_and_report(uint32_t return_page, bool report_success) {
  // Names are shared by every file of the store: a save replaces only an
  // accessory project, never a sound or a light effect of that name.
  fs_run();
  const int16_t existing = fs_find(open_project.project_name);
  char category[fs_name_size];
  if (existing >= 0 && fs_field(existing, 2, category) > 0 &&
      text_compare(category, "Acc. Project", 32) != 0) {
    char text[96];
    text_copy("Select a different file name - a ", text, sizeof text);
    text_append(category[0] ? category : "other", text);
    text_append(" file has that name", text);
    project_message(text, return_page);
    return project_not_saved;
  }
  const bool older_copy = existing >= 0 || project_stored(save_as_old_name);
  if (project_save() == project_saved) {
    if (report_success) project_message("Save Complete!", return_page);
    return project_saved;
  }
  project_message(older_copy ? no_room_message : no_room_new_message, return_page);
  return project_not_saved;
}

void project_save_pressed(uint32_t return_page) {
  const int length = text_length(open_project.project_name);
  if (length > 0 && open_project.project_name[length - 1] == '~')
    project_save_and_report(return_page, true);
  else
    project_message("Please use Save As!", return_page);
}

int project_save_as(const char* typed, uint32_t return_page) {
  char old_name[project_text_size];
  text_copy(open_project.project_name, old_name, sizeof old_name);
  text_copy(typed, open_project.project_name, 31);
  text_append("~", open_project.project_name);
  save_as_old_name = old_name;
  const int saved = project_save_and_report(return_page, true);
  save_as_old_name = nullptr;
  if (saved == project_saved) return project_saved;
  // Nothing was stored under the new name: the project keeps its old one.
  text_copy(old_name, open_project.project_name, project_text_size);
  return project_not_saved;
}

bool project_close_pressed(uint32_t return_page) {
  if (!open_project.project_modified) {
    current_page = page_project_manager;
    return false;
  }
  info_show("Project Not Saved! Save now?");
  info_add_yes();
  info_add_no();
  info_return_page = return_page;
  current_page = page_information;
  return true;
}

void project_manager_page_init() {
  layout_use("QA ProjectManager");
  layout_load_page(pm_button_count, pm_field_count);
  for (int i = 0; i < pm_button_count; ++i) pm_buttons[i] = &button_pool[i];
  for (int i = 0; i < pm_field_count; ++i) pm_fields[i] = &field_pool[i];
  fs_run();
  project_list_refresh();
  build_rows();
  project_manager_ready = true;
}

void project_manager_page_draw(int full) {
  // The list is read afresh whenever the page is shown.
  // The page has no tick: the answer to a delete question is taken here,
  // as the page is shown again, before the list is read.
  bool yes = false;
  if (delete_answered(deleting, yes) && yes) delete_stored(deleting.name);
  if (full || !project_manager_ready) project_manager_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(pm_buttons[pm_background]);
  widget_draw_field(pm_fields[pm_title], "Project Manager");
  widget_draw_button(pm_buttons[pm_back]);
  widget_draw_button(pm_buttons[pm_panel]);
  widget_draw_button(pm_buttons[pm_new]);
  draw_list();
}

void project_manager_page_click() {
  if (mouse_event != mouse_pressed) return;
  if (widget_hit(pm_buttons[pm_new])) {
    if (project_list_count >= project_list_size) {
      project_message(too_many_message, page_project_manager);
      return;
    }
    open_project.project_modified = true;
    project_reset();
    current_page = page_new_project;
    return;
  }
  for (project_row& row : project_rows) {
    if (!row.in_use) continue;
    if (widget_hit(&row.remove)) {
      delete_ask(deleting, row.name, page_project_manager, 0);
      return;
    }
    if (widget_hit(&row.open)) {
      open_project_row(row);
      return;
    }
  }
  if (widget_hit(pm_buttons[pm_back])) current_page = page_main;
}

void project_manager_reset() {
  for (project_row& row : project_rows) row = project_row{};
  project_manager_ready = false;
  deleting = delete_question{};
}
