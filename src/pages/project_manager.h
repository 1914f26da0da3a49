// The Project Manager (page 11): the store's accessory projects, each with
// an open and a delete button, and New Project. Also the messages the project
// pages share.
#pragma once
#include <cstdint>

#include "display/widget.h"
#include "projects/project.h"

struct project_row {
  button_rec open;    // picture 31 of "QA Common"
  button_rec remove;  // picture 30 of "QA Common"
  bool in_use = false;
  char name[32] = {};
};
extern project_row project_rows[project_list_size];

extern bool project_manager_ready;
void project_manager_page_init();
void project_manager_page_click();
void project_manager_page_draw(int full);
void project_manager_reset();

// Saves open_project. With `report_success` the user is told "Save Complete!";
// a save the store has no room for is always reported, and so is a name
// that a file of another kind has (that file stays). Messages return to
// `return_page`. project_saved or project_not_saved, as project_save.
int project_save_and_report(uint32_t return_page, bool report_success);
// Shows a message on the Information page with a return to `return_page`.
void project_message(const char* text, uint32_t return_page);
// The editors' Save button: a project whose name ends in "~" (the user's
// own) is saved in place; any other must be saved under a new name.
void project_save_pressed(uint32_t return_page);
// The answer of the editors' Save As keyboard: the typed name (at most 30
// characters) with "~" appended becomes the project's name and the project
// is saved under it. A name that a file of another kind has is refused
// (names are shared by every file of the store), and a save the store has
// no room for keeps the old name; either way with a message.
// project_saved or project_not_saved.
int project_save_as(const char* typed, uint32_t return_page);
// The editors' Close button: back to the Project Manager, or, when the open
// project has changes, the question whether to save them first (answered
// on `return_page`). true when the question was asked.
bool project_close_pressed(uint32_t return_page);
