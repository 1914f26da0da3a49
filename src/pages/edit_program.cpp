/*
 * Runs the Edit Project Program page. It draws the Inputs list eight to a page, the Outputs and
 * Variables lists, a window of program_lines program lines starting at program_top with insert and
 * delete buttons on each line, and the counts of constants. edit_program_page_click takes the page
 * buttons, scrolling, variable deletion and line removal, and passes every other press to the
 * instruction builder. The builder calls back the exported helpers here to draw the scroll
 * buttons, hide or show the page buttons, open the keyboard and find which list row was pressed.
 * Answers from the keyboard and from the Yes/No close question are collected later by
 * edit_program_page_tick. edit_program_page_init must run before any drawing, so that pe_buttons
 * and pe_fields point into the pools of the loaded layout.
 */
#include "pages/edit_program.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "pages/edit_program_builder.h"
#include "pages/information.h"
#include "pages/keyboard.h"
#include "pages/list_wheel.h"
#include "pages/project_manager.h"
#include "projects/program.h"
#include "projects/program_view.h"
#include "projects/project.h"

int program_top = 0;
int input_page = 0;
// These rows have fixed positions and are built by build_widgets, not loaded from the layout
// pools, so they keep their values when the layout is loaded again.
edit_program_list_row edit_program_inputs[list_rows];
edit_program_list_row edit_program_outputs[list_rows];
edit_program_list_row edit_program_variables[list_rows];
button_rec edit_program_variable_delete[list_rows];
edit_program_line edit_program_line_buttons[program_lines];
// Set by init and cleared by edit_program_reset; edit_program_page_draw uses it to force an init
// even when it is not asked for a full draw.
bool edit_program_ready = false;

namespace {

// pe_buttons[i] is button_pool[i], so these values name the layout's button slots in pool order;
// pe_button_count sizes both the array and the load.
enum {
  pe_background,
  pe_close,
  pe_edit_page,
  pe_inputs_panel,
  pe_outputs_panel,
  pe_variables_panel,
  pe_new_variable,
  pe_save,
  pe_save_as,
  pe_inputs_next,
  pe_inputs_previous,
  pe_spare11,
  pe_spare12,
  pe_scroll_up,
  pe_scroll_down,
  pe_spare15,
  pe_button_count
};
// Field indices map one to one onto the field_pool slots in the same way.
enum {
  pe_title,
  pe_variables_title,
  pe_outputs_title,
  pe_inputs_title,
  pe_program_title,
  pe_project_label,
  pe_project_value,
  pe_input_pages,
  pe_spare_field,
  pe_int_count,
  pe_text_count,
  pe_field_count
};

constexpr uint16_t area_left = edit_program_area_left, area_top = edit_program_area_top,
                   area_width = edit_program_area_width, area_height = edit_program_area_height;

// The titles of the page's own questions; an answer is known by its title.
constexpr const char* title_variable_name = "Variable Name";
constexpr const char* title_save_as = "Save As";

// Taken again on every init, because layout_load_page fills the pools afresh.
button_rec* pe_buttons[pe_button_count];
field_rec* pe_fields[pe_field_count];
// Makes build_widgets run only once, until edit_program_reset clears it.
bool built = false;
// Records what draw_inputs last drew, so a press or a wheel turn on a hidden arrow does nothing.
bool next_shown = false, previous_shown = false;
// Set when Close asks its save question; the next tick reads info_buttons once and then clears it.
bool save_answer_awaited = false;

// The builder uses the same pending instruction and edit-row widgets, so delete_variable and the
// click routing can see how far the build has got.
edit_program_pending_t& pending = edit_program_pending;
edit_program_row_widgets_t& row = edit_program_row;

// The page and the builder share the keyboard, and each tells its own questions apart by this
// title comparison, bounded by kb_title_size.
bool keyboard_asked(const char* title) { return text_compare(kb_title, title, kb_title_size) == 0; }

// Row r stands at y = 380 + 22r, so row 3 is at 446. The text field starts 6 pixels inside the
// 186-wide picture box.
edit_program_list_row make_row(uint16_t picture_x, uint16_t text_x, int r) {
  const uint16_t y = uint16_t(380 + 22 * r);
  edit_program_list_row lr;
  lr.picture = button_rec{picture_x, y, 186, 20, 0, program_pic_box};
  lr.text = field_rec{text_x, y, 150, 20, 0, 0, field_transparent, 0xFFFF, 0xFFFF};
  return lr;
}

// The three lists use the columns at x 40, 304 and 564, with each variable's delete button at 755.
// The builder's row widgets and insert_state are also reset here, to idle.
void build_widgets() {
  for (int r = 0; r < list_rows; ++r) {
    edit_program_inputs[r] = make_row(40, 46, r);
    edit_program_outputs[r] = make_row(304, 310, r);
    edit_program_variables[r] = make_row(564, 570, r);
    edit_program_variable_delete[r] =
        button_rec{755, uint16_t(380 + 22 * r), 40, 20, 0, program_pic_delete};
  }
  for (int k = 0; k < program_lines; ++k) {
    edit_program_line& l = edit_program_line_buttons[k];
    l.insert = button_rec{714, edit_program_line_top(k), 40, 20, 0, program_pic_insert};
    l.remove = button_rec{756, edit_program_line_top(k), 40, 20, 0, program_pic_delete};
    l.insert_on = l.remove_on = false;
  }
  row = edit_program_row_widgets_t{};
  insert_state = insert_idle;
}

// Inputs are capped at project_max_io and paged. Outputs are capped at list_rows, so they fit one
// page. Variables are capped at project_max_variables.
int inputs() { return open_project.input_count < project_max_io ? open_project.input_count : project_max_io; }
int outputs() { return open_project.output_count < list_rows ? open_project.output_count : list_rows; }
int variables() {
  return open_project.variable_count < project_max_variables ? open_project.variable_count
                                                             : project_max_variables;
}
// Row r of page 2 is input 16 + r.
int input_index(int r) { return 8 * input_page + r; }

// The name is copied into 32 bytes, so a longer name is cut. With small_when_long, a name of more
// than 20 characters is drawn in font 1.
void draw_list_row(const edit_program_list_row& lr, const char* name, bool small_when_long) {
  widget_draw_button(&lr.picture);
  field_rec f = lr.text;
  char shown[32];
  text_copy(name, shown, sizeof shown);
  if (small_when_long && text_length(shown) > 20) f.font = 1;
  widget_draw_field(&f, shown);
}

void draw_inputs() {
  widget_draw_button(pe_buttons[pe_inputs_panel]);
  widget_draw_field(pe_fields[pe_inputs_title], "Inputs");
  // 17 inputs give 16/8+1 = 3 pages and 8 give 1. With 0 inputs, -1/8 truncates to 0, so there is
  // still 1 page.
  const int pages = (inputs() - 1) / 8 + 1;
  // A page that lost its inputs (buttons removed meanwhile) is not shown.
  if (input_page > pages - 1) input_page = pages - 1;
  // This keeps the page at 0 when there are no pages to clamp to.
  if (input_page < 0) input_page = 0;
  for (int r = 0; r < list_rows; ++r)
    if (input_index(r) < inputs())
      draw_list_row(edit_program_inputs[r], open_project.input_names[input_index(r)], false);
  // Builds the counter, for example "2 of 3".
  char text[32], number[12];
  int_to_text(input_page + 1, text);
  text_append(" of ", text);
  int_to_text(pages, number);
  text_append(number, text);
  widget_draw_field(pe_fields[pe_input_pages], text);
  next_shown = input_page < pages - 1;
  previous_shown = input_page > 0;
  // A hidden arrow is filled over, so the arrow from an earlier draw does not stay on screen.
  if (next_shown)
    widget_draw_button(pe_buttons[pe_inputs_next]);
  else
    widget_fill_field(pe_buttons[pe_inputs_next]);
  if (previous_shown)
    widget_draw_button(pe_buttons[pe_inputs_previous]);
  else
    widget_fill_field(pe_buttons[pe_inputs_previous]);
}

// Draws the label, the count and " of 32", for example "Constant Integers = 5 of 32".
void draw_count(int field, const char* label, int count) {
  char text[48], number[12];
  text_copy(label, text, sizeof text);
  int_to_text(count, number);
  text_append(number, text);
  text_append(" of 32", text);
  widget_draw_field(pe_fields[field], text);
}

}  // namespace

// What the page lends its instruction builder.

uint16_t edit_program_line_top(int line) { return uint16_t(area_top + program_line_height * line); }

// The scroll buttons stand beside the program lines: each is shown while
// there is more of the program on its side. The edit row's blanking runs
// across their column, so the edit row draws them again too.
void edit_program_draw_scroll_buttons() {
  if (program_top > 0)
    widget_draw_button(pe_buttons[pe_scroll_up]);
  else
    widget_fill_field(pe_buttons[pe_scroll_up]);
  // With 20 instructions and program_top 6, 6 + 14 is not less than 20, so Down is blanked.
  if (program_top + program_lines < open_project.instruction_count)
    widget_draw_button(pe_buttons[pe_scroll_down]);
  else
    widget_fill_field(pe_buttons[pe_scroll_down]);
}

// New Variable is hidden here but edit_program_show_page_buttons does not bring it back; it
// returns through edit_program_show_lists once insert_state is idle.
void edit_program_hide_page_buttons() {
  for (int i : {pe_new_variable, pe_close, pe_edit_page, pe_save, pe_save_as})
    widget_fill_field(pe_buttons[i]);
}

void edit_program_show_page_buttons() {
  for (int i : {pe_close, pe_edit_page, pe_save, pe_save_as}) widget_draw_button(pe_buttons[i]);
}

// kb_return_page brings the keyboard back to this page, and kb_pending makes
// edit_program_page_tick look at kb_result once.
void edit_program_open_keyboard(const char* title, uint8_t min_length, uint8_t max_length) {
  text_copy(title, kb_title, kb_title_size);
  kb_min_length = min_length;
  kb_max_length = max_length;
  kb_return_page = page_edit_program;
  kb_pending = true;
  current_page = page_keyboard;
}

// Only rows that hold an input on the current page count. The result is 0xFF when no row was
// pressed.
uint8_t edit_program_hit_input() {
  for (int r = 0; r < list_rows; ++r)
    if (input_index(r) < inputs() && widget_hit(&edit_program_inputs[r].picture))
      return operand_code(operand_input, input_index(r));
  return 0xFF;
}
uint8_t edit_program_hit_output() {
  for (int r = 0; r < outputs(); ++r)
    if (widget_hit(&edit_program_outputs[r].picture)) return operand_code(operand_output, r);
  return 0xFF;
}
uint8_t edit_program_hit_variable() {
  for (int r = 0; r < variables(); ++r)
    if (widget_hit(&edit_program_variables[r].picture)) return operand_code(operand_variable, r);
  return 0xFF;
}

namespace {

void delete_variable(int i) {
  const uint8_t code = operand_code(operand_variable, i);
  // The instruction being built counts as part of the program: a variable
  // it names cannot go, and its later variables move down with the rest.
  const bool pending_a_variable =
      insert_state != insert_idle && pending.a_chosen && pending.a / 32 == operand_variable &&
      (pending.opcode == program_op_if || pending.opcode == program_op_and ||
       pending.opcode == program_op_copy);
  // program_uses_operand looks at the placed program; the pending A is checked separately because
  // it is not placed yet.
  if (program_uses_operand(code) || (pending_a_variable && pending.a == code)) {
    project_message("Remove from logic first!", page_edit_program);
    return;
  }
  open_project.project_modified = true;
  // Each later variable's code is passed, in rising order, before project_remove_variable takes
  // the name out of the table.
  for (int j = i + 1; j < variables(); ++j)
    program_renumber_operand(operand_code(operand_variable, j));
  // The pending A is outside the program, so it is lowered by hand and names the same variable
  // after the shift.
  if (pending_a_variable && pending.a > code) --pending.a;
  project_remove_variable(i);
  edit_program_show_lists();
  // While an instruction is being built the page buttons stay hidden.
  if (insert_state == insert_idle) edit_program_show_page_buttons();
}

void take_keyboard_answer() {
  if (keyboard_asked(title_variable_name)) {
    // A variable keeps at most 30 characters; the name checked is the one
    // that will be stored.
    char name[31];
    text_copy(kb_text, name, sizeof name);
    if (project_name_in_use(name)) {
      project_message("Error - Variable name already used.  Please use a different name.",
                      page_edit_program);
      return;
    }
    // A full table drops the answer without a message; the New Variable press has already refused
    // when the table was full.
    if (variables() >= project_max_variables) return;
    // The name is appended at index variables() before the count grows, so the new variable takes
    // the next free slot.
    text_copy(name, open_project.variable_names[variables()], project_text_size);
    ++open_project.variable_count;
    edit_program_show_lists();
  } else if (keyboard_asked(title_save_as)) {
    project_save_as(kb_text, page_edit_program);
    edit_program_show_lists();
  } else if (edit_program_take_file_name()) {
    // The page was drawn before the text joined the table.
    draw_count(pe_text_count, "Constant Texts = ", open_project.const_text_count);
  }
}

}  // namespace

// The layout is loaded on every init, but the fixed rows are built only the first time after a
// reset.
void edit_program_page_init() {
  layout_use("QA EditProgram");
  layout_load_page(pe_button_count, pe_field_count);
  for (int i = 0; i < pe_button_count; ++i) pe_buttons[i] = &button_pool[i];
  for (int i = 0; i < pe_field_count; ++i) pe_fields[i] = &field_pool[i];
  if (!built) {
    build_widgets();
    built = true;
  }
  edit_program_ready = true;
}

void edit_program_show_lists() {
  project_io_names();
  widget_draw_field(pe_fields[pe_project_value], open_project.project_name);
  draw_inputs();

  widget_draw_button(pe_buttons[pe_outputs_panel]);
  widget_draw_field(pe_fields[pe_outputs_title], "Outputs");
  for (int r = 0; r < outputs(); ++r)
    draw_list_row(edit_program_outputs[r], open_project.output_names[r], false);

  widget_draw_button(pe_buttons[pe_variables_panel]);
  widget_draw_field(pe_fields[pe_variables_title], "Variables");
  if (insert_state == insert_idle) widget_draw_button(pe_buttons[pe_new_variable]);
  for (int r = 0; r < variables(); ++r) {
    draw_list_row(edit_program_variables[r], open_project.variable_names[r], true);
    widget_draw_button(&edit_program_variable_delete[r]);
  }

  draw_colour = 0xFFFF;
  // The whole program area is blanked before the lines are drawn, so lines that have scrolled out
  // of the window do not remain.
  gfx_fill(area_left, area_top, area_width, area_height);
  for (int k = 0; k < program_lines; ++k) {
    edit_program_line& l = edit_program_line_buttons[k];
    // n may run past the last instruction; such a line is still passed to program_draw_line but is
    // never offered buttons.
    const int n = program_top + k;
    program_draw_line(n, edit_program_line_top(k));
    // While an instruction is being built no line offers its buttons.
    const bool idle = insert_state == insert_idle && n < open_project.instruction_count;
    // The bottom line never offers Insert, because the build happens on the line below the one
    // pressed, and that would be outside the area.
    l.insert_on = idle && k != program_lines - 1 && program_offers_insert(n);
    l.remove_on = idle && program_offers_delete(n);
  }
  draw_count(pe_int_count, "Constant Integers = ", open_project.const_int_count);
  draw_count(pe_text_count, "Constant Texts = ", open_project.const_text_count);

  // When idle, Cancel is blanked and each line's buttons are drawn or blanked; while building, the
  // edit row is drawn over its line instead.
  if (insert_state == insert_idle) {
    widget_fill_field(&row.cancel);
    for (edit_program_line& l : edit_program_line_buttons) {
      if (l.insert_on)
        widget_draw_button(&l.insert);
      else
        widget_fill_field(&l.insert);
      if (l.remove_on)
        widget_draw_button(&l.remove);
      else
        widget_fill_field(&l.remove);
    }
  } else {
    edit_program_draw_edit_row();
  }

  edit_program_draw_scroll_buttons();
}

// A full draw reloads the layout; the screen, 800 by 600, is cleared every time.
void edit_program_page_draw(int full) {
  if (full || !edit_program_ready) edit_program_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  const bool idle = insert_state == insert_idle;
  widget_draw_button(pe_buttons[pe_background]);
  widget_draw_field(pe_fields[pe_title], "Edit Project Program");
  // Close and Edit Page are drawn only when idle, while the three panels are always drawn.
  for (int i = pe_close; i <= pe_variables_panel; ++i)
    if (idle || i > pe_edit_page) widget_draw_button(pe_buttons[i]);
  widget_draw_field(pe_fields[pe_variables_title], "Variables");
  widget_draw_field(pe_fields[pe_outputs_title], "Outputs");
  widget_draw_field(pe_fields[pe_inputs_title], "Inputs");
  widget_draw_field(pe_fields[pe_program_title], "Program Logic");
  if (idle)
    for (int i : {pe_new_variable, pe_save, pe_save_as}) widget_draw_button(pe_buttons[i]);
  widget_draw_field(pe_fields[pe_project_label], "Project Name:");
  // Both scroll buttons are drawn here, and edit_program_show_lists then blanks any that has
  // nothing to scroll.
  widget_draw_button(pe_buttons[pe_scroll_up]);
  widget_draw_button(pe_buttons[pe_scroll_down]);
  edit_program_show_lists();
}

void edit_program_page_tick() {
  // kb_pending is cleared whatever the result, and kb_result is reset so the same answer is never
  // taken twice.
  if (kb_pending) {
    kb_pending = false;
    if (kb_result == 1) {
      kb_result = 0;
      take_keyboard_answer();
    }
  }
  // The builder checks its own numeric and Select Text answers on every tick.
  edit_program_insertion_tick();
  if (save_answer_awaited) {
    save_answer_awaited = false;
    // Escape answers neither: the editor stays, the project unsaved.
    if (info_buttons & info_clicked_yes)
      project_save_and_report(page_edit_program, false);
    else if (info_buttons & info_clicked_no)
      current_page = page_project_manager;
  }
}

namespace {
// The arrows of the program's lines and of the inputs, also worked by the
// wheel and Page Up / Page Down.
void lines_up() {
  if (program_top > 0) {
    --program_top;
    edit_program_show_lists();
  }
}

void lines_down() {
  if (program_top + program_lines < open_project.instruction_count) {
    ++program_top;
    edit_program_show_lists();
  }
}

// The next_shown check stops the wheel from paging past the last page.
void inputs_next() {
  if (!next_shown) return;
  ++input_page;
  draw_inputs();
}

void inputs_previous() {
  if (!previous_shown) return;
  --input_page;
  draw_inputs();
}
}  // namespace

void edit_program_page_click() {
  // The lines scroll only while no instruction is being built, as their
  // arrows do.
  if (insert_state == insert_idle && list_wheel(area_left, area_top, area_width, area_height, lines_up, lines_down))
    return;
  // The Inputs wheel works even while an instruction is being built.
  if (list_wheel(pe_buttons[pe_inputs_panel], inputs_previous, inputs_next)) return;
  // A release matters only after a press on Cancel; Cancel is armed on the press and acts on the
  // release.
  if (mouse_event == mouse_released) {
    if (!row.cancel_armed) return;
    edit_program_cancel_insertion();
    return;
  }
  if (mouse_event != mouse_pressed) return;

  if (insert_state == insert_idle) {
    if (widget_hit(pe_buttons[pe_new_variable])) {
      // The project is marked modified before the name is typed. The name must be 2 to 31
      // characters long.
      if (variables() < project_max_variables) {
        open_project.project_modified = true;
        edit_program_open_keyboard(title_variable_name, 2, 31);
      } else {
        project_message("No more Variables Allowed!", page_edit_program);
      }
      return;
    }
    if (widget_hit(pe_buttons[pe_edit_page])) {
      current_page = page_edit_page;
      return;
    }
    if (widget_hit(pe_buttons[pe_scroll_up])) {
      lines_up();
      return;
    }
    if (widget_hit(pe_buttons[pe_scroll_down])) {
      lines_down();
      return;
    }
    if (widget_hit(pe_buttons[pe_save])) {
      project_save_pressed(page_edit_program);
      return;
    }
    if (widget_hit(pe_buttons[pe_save_as])) {
      // A Save As name is 2 to 23 characters long.
      edit_program_open_keyboard(title_save_as, 2, 23);
      return;
    }
    if (widget_hit(pe_buttons[pe_close])) {
      // Remembers whether a question was asked; the tick reads the answer.
      save_answer_awaited = project_close_pressed(page_edit_program);
      return;
    }
  } else if (widget_hit(&row.cancel)) {
    row.cancel_armed = true;
    return;
  }

  // The Inputs arrows and the variable delete buttons work while building too, which is why
  // delete_variable looks at the pending instruction. Line buttons are all off while building.
  if (next_shown && widget_hit(pe_buttons[pe_inputs_next])) {
    inputs_next();
    return;
  }
  if (previous_shown && widget_hit(pe_buttons[pe_inputs_previous])) {
    inputs_previous();
    return;
  }
  for (int i = 0; i < variables(); ++i) {
    if (widget_hit(&edit_program_variable_delete[i])) {
      delete_variable(i);
      return;
    }
  }
  for (int k = 0; k < program_lines; ++k) {
    const edit_program_line& l = edit_program_line_buttons[k];
    if (l.insert_on && widget_hit(&l.insert)) {
      edit_program_start_insertion(k);
      return;
    }
    if (l.remove_on && widget_hit(&l.remove)) {
      open_project.project_modified = true;
      program_remove(program_top + k);
      edit_program_show_lists();
      return;
    }
  }
  // Anything no page control took goes to the builder, which decides whether it belongs to the
  // build.
  edit_program_insertion_press();
}

void edit_program_reset() {
  program_top = 0;
  input_page = 0;
  edit_program_insertion_reset();
  built = false;
  next_shown = previous_shown = false;
  save_answer_awaited = false;
  edit_program_ready = false;
}
