/*
 * Runs the Edit Project Page: one row of widgets per button of open_project, a preview panel of
 * the controller screen where buttons are dragged into place, the project's picture, and saving.
 * edit_page_init binds the page's layout to the shared button and field pools and builds the rows;
 * edit_page_draw draws it all, and edit_page_show_values redraws the values and the panel after
 * each change. edit_page_click handles presses, drags and releases, and sends names, pictures and
 * the close question to the Keyboard, Select Button and Information pages. edit_page_tick takes
 * their answers when the page runs again, each gated by a flag set before leaving.
 */
#include "pages/edit_page.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "pages/information.h"
#include "pages/keyboard.h"
#include "pages/project_manager.h"
#include "pages/select_button.h"
#include "projects/program.h"
#include "storage/fs.h"

// Rows exist for every possible button; rows at or past count() keep their widgets but are not
// drawn.
edit_page_row edit_page_rows[project_max_buttons];
edit_page_drag_t edit_page_drag;
// False until edit_page_init has bound the pools; edit_page_draw initialises whenever it is false,
// even for a partial draw.
bool edit_page_ready = false;

namespace {

// Indices into button_pool as edit_page_init binds them (ep_buttons[i] is button_pool[i]), so
// their order is the layout's order.
enum {
  ep_background,
  ep_close,
  ep_program,
  ep_panel,
  ep_picture_name,
  ep_case5,
  ep_case6,
  ep_case7,
  ep_case8,
  ep_save_as,
  ep_save,
  ep_add,
  ep_case12,
  ep_case13,
  ep_case14,
  ep_case15,
  ep_spare,
  ep_button_count
};
// Indices into field_pool, bound the same way as the buttons.
enum {
  ep_title,
  ep_picture_label,
  ep_note1,
  ep_note2,
  ep_user_name,
  ep_picture_value,
  ep_project_label,
  ep_project_value,
  ep_screen_title,
  ep_screen_label,
  ep_module_label,
  ep_module_value,
  ep_field_count
};

// Pictures of the page's layout file.
constexpr uint16_t pic_no_picture = 1;
constexpr uint16_t pic_delete = 3;
constexpr uint16_t pic_toggle_off = 9;
constexpr uint16_t pic_toggle_on = 10;
constexpr uint16_t pic_picture_box = 12;
constexpr uint16_t pic_name_box = 13;

// Screen position of the project's picture on the panel preview.
constexpr uint16_t picture_left = 482;
constexpr uint16_t picture_top = 231;

button_rec* ep_buttons[ep_button_count];
field_rec* ep_fields[ep_field_count];

// Set before the Keyboard or Select Button page opens; the answer is applied only while it is
// still below count().
int chosen_button = 0;        // whose name or picture is being chosen
bool picture_awaited = false;
bool save_answer_awaited = false;

const button_rec& panel() { return *ep_buttons[ep_panel]; }

int clamp_to(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The stored count capped at project_max_buttons, so a larger count never indexes past the rows.
int count() {
  return open_project.button_count < project_max_buttons ? open_project.button_count
                                                         : project_max_buttons;
}

// Icon 255 means no picture: preview and panel button both show the layout's no-picture image
// (source 0); any other icon is shown with source 2. Only toggle 1 shows the on picture.
void set_row_pictures(int i) {
  const project_button& b = open_project.buttons[i];
  edit_page_row& row = edit_page_rows[i];
  for (button_rec* r : {&row.preview, &row.screen}) {
    if (b.icon != 255) {
      r->source = 2;
      r->picture = b.icon;
    } else {
      r->source = 0;
      r->picture = pic_no_picture;
    }
  }
  row.toggle_box.picture = b.toggle == 1 ? pic_toggle_on : pic_toggle_off;
}

// Button positions are kept relative to the panel: a panel at (400, 100) and a button at (65, 25)
// put the screen widget at (465, 125).
void place_screen_button(int i) {
  edit_page_row& row = edit_page_rows[i];
  row.screen.x = uint16_t(panel().x + open_project.buttons[i].x);
  row.screen.y = uint16_t(panel().y + open_project.buttons[i].y);
}

// Row i starts at y 170 + 44i (row 3 at 302): 40 pixels of widget and 4 of gap. All
// project_max_buttons rows are built, so an added button's widgets are already there.
void build_rows() {
  for (int i = 0; i < project_max_buttons; ++i) {
    edit_page_row& row = edit_page_rows[i];
    const uint16_t y0 = uint16_t(170 + 44 * i);
    row.preview = button_rec{10, y0, 60, 40, 0, pic_no_picture};
    row.screen = button_rec{0, 0, 60, 40, 0, pic_no_picture};
    row.name_box = button_rec{74, y0, 120, 40, 0, pic_name_box};
    row.name_field = field_rec{76, uint16_t(y0 + 10), 120, 24, 0, 0,
                               uint16_t(field_transparent | field_centred), 0xFFFF, 0xFFFF};
    // The toggle box ends before the picture box begins and the picture box
    // where the delete box begins: each box is seen whole, and a press is
    // one action, never two.
    row.toggle_box = button_rec{198, y0, 72, 40, 0, pic_toggle_off};
    row.picture_box = button_rec{272, y0, 60, 40, 0, pic_picture_box};
    row.delete_box = button_rec{332, y0, 80, 40, 0, pic_delete};
    place_screen_button(i);
    set_row_pictures(i);
  }
}

// Where buttons may stand on the panel (the drag keeps them there too) and
// their size.
constexpr int place_right = 260, place_top = 25, place_bottom = 200;
constexpr int screen_w = 60, screen_h = 40;

// Overlap of two 60 by 40 boxes in panel coordinates, leaving out button i itself. The comparisons
// are strict, so boxes that only touch, such as x 0 and x 60, do not cover each other.
bool covers_another(int i, int x, int y) {
  for (int k = 0; k < count(); ++k) {
    if (k == i) continue;
    const project_button& b = open_project.buttons[k];
    if (x < b.x + screen_w && b.x < x + screen_w && y < b.y + screen_h && b.y < y + screen_h)
      return true;
  }
  return false;
}

// A button just added stays where its entry puts it unless it would cover
// another there; then it takes the first free place of a grid over the
// panel (row by row, a few pixels apart), else the first free place at all.
// With no free place left it stays where it was.
void place_new_button(int i) {
  project_button& b = open_project.buttons[i];
  if (!covers_another(i, b.x, b.y)) return;
  // Grid rows 44 apart from 25 to 200 and columns every 65 pixels (0, 65, 130, 195, 260): 25
  // places tried in order.
  const int grid_y[] = {place_top, 69, 113, 157, place_bottom};
  for (int y : grid_y)
    for (int x = 0; x <= place_right; x += screen_w + 5)
      if (!covers_another(i, x, y)) {
        b.x = uint16_t(x);
        b.y = uint16_t(y);
        return;
      }
  // Only when every grid place is taken: a scan of each pixel position, row by row.
  for (int y = place_top; y <= place_bottom; ++y)
    for (int x = 0; x <= place_right; ++x)
      if (!covers_another(i, x, y)) {
        b.x = uint16_t(x);
        b.y = uint16_t(y);
        return;
      }
}

// The title also tells take_keyboard_answer which answer came back, so each title passed here must
// match one compared there. kb_pending makes the next tick look for the answer.
void open_keyboard(const char* title, uint8_t min_length, uint8_t max_length) {
  text_copy(title, kb_title, kb_title_size);
  kb_min_length = min_length;
  kb_max_length = max_length;
  kb_return_page = page_edit_page;
  kb_pending = true;
  current_page = page_keyboard;
}

void draw_row_name(int i) {
  widget_draw_button(&edit_page_rows[i].name_box);
  widget_draw_field(&edit_page_rows[i].name_field, open_project.buttons[i].name);
}

// A button the program reads cannot go; later buttons' inputs move down.
void remove_button(int i) {
  // Button i is the input right after the project's fixed inputs; a program still using it blocks
  // the removal with a message.
  const int fixed = project_fixed_inputs();
  if (program_uses_operand(operand_code(operand_input, fixed + i))) {
    project_message("Remove from logic first!", page_edit_page);
    return;
  }
  open_project.project_modified = true;
  // Later inputs are renumbered before project_remove_button shifts the buttons, from the lowest
  // upwards.
  for (int k = i + 1; k < count(); ++k) program_renumber_operand(operand_code(operand_input, fixed + k));
  project_remove_button(i);
  const int n = count();
  // After removal count() is one less, so row n is the old last row; its boxes are cleared because
  // nothing redraws over them. With 4 buttons and one removed, row 3 is erased.
  const edit_page_row& gone = edit_page_rows[n];
  for (const button_rec* b : {&gone.preview, &gone.screen, &gone.name_box, &gone.toggle_box,
                              &gone.picture_box, &gone.delete_box})
    widget_fill_field(b);
  // Every row now shows the button after it, so all positions and pictures are set again.
  for (int k = 0; k < project_max_buttons; ++k) {
    place_screen_button(k);
    set_row_pictures(k);
  }
  project_io_names();
  edit_page_show_values();
}

// The keyboard title chooses the answer's use. A button name already in use is refused with a
// message and the old name stays.
void take_keyboard_answer() {
  if (text_compare(kb_title, "Button Name", 25) == 0) {
    if (project_name_in_use(kb_text)) {
      project_message("Error - Variable name already used.  Please use a different name.",
                      page_edit_page);
      return;
    }
    // The chosen button may no longer exist, so the name is kept only for one still in range.
    if (chosen_button < 0 || chosen_button >= count()) return;
    text_copy(kb_text, open_project.buttons[chosen_button].name, project_button_name_size);
    draw_row_name(chosen_button);
    project_io_names();
    edit_page_draw_screen();
  } else if (text_compare(kb_title, "Picture Name", 25) == 0) {
    text_copy(kb_text, open_project.picture_name, 31);
    widget_draw_field(ep_fields[ep_picture_value], open_project.picture_name);
    edit_page_show_values();
  } else if (text_compare(kb_title, "Save As", 25) == 0) {
    project_save_as(kb_text, page_edit_page);
    edit_page_show_values();
  }
}

}  // namespace

// The pools must be bound before build_rows, which places the panel buttons from panel().
void edit_page_init() {
  layout_use("QA EditPage");
  layout_load_page(ep_button_count, ep_field_count);
  for (int i = 0; i < ep_button_count; ++i) ep_buttons[i] = &button_pool[i];
  for (int i = 0; i < ep_field_count; ++i) ep_fields[i] = &field_pool[i];
  build_rows();
  edit_page_ready = true;
}

// Drawing order makes the layers: panel cleared, the case pieces 12 to 15, the caption on top of
// them, the picture, the buttons with their names, then the case pieces 5 to 8 last, so they lie
// over any button near them.
void edit_page_draw_screen() {
  const button_rec& p = panel();
  widget_fill_field(&p);
  widget_draw_button(&p);
  for (int i : {ep_case12, ep_case13, ep_case14, ep_case15}) widget_draw_button(ep_buttons[i]);
  // The case's caption lies on the case: it goes on again after it.
  widget_draw_field(ep_fields[ep_screen_label], "Handheld Controller  Screen");
  widget_draw_field(ep_fields[ep_screen_title], "Accessory Control");
  fs_run();
  // The picture is drawn only when the name is set, the file exists and its category field reads
  // Picture; a file of another category with that name is left out.
  const int16_t picture = open_project.picture_name[0] ? fs_find(open_project.picture_name) : -1;
  if (picture >= 0) {
    char category[32];
    fs_field(picture, 2, category);
    if (text_compare(category, "Picture", 8) == 0) gfx_picture(picture, picture_left, picture_top);
  }
  for (int i = 0; i < count(); ++i) {
    const button_rec& b = edit_page_rows[i].screen;
    widget_draw_button(&b);
    draw_colour = 0xFFFF;
    // Each name in white, centred across the button's 60 pixels, 26 below its top.
    gfx_text(1, b.x, uint16_t(b.y + 26), open_project.buttons[i].name, 60, field_centred);
  }
  for (int i : {ep_case5, ep_case6, ep_case8, ep_case7}) widget_draw_button(ep_buttons[i]);
  widget_draw_field(ep_fields[ep_user_name], "User Name");
}

// Row pictures are set again first so a changed icon or toggle shows; the panel is redrawn last so
// it follows the new names and pictures.
void edit_page_show_values() {
  widget_draw_field(ep_fields[ep_project_value], open_project.project_name);
  widget_draw_field(ep_fields[ep_picture_value], open_project.picture_name);
  widget_draw_field(ep_fields[ep_module_value], open_project.module_name);
  for (int i = 0; i < count(); ++i) {
    set_row_pictures(i);
    const edit_page_row& row = edit_page_rows[i];
    widget_draw_button(&row.preview);
    draw_row_name(i);
    widget_draw_button(&row.toggle_box);
    widget_draw_button(&row.picture_box);
    widget_draw_button(&row.delete_box);
  }
  edit_page_draw_screen();
}

// A full draw initialises again, rebuilding every row from open_project, then clears the whole 800
// by 600 screen to white.
void edit_page_draw(int full) {
  if (full || !edit_page_ready) edit_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(ep_buttons[ep_background]);
  widget_draw_field(ep_fields[ep_title], "Edit Project Page");
  for (int i = ep_close; i <= ep_picture_name; ++i) widget_draw_button(ep_buttons[i]);
  widget_draw_field(ep_fields[ep_picture_label], "Picture Name");
  for (int i = ep_case5; i <= ep_case8; ++i) widget_draw_button(ep_buttons[i]);
  widget_draw_field(ep_fields[ep_note1], "NOTE: You can drag");
  widget_draw_field(ep_fields[ep_note2], "buttons to position them.");
  widget_draw_field(ep_fields[ep_user_name], "User Name");
  for (int i = ep_save_as; i <= ep_add; ++i) widget_draw_button(ep_buttons[i]);
  widget_draw_field(ep_fields[ep_project_label], "Project Name:");
  for (int i = ep_case12; i <= ep_case15; ++i) widget_draw_button(ep_buttons[i]);
  widget_draw_field(ep_fields[ep_screen_title], "Accessory Control");
  widget_draw_field(ep_fields[ep_screen_label], "Handheld Controller  Screen");
  widget_draw_field(ep_fields[ep_module_label], "Module:");
  edit_page_show_values();
}

// Each wait is cleared before its answer is used, so an answer is taken once; kb_result goes back
// to no answer for the same reason.
void edit_page_tick() {
  if (kb_pending) {
    kb_pending = false;
    if (kb_result == kb_accepted) {
      kb_result = kb_no_answer;
      take_keyboard_answer();
    }
  }
  // button_pick_result was set to 0 before the Select Button page opened; only 1 means a picture
  // was picked.
  if (picture_awaited) {
    picture_awaited = false;
    // Back or Escape on the Select Button page chose nothing: the button
    // keeps its picture.
    if (button_pick_result == 1 && chosen_button >= 0 && chosen_button < count())
      open_project.buttons[chosen_button].icon = uint8_t(button_pick_index);
    edit_page_show_values();
  }
  if (save_answer_awaited) {
    save_answer_awaited = false;
    // Escape answers neither: the editor stays, the project unsaved.
    if (info_buttons & info_clicked_yes)
      project_save_and_report(page_edit_page, false);
    else if (info_buttons & info_clicked_no)
      current_page = page_project_manager;
  }
}

// During a drag only the screen widget moves; the button's stored position changes on release. dx
// and dy keep the grab point under the mouse, and x is held within p.x + 1 to p.x + 260, y within
// p.y + 25 to p.y + 200.
void edit_page_click() {
  edit_page_drag_t& drag = edit_page_drag;
  if (mouse_event == mouse_moved) {
    if (!drag.active || drag.index >= count()) return;
    open_project.project_modified = true;
    const button_rec& p = panel();
    const int x = clamp_to(int(mouse_x) - drag.dx, p.x + 1, p.x + place_right);
    const int y = clamp_to(int(mouse_y) - drag.dy, p.y + place_top, p.y + place_bottom);
    edit_page_rows[drag.index].screen.x = uint16_t(x);
    edit_page_rows[drag.index].screen.y = uint16_t(y);
    edit_page_draw_screen();
    return;
  }
  if (mouse_event == mouse_released) {
    if (!drag.active) return;
    drag.active = false;
    // The index is checked against count() again before the position is written back.
    if (drag.index >= count()) return;
    const button_rec& s = edit_page_rows[drag.index].screen;
    // Converted back to panel offsets, the form place_screen_button reads.
    open_project.buttons[drag.index].x = uint16_t(s.x - panel().x);
    open_project.buttons[drag.index].y = uint16_t(s.y - panel().y);
    return;
  }
  if (mouse_event != mouse_pressed) return;

  if (widget_hit(ep_buttons[ep_program])) {
    current_page = page_edit_program;
    return;
  }
  // A negative result means no button could be added. The new button is the last: it is moved off
  // any other, placed on screen, and every row's pictures are set again.
  if (widget_hit(ep_buttons[ep_add])) {
    if (project_add_button() < 0) {
      project_message("Error - Can not add button! No more buttons allowed.", page_edit_page);
      return;
    }
    open_project.project_modified = true;
    place_new_button(count() - 1);
    place_screen_button(count() - 1);
    for (int i = 0; i < project_max_buttons; ++i) set_row_pictures(i);
    edit_page_show_values();
    return;
  }
  if (widget_hit(ep_buttons[ep_picture_name])) {
    open_project.project_modified = true;
    open_keyboard("Picture Name", 2, 24);
    return;
  }
  // A press on a panel button does not return, so the row boxes of the same and later rows are
  // still tested.
  for (int i = 0; i < count(); ++i) {
    edit_page_row& row = edit_page_rows[i];
    if (widget_hit(&row.screen)) {
      // Overlapping buttons: the last one holding the press is dragged.
      drag.active = true;
      drag.index = i;
      drag.dx = int(mouse_x) - row.screen.x;
      drag.dy = int(mouse_y) - row.screen.y;
    }
    if (widget_hit(&row.name_box)) {
      open_project.project_modified = true;
      chosen_button = i;
      open_keyboard("Button Name", 2, 12);
      return;
    }
    if (widget_hit(&row.toggle_box)) {
      open_project.project_modified = true;
      // Flips 1 to 0; any other value, 0 included, becomes 1.
      open_project.buttons[i].toggle = open_project.buttons[i].toggle == 1 ? 0 : 1;
      row.toggle_box.picture = open_project.buttons[i].toggle ? pic_toggle_on : pic_toggle_off;
      edit_page_show_values();
      return;
    }
    if (widget_hit(&row.picture_box)) {
      open_project.project_modified = true;
      picture_awaited = true;
      chosen_button = i;
      button_pick_result = 0;
      button_pick_return_page = int16_t(page_edit_page);
      current_page = page_select_button;
      return;
    }
    if (widget_hit(&row.delete_box)) {
      remove_button(i);
      return;
    }
  }
  if (widget_hit(ep_buttons[ep_save])) {
    project_save_pressed(page_edit_page);
    return;
  }
  if (widget_hit(ep_buttons[ep_save_as])) {
    open_keyboard("Save As", 2, 30);
    return;
  }
  // The result of project_close_pressed decides whether the next tick reads a Yes/No answer from
  // the Information page.
  if (widget_hit(ep_buttons[ep_close])) save_answer_awaited = project_close_pressed(page_edit_page);
}

// Puts every row, the drag and the waits back to their defaults; with edit_page_ready false the
// next draw initialises again.
void edit_page_reset() {
  for (edit_page_row& row : edit_page_rows) row = edit_page_row{};
  edit_page_drag = edit_page_drag_t{};
  chosen_button = 0;
  picture_awaited = false;
  save_answer_awaited = false;
  edit_page_ready = false;
}
