// Edit Project Page (page 3): the project's controller-screen buttons (name,
// picture, toggle, position by dragging on a preview of the screen), its
// picture, and saving.
#pragma once
#include <cstdint>

#include "display/widget.h"
#include "projects/project.h"

// The widgets of one button row, y0 = 170 + 44 i.
struct edit_page_row {
  button_rec preview;  // x 10: the button's picture
  button_rec screen;   // on the controller-screen panel; pressing it starts a drag
  button_rec name_box;
  field_rec name_field;
  button_rec toggle_box;   // x 198..269: ends before the picture box
  button_rec picture_box;  // x 272..331: ends where the delete box begins
  button_rec delete_box;   // x 332..411
};
extern edit_page_row edit_page_rows[project_max_buttons];

struct edit_page_drag_t {
  bool active = false;
  int index = 0;
  int dx = 0, dy = 0;
};
extern edit_page_drag_t edit_page_drag;

extern bool edit_page_ready;
void edit_page_init();
void edit_page_tick();
void edit_page_click();
void edit_page_draw(int full);
void edit_page_show_values();
void edit_page_draw_screen();
void edit_page_reset();
