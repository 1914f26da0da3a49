#include "pages/edit_program.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "pages/information.h"
#include "pages/keyboard.h"
#include "pages/list_wheel.h"
#include "pages/project_manager.h"
#include "pages/select_text.h"
#include "projects/program.h"
#include "projects/program_view.h"
#include "projects/project.h"

int program_top = 0;
int input_page = 0;
int insert_state = 0;
edit_program_pending_t edit_program_pending;
edit_program_list_row edit_program_inputs[list_rows];
edit_program_list_row edit_program_outputs[list_rows];
edit_program_list_row edit_program_variables[list_rows];
button_rec edit_program_variable_delete[list_rows];
edit_program_line edit_program_line_buttons[program_lines];
edit_program_row_widgets_t edit_program_row;
bool edit_program_ready = false;

namespace {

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

// The insertion's states.
enum {
  st_idle = 0,
  st_palette = 1,
  st_condition_a = 2,
  st_condition_b = 3,
  st_copy_a = 4,
  st_copy_b = 5,
  st_task_kind = 6,
  st_task_a = 7,
  st_task_b = 8,
};

constexpr uint16_t area_left = 4, area_top = 45, area_width = 794, area_height = 308;

button_rec* pe_buttons[pe_button_count];
field_rec* pe_fields[pe_field_count];
bool built = false;
bool next_shown = false, previous_shown = false;
bool number_awaited = false;
bool task_kind_awaited = false;
bool save_answer_awaited = false;

edit_program_pending_t& pending = edit_program_pending;
edit_program_row_widgets_t& row = edit_program_row;

uint16_t line_top(int k) { return uint16_t(area_top + program_line_height * k); }
uint16_t edit_row_top() { return line_top(pending.edit_row); }

edit_program_list_row make_row(uint16_t picture_x, uint16_t text_x, int r) {
  const uint16_t y = uint16_t(380 + 22 * r);
  edit_program_list_row lr;
  lr.picture = button_rec{picture_x, y, 186, 20, 0, program_pic_box};
  lr.text = field_rec{text_x, y, 150, 20, 0, 0, field_transparent, 0xFFFF, 0xFFFF};
  return lr;
}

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
    l.insert = button_rec{714, line_top(k), 40, 20, 0, program_pic_insert};
    l.remove = button_rec{756, line_top(k), 40, 20, 0, program_pic_delete};
    l.insert_on = l.remove_on = false;
  }
  row = edit_program_row_widgets_t{};
  insert_state = st_idle;
}

int inputs() { return open_project.input_count < project_max_io ? open_project.input_count : project_max_io; }
int outputs() { return open_project.output_count < list_rows ? open_project.output_count : list_rows; }
int variables() {
  return open_project.variable_count < project_max_variables ? open_project.variable_count
                                                             : project_max_variables;
}
int input_index(int r) { return 8 * input_page + r; }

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
  const int pages = (inputs() - 1) / 8 + 1;
  // A page that lost its inputs (buttons removed meanwhile) is not shown.
  if (input_page > pages - 1) input_page = pages - 1;
  if (input_page < 0) input_page = 0;
  for (int r = 0; r < list_rows; ++r)
    if (input_index(r) < inputs())
      draw_list_row(edit_program_inputs[r], open_project.input_names[input_index(r)], false);
  char text[32], number[12];
  int_to_text(input_page + 1, text);
  text_append(" of ", text);
  int_to_text(pages, number);
  text_append(number, text);
  widget_draw_field(pe_fields[pe_input_pages], text);
  next_shown = input_page < pages - 1;
  previous_shown = input_page > 0;
  if (next_shown)
    widget_draw_button(pe_buttons[pe_inputs_next]);
  else
    widget_fill_field(pe_buttons[pe_inputs_next]);
  if (previous_shown)
    widget_draw_button(pe_buttons[pe_inputs_previous]);
  else
    widget_fill_field(pe_buttons[pe_inputs_previous]);
}

void draw_count(int field, const char* label, int count) {
  char text[48], number[12];
  text_copy(label, text, sizeof text);
  int_to_text(count, number);
  text_append(number, text);
  text_append(" of 32", text);
  widget_draw_field(pe_fields[field], text);
}

// The scroll buttons stand beside the program lines: each is shown while
// there is more of the program on its side. The edit row's blanking runs
// across their column, so the edit row draws them again too.
void draw_scroll_buttons() {
  if (program_top > 0)
    widget_draw_button(pe_buttons[pe_scroll_up]);
  else
    widget_fill_field(pe_buttons[pe_scroll_up]);
  if (program_top + program_lines < open_project.instruction_count)
    widget_draw_button(pe_buttons[pe_scroll_down]);
  else
    widget_fill_field(pe_buttons[pe_scroll_down]);
}

void draw_edit_row() {
  draw_colour = 0xFFFF;
  gfx_fill(area_left, edit_row_top(), area_width, program_line_height);
  if (row.palette_active) {
    for (int j = 0; j < row.palette_count; ++j) widget_draw_button(&row.palette[j]);
  } else {
    if (row.type_on) widget_draw_button(&row.type);
    if (row.box1_on) widget_draw_button(&row.box1);
    if (row.box1_on && row.box1.picture == program_pic_box) {
      field_rec f = row.text1;
      if (text_length(pending.texts[0]) > 20) f.font = 1;
      widget_draw_field(&f, pending.texts[0]);
    }
    if (row.box2_on) widget_draw_button(&row.box2);
    if (row.box2_on && row.box2.picture == program_pic_box) {
      field_rec f = row.text2;
      if (text_length(pending.texts[1]) > 20) f.font = 1;
      widget_draw_field(&f, pending.texts[1]);
    }
    if (row.box3_on) widget_draw_button(&row.box3);
  }
  widget_draw_button(&row.cancel);
  draw_scroll_buttons();
}

// The buttons that leave the page or change the project as a whole are
// hidden while an instruction is being built.
void erase_page_buttons() {
  for (int i : {pe_new_variable, pe_close, pe_edit_page, pe_save, pe_save_as})
    widget_fill_field(pe_buttons[i]);
}

void draw_page_buttons() {
  for (int i : {pe_close, pe_edit_page, pe_save, pe_save_as}) widget_draw_button(pe_buttons[i]);
}

void set_box(button_rec& b, bool& on, uint16_t x, uint16_t width, uint16_t picture) {
  b = button_rec{x, edit_row_top(), width, 20, 0, picture};
  on = true;
}

void clear_edit_row_widgets() {
  row.type_on = row.box1_on = row.box2_on = row.box3_on = false;
  row.palette_active = false;
  pending.texts[0][0] = pending.texts[1][0] = 0;
  row.text1 = field_rec{84, edit_row_top(), 150, 20, 0, 0, field_transparent, 0xFFFF, 0xFFFF};
  row.text2 = field_rec{272, edit_row_top(), 150, 20, 0, 0, field_transparent, 0xFFFF, 0xFFFF};
}

void end_insertion() {
  insert_state = st_idle;
  row.palette_active = false;
  row.cancel_armed = false;
}

// An insertion given up: constants typed for it that no instruction uses
// leave the tables, so they neither count towards the 32 nor get saved.
void abandon_insertion() {
  end_insertion();
  program_drop_unused_constants();
}

void open_keyboard(const char* title, uint8_t min_length, uint8_t max_length) {
  text_copy(title, kb_title, kb_title_size);
  kb_min_length = min_length;
  kb_max_length = max_length;
  kb_return_page = page_edit_program;
  kb_pending = true;
  current_page = page_keyboard;
}

void open_number(const char* title, int32_t low, int32_t high) {
  text_copy(title, num_title, num_title_size);
  num_min = low;
  num_max = high;
  int_to_text(low, num_min_text);
  int_to_text(high, num_max_text);
  num_value = 0;
  num_return_page = page_edit_program;
  number_awaited = true;
  current_page = page_numeric;
}

// The instruction is complete: it goes into the program (an If with its
// Else and End If) and the page returns to its normal state.
void insert_pending() {
  const int at = program_top + pending.edit_row;
  const int size = pending.opcode == program_op_if ? 7 : program_step_length(pending.opcode);
  if (open_project.program_length + size < project_program_size) {
    if (pending.opcode == program_op_task)
      program_insert(program_offset(at), program_op_task, pending.kind, pending.a, pending.b);
    else
      program_insert(program_offset(at), pending.opcode, pending.a, pending.b, 0);
    if (pending.opcode == program_op_if) {
      program_insert(program_offset(at + 1), program_op_else, 0, 0, 0);
      program_insert(program_offset(at + 2), program_op_end_if, 0, 0, 0);
    }
  }
  end_insertion();
  edit_program_show_lists();
  draw_page_buttons();
}

void name_of(uint8_t code, char* out) { operand_name(code, out); }

// A chosen A of a condition: the sign and the last box follow.
void condition_a_chosen(uint8_t code) {
  pending.a = code;
  pending.a_chosen = true;
  name_of(code, pending.texts[0]);
  row.box1.picture = program_pic_box;
  set_box(row.box2, row.box2_on, 268, 30, program_pic_equals);
  set_box(row.box3, row.box3_on, 300, program_box_width, program_pic_number_or_variable);
  insert_state = st_condition_b;
  draw_edit_row();
}

void copy_a_chosen(uint8_t code) {
  pending.a = code;
  pending.a_chosen = true;
  name_of(code, pending.texts[0]);
  row.box1.picture = program_pic_box;
  set_box(row.box2, row.box2_on, 268, 30, program_pic_arrow);
  set_box(row.box3, row.box3_on, 300, program_box_width, program_pic_choose_list);
  insert_state = st_copy_b;
  draw_edit_row();
}

void task_a_chosen(uint8_t code, const char* name, uint16_t last_picture) {
  pending.a = code;
  pending.a_chosen = true;
  text_copy(name, pending.texts[1], sizeof pending.texts[1]);
  set_box(row.box2, row.box2_on, 268, program_box_width, program_pic_box);
  set_box(row.box3, row.box3_on, 456, program_box_width, last_picture);
  insert_state = st_task_b;
  draw_edit_row();
}

void b_chosen(uint8_t code) {
  pending.b = code;
  insert_pending();
}

void constants_full() {
  abandon_insertion();
  project_message("Maximum number of constants exceded!", page_edit_program);
}

void start_insertion(int k) {
  if (project_program_size - open_project.program_length < 10) {
    project_message("Maximum allowed instructions reached!", page_edit_program);
    return;
  }
  open_project.project_modified = true;
  insert_state = st_palette;
  pending = edit_program_pending_t{};
  pending.edit_row = k + 1;
  erase_page_buttons();
  draw_colour = 0xFFFF;
  gfx_fill(area_left, edit_row_top(), area_width, program_line_height);
  clear_edit_row_widgets();
  static const uint16_t pictures[8] = {0, program_pic_if, program_pic_and, 0, 0, 0,
                                       program_pic_copy, program_pic_task};
  row.palette_count = program_palette(program_top + k, row.palette_types);
  for (int j = 0; j < row.palette_count; ++j)
    row.palette[j] =
        button_rec{uint16_t(4 + 76 * j), edit_row_top(), 74, 20, 0, pictures[row.palette_types[j]]};
  row.palette_active = true;
  for (edit_program_line& l : edit_program_line_buttons) {
    l.insert_on = l.remove_on = false;
    widget_fill_field(&l.insert);
    widget_fill_field(&l.remove);
  }
  row.cancel = button_rec{714, edit_row_top(), 80, 20, 0, program_pic_cancel};
  row.cancel_armed = false;
  draw_edit_row();
}

void choose_type(uint8_t type) {
  open_project.project_modified = true;
  draw_colour = 0xFFFF;
  gfx_fill(area_left, edit_row_top(), area_width, program_line_height);
  row.palette_active = false;
  pending.opcode = type;
  switch (type) {
    case program_op_if:
    case program_op_and:
      set_box(row.type, row.type_on, 4, 74, type == program_op_if ? program_pic_if : program_pic_and);
      set_box(row.box1, row.box1_on, 80, program_box_width, program_pic_choose_list);
      insert_state = st_condition_a;
      break;
    case program_op_copy:
      set_box(row.type, row.type_on, 4, 74, program_pic_copy);
      set_box(row.box1, row.box1_on, 80, program_box_width, program_pic_number_or_variable);
      insert_state = st_copy_a;
      break;
    default:
      set_box(row.type, row.type_on, 4, 74, program_pic_task);
      insert_state = st_task_kind;
      for (int k = 0; k < 4; ++k) select_text_add(k, task_kind_names[k]);
      text_copy("Select Task", select_title, select_title_size);
      select_return_page = page_edit_program;
      task_kind_awaited = true;
      current_page = page_select_text;
      break;
  }
  if (current_page == page_edit_program) draw_edit_row();
}

// The list row under the press, as an operand code (0xFF for none).
uint8_t hit_input() {
  for (int r = 0; r < list_rows; ++r)
    if (input_index(r) < inputs() && widget_hit(&edit_program_inputs[r].picture))
      return operand_code(operand_input, input_index(r));
  return 0xFF;
}
uint8_t hit_output() {
  for (int r = 0; r < outputs(); ++r)
    if (widget_hit(&edit_program_outputs[r].picture)) return operand_code(operand_output, r);
  return 0xFF;
}
uint8_t hit_variable() {
  for (int r = 0; r < variables(); ++r)
    if (widget_hit(&edit_program_variables[r].picture)) return operand_code(operand_variable, r);
  return 0xFF;
}

// One step of the insertion for a press.
void insertion_step() {
  const uint8_t variable = hit_variable();
  switch (insert_state) {
    case st_condition_a: {
      const uint8_t input = hit_input();
      if (variable != 0xFF)
        condition_a_chosen(variable);
      else if (input != 0xFF)
        condition_a_chosen(input);
      break;
    }
    case st_condition_b:
      if (row.box3_on && widget_hit(&row.box3))
        open_number("Constant Integer If 2", -10000, 10000);
      else if (variable != 0xFF)
        b_chosen(variable);
      break;
    case st_copy_a:
      if (row.box1_on && widget_hit(&row.box1))
        open_number("Constant Integer Copy", -10000, 10000);
      else if (variable != 0xFF)
        copy_a_chosen(variable);
      break;
    case st_copy_b:
      if (variable != 0xFF) b_chosen(variable);
      break;
    case st_task_a:
      if (pending.kind == task_set_output || pending.kind == task_set_motor) {
        const uint8_t output = hit_output();
        if (output == 0xFF) break;
        char name[32];
        name_of(output, name);
        task_a_chosen(output, name,
                      pending.kind == task_set_output ? program_pic_input_or_variable
                                                      : program_pic_choose_list);
      } else if (row.box2_on && widget_hit(&row.box2)) {
        open_keyboard(pending.kind == task_play_sound ? "Play Sound File Name" : "Light Effect File Name",
                      1, 24);
      }
      break;
    case st_task_b:
      switch (pending.kind) {
        case task_set_output: {
          const uint8_t input = hit_input();
          if (input != 0xFF)
            b_chosen(input);
          else if (variable != 0xFF)
            b_chosen(variable);
          break;
        }
        case task_set_motor:
          if (variable != 0xFF) b_chosen(variable);
          break;
        case task_play_sound:
          if (row.box3_on && widget_hit(&row.box3))
            open_number("Play Sound", 20, 100);
          else if (variable != 0xFF)
            b_chosen(variable);
          break;
        default: {
          const uint8_t output = hit_output();
          if (output != 0xFF) b_chosen(output);
          break;
        }
      }
      break;
    default:
      break;
  }
}

void delete_variable(int i) {
  const uint8_t code = operand_code(operand_variable, i);
  // The instruction being built counts as part of the program: a variable
  // it names cannot go, and its later variables move down with the rest.
  const bool pending_a_variable =
      insert_state != st_idle && pending.a_chosen && pending.a / 32 == operand_variable &&
      (pending.opcode == program_op_if || pending.opcode == program_op_and ||
       pending.opcode == program_op_copy);
  if (program_uses_operand(code) || (pending_a_variable && pending.a == code)) {
    project_message("Remove from logic first!", page_edit_program);
    return;
  }
  open_project.project_modified = true;
  for (int j = i + 1; j < variables(); ++j)
    program_renumber_operand(operand_code(operand_variable, j));
  if (pending_a_variable && pending.a > code) --pending.a;
  project_remove_variable(i);
  edit_program_show_lists();
  if (insert_state == st_idle) draw_page_buttons();
}

void take_keyboard_answer() {
  if (text_compare(kb_title, "Variable Name", 25) == 0) {
    // A variable keeps at most 30 characters; the name checked is the one
    // that will be stored.
    char name[31];
    text_copy(kb_text, name, sizeof name);
    if (project_name_in_use(name)) {
      project_message("Error - Variable name already used.  Please use a different name.",
                      page_edit_program);
      return;
    }
    if (variables() >= project_max_variables) return;
    text_copy(name, open_project.variable_names[variables()], project_text_size);
    ++open_project.variable_count;
    edit_program_show_lists();
  } else if (text_compare(kb_title, "Save As", 25) == 0) {
    project_save_as(kb_text, page_edit_program);
    edit_program_show_lists();
  } else if (insert_state == st_task_a &&
             (text_compare(kb_title, "Play Sound File Name", 25) == 0 ||
              text_compare(kb_title, "Light Effect File Name", 25) == 0)) {
    char text[31];
    text_copy(kb_text, text, sizeof text);
    const int index = const_text_add(text);
    if (index < 0) {
      constants_full();
      return;
    }
    task_a_chosen(operand_code(operand_const_text, index), text,
                  pending.kind == task_play_sound ? program_pic_number_or_variable
                                                  : program_pic_choose_output);
    erase_page_buttons();
    // The page was drawn before the text joined the table.
    draw_count(pe_text_count, "Constant Texts = ", open_project.const_text_count);
  }
}

void take_number_answer() {
  if (num_result != 1) return;
  const bool copy = text_compare(num_title, "Constant Integer Copy", 25) == 0;
  const bool condition = text_compare(num_title, "Constant Integer If 2", 25) == 0;
  const bool sound = text_compare(num_title, "Play Sound", 25) == 0;
  if (!copy && !condition && !sound) return;
  const int index = const_int_add(int16_t(num_value));
  if (index < 0) {
    constants_full();
    return;
  }
  const uint8_t code = operand_code(operand_const_int, index);
  if (copy && insert_state == st_copy_a) {
    copy_a_chosen(code);
    edit_program_show_lists();
  } else if ((condition && insert_state == st_condition_b) || (sound && insert_state == st_task_b)) {
    b_chosen(code);  // the insertion redraws the lists
  }
}

void take_task_kind() {
  if (select_result == 0) return;  // not answered yet
  task_kind_awaited = false;
  if (insert_state != st_task_kind) return;
  if (select_result != 1 || select_index > task_light) {
    // No kind chosen: back a step, to the palette, so the row is never left
    // as a Task that nothing can complete.
    clear_edit_row_widgets();
    pending.opcode = 0;
    row.palette_active = true;
    insert_state = st_palette;
    draw_edit_row();
    erase_page_buttons();
    return;
  }
  pending.kind = select_index;
  text_copy(select_items[0], pending.texts[0], sizeof pending.texts[0]);
  set_box(row.box1, row.box1_on, 80, program_box_width, program_pic_box);
  set_box(row.box2, row.box2_on, 268, program_box_width,
          pending.kind <= task_set_motor ? program_pic_choose_output : program_pic_file_name);
  insert_state = st_task_a;
  draw_edit_row();
  erase_page_buttons();
}

}  // namespace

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
  if (insert_state == st_idle) widget_draw_button(pe_buttons[pe_new_variable]);
  for (int r = 0; r < variables(); ++r) {
    draw_list_row(edit_program_variables[r], open_project.variable_names[r], true);
    widget_draw_button(&edit_program_variable_delete[r]);
  }

  draw_colour = 0xFFFF;
  gfx_fill(area_left, area_top, area_width, area_height);
  for (int k = 0; k < program_lines; ++k) {
    edit_program_line& l = edit_program_line_buttons[k];
    const int n = program_top + k;
    program_draw_line(n, line_top(k));
    // While an instruction is being built no line offers its buttons.
    const bool idle = insert_state == st_idle && n < open_project.instruction_count;
    l.insert_on = idle && k != program_lines - 1 && program_offers_insert(n);
    l.remove_on = idle && program_offers_delete(n);
  }
  draw_count(pe_int_count, "Constant Integers = ", open_project.const_int_count);
  draw_count(pe_text_count, "Constant Texts = ", open_project.const_text_count);

  if (insert_state == st_idle) {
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
    draw_edit_row();
  }

  draw_scroll_buttons();
}

void edit_program_page_draw(int full) {
  if (full || !edit_program_ready) edit_program_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  const bool idle = insert_state == st_idle;
  widget_draw_button(pe_buttons[pe_background]);
  widget_draw_field(pe_fields[pe_title], "Edit Project Program");
  for (int i = pe_close; i <= pe_variables_panel; ++i)
    if (idle || i > pe_edit_page) widget_draw_button(pe_buttons[i]);
  widget_draw_field(pe_fields[pe_variables_title], "Variables");
  widget_draw_field(pe_fields[pe_outputs_title], "Outputs");
  widget_draw_field(pe_fields[pe_inputs_title], "Inputs");
  widget_draw_field(pe_fields[pe_program_title], "Program Logic");
  if (idle)
    for (int i : {pe_new_variable, pe_save, pe_save_as}) widget_draw_button(pe_buttons[i]);
  widget_draw_field(pe_fields[pe_project_label], "Project Name:");
  widget_draw_button(pe_buttons[pe_scroll_up]);
  widget_draw_button(pe_buttons[pe_scroll_down]);
  edit_program_show_lists();
}

void edit_program_page_tick() {
  if (kb_pending) {
    kb_pending = false;
    if (kb_result == 1) {
      kb_result = 0;
      take_keyboard_answer();
    }
  }
  if (number_awaited) {
    number_awaited = false;
    take_number_answer();
  }
  if (task_kind_awaited) take_task_kind();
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
  if (insert_state == st_idle && list_wheel(area_left, area_top, area_width, area_height, lines_up, lines_down))
    return;
  if (list_wheel(pe_buttons[pe_inputs_panel], inputs_previous, inputs_next)) return;
  if (mouse_event == mouse_released) {
    if (!row.cancel_armed) return;
    abandon_insertion();
    edit_program_show_lists();
    draw_page_buttons();
    return;
  }
  if (mouse_event != mouse_pressed) return;

  if (insert_state == st_idle) {
    if (widget_hit(pe_buttons[pe_new_variable])) {
      if (variables() < project_max_variables) {
        open_project.project_modified = true;
        open_keyboard("Variable Name", 2, 31);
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
      open_keyboard("Save As", 2, 23);
      return;
    }
    if (widget_hit(pe_buttons[pe_close])) {
      save_answer_awaited = project_close_pressed(page_edit_program);
      return;
    }
  } else if (widget_hit(&row.cancel)) {
    row.cancel_armed = true;
    return;
  }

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
      start_insertion(k);
      return;
    }
    if (l.remove_on && widget_hit(&l.remove)) {
      open_project.project_modified = true;
      program_remove(program_top + k);
      edit_program_show_lists();
      return;
    }
  }
  if (insert_state >= st_condition_a) {
    insertion_step();
    return;
  }
  if (row.palette_active) {
    for (int j = 0; j < row.palette_count; ++j) {
      if (widget_hit(&row.palette[j])) {
        choose_type(row.palette_types[j]);
        return;
      }
    }
  }
}

void edit_program_reset() {
  program_top = 0;
  input_page = 0;
  insert_state = 0;
  pending = edit_program_pending_t{};
  row = edit_program_row_widgets_t{};
  built = false;
  next_shown = previous_shown = false;
  number_awaited = task_kind_awaited = save_answer_awaited = false;
  edit_program_ready = false;
}
