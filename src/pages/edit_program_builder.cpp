// The Edit Project Program page's instruction builder: the palette, the
// edit row, the questions it asks for operands and the insertion of the
// finished instruction. The page (edit_program.cpp) routes presses and
// answers here while an instruction is being built.
#include "pages/edit_program_builder.h"

#include "app/pages.h"
#include "base/text.h"
#include "display/gfx.h"
#include "pages/edit_program.h"
#include "pages/keyboard.h"
#include "pages/project_manager.h"
#include "pages/select_text.h"
#include "projects/program.h"
#include "projects/program_view.h"
#include "projects/project.h"

// The builder's current step; insert_idle while no instruction is being built.
int insert_state = insert_idle;
// The instruction being built. edit_row is the window line the build stands on.
edit_program_pending_t edit_program_pending;
edit_program_row_widgets_t edit_program_row;

namespace {

// The titles of the builder's questions; an answer is known by its title.
constexpr const char* title_if_number = "Constant Integer If 2";
constexpr const char* title_copy_number = "Constant Integer Copy";
constexpr const char* title_sound_volume = "Play Sound";
constexpr const char* title_sound_name = "Play Sound File Name";
constexpr const char* title_effect_name = "Light Effect File Name";
constexpr const char* title_task = "Select Task";

// Answers the builder waits for.
bool number_awaited = false;
// Stays set until Select Text reports a nonzero select_result.
bool task_kind_awaited = false;

edit_program_pending_t& pending = edit_program_pending;
edit_program_row_widgets_t& row = edit_program_row;

bool number_asked(const char* title) { return text_compare(num_title, title, num_title_size) == 0; }
bool keyboard_asked(const char* title) { return text_compare(kb_title, title, kb_title_size) == 0; }

uint16_t edit_row_top() { return edit_program_line_top(pending.edit_row); }

void blank_edit_row() {
  draw_colour = 0xFFFF;
  gfx_fill(edit_program_area_left, edit_row_top(), edit_program_area_width, program_line_height);
}

// The palette and the boxes are drawn in turn. A box's text is shown only once its picture is
// program_pic_box, which means a value has been chosen, and text over 20 characters uses font 1.
// Cancel and the scroll buttons are drawn again because the blanking covers them.
void draw_edit_row() {
  blank_edit_row();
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
  edit_program_draw_scroll_buttons();
}

// Places a box on the edit row's line, 20 high, and marks it shown.
void set_box(button_rec& b, bool& on, uint16_t x, uint16_t width, uint16_t picture) {
  b = button_rec{x, edit_row_top(), width, 20, 0, picture};
  on = true;
}

void clear_edit_row_widgets() {
  row.type_on = row.box1_on = row.box2_on = row.box3_on = false;
  row.palette_active = false;
  pending.texts[0][0] = pending.texts[1][0] = 0;
  // The texts sit 4 pixels inside box1 (x 80) and box2 (x 268).
  row.text1 = field_rec{84, edit_row_top(), 150, 20, 0, 0, field_transparent, 0xFFFF, 0xFFFF};
  row.text2 = field_rec{272, edit_row_top(), 150, 20, 0, 0, field_transparent, 0xFFFF, 0xFFFF};
}

void end_insertion() {
  insert_state = insert_idle;
  row.palette_active = false;
  row.cancel_armed = false;
}

// An insertion given up: constants typed for it that no instruction uses
// leave the tables, so they neither count towards the 32 nor get saved.
void abandon_insertion() {
  end_insertion();
  program_drop_unused_constants();
}

// Gives the numeric page its title and limits, also as text, starting from 0, and marks the answer
// as awaited.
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
  // An If takes 7, counting its Else and End If.
  const int size = pending.opcode == program_op_if ? 7 : program_step_length(pending.opcode);
  // If the instruction does not fit below project_program_size, nothing is inserted, but the build
  // still ends.
  if (open_project.program_length + size < project_program_size) {
    // A Task stores its kind, A and B; every other type stores A, B and 0.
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
  edit_program_show_page_buttons();
}

void name_of(uint8_t code, char* out) { operand_name(code, out); }

// A chosen A of a condition: the sign and the last box follow.
void condition_a_chosen(uint8_t code) {
  pending.a = code;
  pending.a_chosen = true;
  name_of(code, pending.texts[0]);
  // Box1 becomes a plain box that shows A's name. Box2 shows the equals sign and box3 takes a
  // number or a variable.
  row.box1.picture = program_pic_box;
  set_box(row.box2, row.box2_on, 268, 30, program_pic_equals);
  set_box(row.box3, row.box3_on, 300, program_box_width, program_pic_number_or_variable);
  insert_state = insert_condition_b;
  draw_edit_row();
}

void copy_a_chosen(uint8_t code) {
  pending.a = code;
  pending.a_chosen = true;
  name_of(code, pending.texts[0]);
  row.box1.picture = program_pic_box;
  set_box(row.box2, row.box2_on, 268, 30, program_pic_arrow);
  set_box(row.box3, row.box3_on, 300, program_box_width, program_pic_choose_list);
  insert_state = insert_copy_b;
  draw_edit_row();
}

// The name goes into texts[1] and is shown in box2. Box3's picture depends on the Task's kind.
void task_a_chosen(uint8_t code, const char* name, uint16_t last_picture) {
  pending.a = code;
  pending.a_chosen = true;
  text_copy(name, pending.texts[1], sizeof pending.texts[1]);
  set_box(row.box2, row.box2_on, 268, program_box_width, program_pic_box);
  set_box(row.box3, row.box3_on, 456, program_box_width, last_picture);
  insert_state = insert_task_b;
  draw_edit_row();
}

// B is the last operand, so choosing it completes the instruction.
void b_chosen(uint8_t code) {
  pending.b = code;
  insert_pending();
}

void constants_full() {
  abandon_insertion();
  project_message("Maximum number of constants exceded!", page_edit_program);
}

void start_insertion(int k) {
  // At least 10 free units are required, so an If with its Else and End If (7) still fits.
  if (project_program_size - open_project.program_length < 10) {
    project_message("Maximum allowed instructions reached!", page_edit_program);
    return;
  }
  // The project is marked modified even if the build is cancelled later.
  open_project.project_modified = true;
  insert_state = insert_palette;
  pending = edit_program_pending_t{};
  pending.edit_row = k + 1;
  edit_program_hide_page_buttons();
  blank_edit_row();
  clear_edit_row_widgets();
  // Pictures are indexed by the type codes that program_palette writes; codes without a picture
  // here get 0.
  static const uint16_t pictures[8] = {0, program_pic_if, program_pic_and, 0, 0, 0,
                                       program_pic_copy, program_pic_task};
  row.palette_count = program_palette(program_top + k, row.palette_types);
  // Palette buttons are 74 wide and 76 apart, so the third is at x 156.
  for (int j = 0; j < row.palette_count; ++j)
    row.palette[j] =
        button_rec{uint16_t(4 + 76 * j), edit_row_top(), 74, 20, 0, pictures[row.palette_types[j]]};
  row.palette_active = true;
  // Every line button is turned off and blanked, so only the palette and Cancel respond.
  for (edit_program_line& l : edit_program_line_buttons) {
    l.insert_on = l.remove_on = false;
    widget_fill_field(&l.insert);
    widget_fill_field(&l.remove);
  }
  // Cancel covers the insert column at x 714.
  row.cancel = button_rec{714, edit_row_top(), 80, 20, 0, program_pic_cancel};
  row.cancel_armed = false;
  draw_edit_row();
}

void choose_type(uint8_t type) {
  open_project.project_modified = true;
  blank_edit_row();
  row.palette_active = false;
  pending.opcode = type;
  // Any type other than If, And or Copy is built as a Task, whose kind is first chosen from four
  // names in Select Text.
  switch (type) {
    case program_op_if:
    case program_op_and:
      set_box(row.type, row.type_on, 4, 74, type == program_op_if ? program_pic_if : program_pic_and);
      set_box(row.box1, row.box1_on, 80, program_box_width, program_pic_choose_list);
      insert_state = insert_condition_a;
      break;
    case program_op_copy:
      set_box(row.type, row.type_on, 4, 74, program_pic_copy);
      set_box(row.box1, row.box1_on, 80, program_box_width, program_pic_number_or_variable);
      insert_state = insert_copy_a;
      break;
    default:
      set_box(row.type, row.type_on, 4, 74, program_pic_task);
      insert_state = insert_task_kind;
      for (int k = 0; k < 4; ++k) select_text_add(k, task_kind_names[k]);
      text_copy(title_task, select_title, select_title_size);
      select_return_page = page_edit_program;
      task_kind_awaited = true;
      current_page = page_select_text;
      break;
  }
  // A Task has left for Select Text, so its row is drawn when the answer is taken.
  if (current_page == page_edit_program) draw_edit_row();
}

// One step of the insertion for a press.
void insertion_step() {
  // Found first because most steps accept a variable.
  const uint8_t variable = edit_program_hit_variable();
  switch (insert_state) {
    case insert_condition_a: {
      const uint8_t input = edit_program_hit_input();
      // A variable is checked before an input.
      if (variable != 0xFF)
        condition_a_chosen(variable);
      else if (input != 0xFF)
        condition_a_chosen(input);
      break;
    }
    case insert_condition_b:
      // Box3 asks for a number from -10000 to 10000; otherwise only a variable is taken as B.
      if (row.box3_on && widget_hit(&row.box3))
        open_number(title_if_number, -10000, 10000);
      else if (variable != 0xFF)
        b_chosen(variable);
      break;
    case insert_copy_a:
      if (row.box1_on && widget_hit(&row.box1))
        open_number(title_copy_number, -10000, 10000);
      else if (variable != 0xFF)
        copy_a_chosen(variable);
      break;
    case insert_copy_b:
      if (variable != 0xFF) b_chosen(variable);
      break;
    case insert_task_a:
      // Set Output and Set Motor take an output as A. The other kinds press box2 to type a file
      // name of 1 to 24 characters.
      if (pending.kind == task_set_output || pending.kind == task_set_motor) {
        const uint8_t output = edit_program_hit_output();
        if (output == 0xFF) break;
        char name[32];
        name_of(output, name);
        task_a_chosen(output, name,
                      pending.kind == task_set_output ? program_pic_input_or_variable
                                                      : program_pic_choose_list);
      } else if (row.box2_on && widget_hit(&row.box2)) {
        edit_program_open_keyboard(pending.kind == task_play_sound ? title_sound_name : title_effect_name, 1,
                                   24);
      }
      break;
    case insert_task_b:
      switch (pending.kind) {
        case task_set_output: {
          const uint8_t input = edit_program_hit_input();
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
          // A sound volume runs from 20 to 100.
          if (row.box3_on && widget_hit(&row.box3))
            open_number(title_sound_volume, 20, 100);
          else if (variable != 0xFF)
            b_chosen(variable);
          break;
        // The remaining kinds take an output as B.
        default: {
          const uint8_t output = edit_program_hit_output();
          if (output != 0xFF) b_chosen(output);
          break;
        }
      }
      break;
    default:
      break;
  }
}

void take_number_answer() {
  // Only a completed answer (num_result 1) to one of the builder's three titles is taken.
  if (num_result != 1) return;
  const bool copy = number_asked(title_copy_number);
  const bool condition = number_asked(title_if_number);
  const bool sound = number_asked(title_sound_volume);
  if (!copy && !condition && !sound) return;
  const int index = const_int_add(int16_t(num_value));
  // A negative index means the table is full; the build is abandoned and the unused constants are
  // dropped.
  if (index < 0) {
    constants_full();
    return;
  }
  const uint8_t code = operand_code(operand_const_int, index);
  if (copy && insert_state == insert_copy_a) {
    copy_a_chosen(code);
    // copy_a_chosen redraws only the row, so the lists are redrawn to show the new constant count.
    edit_program_show_lists();
  } else if ((condition && insert_state == insert_condition_b) || (sound && insert_state == insert_task_b)) {
    b_chosen(code);  // the insertion redraws the lists
  }
}

void take_task_kind() {
  // While the answer is not in, task_kind_awaited stays set and the next tick polls again.
  if (select_result == 0) return;  // not answered yet
  task_kind_awaited = false;
  if (insert_state != insert_task_kind) return;
  // A cancelled answer, or an index beyond task_light, takes the build back to the palette.
  if (select_result != 1 || select_index > task_light) {
    // No kind chosen: back a step, to the palette, so the row is never left
    // as a Task that nothing can complete.
    clear_edit_row_widgets();
    pending.opcode = 0;
    row.palette_active = true;
    insert_state = insert_palette;
    draw_edit_row();
    edit_program_hide_page_buttons();
    return;
  }
  pending.kind = select_index;
  text_copy(select_items[0], pending.texts[0], sizeof pending.texts[0]);
  set_box(row.box1, row.box1_on, 80, program_box_width, program_pic_box);
  // Kinds up to task_set_motor choose an output in box2; the later kinds take a file name.
  set_box(row.box2, row.box2_on, 268, program_box_width,
          pending.kind <= task_set_motor ? program_pic_choose_output : program_pic_file_name);
  insert_state = insert_task_a;
  draw_edit_row();
  edit_program_hide_page_buttons();
}

}  // namespace

void edit_program_start_insertion(int line) { start_insertion(line); }

void edit_program_insertion_press() {
  // From the operand steps onwards a press goes to insertion_step; before them, only a palette
  // button counts.
  if (insert_state >= insert_condition_a) {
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

void edit_program_cancel_insertion() {
  abandon_insertion();
  edit_program_show_lists();
  edit_program_show_page_buttons();
}

void edit_program_draw_edit_row() { draw_edit_row(); }

bool edit_program_take_file_name() {
  const bool file_name = keyboard_asked(title_sound_name) || keyboard_asked(title_effect_name);
  // A file name is taken only while a Task is waiting for its A and the question asked was a file
  // name.
  if (insert_state != insert_task_a || !file_name) return false;
  // The name is cut to 30 characters before it joins the text table.
  char text[31];
  text_copy(kb_text, text, sizeof text);
  const int index = const_text_add(text);
  if (index < 0) {
    constants_full();
    // Returns false, so the page does not redraw the text count for an abandoned build.
    return false;
  }
  task_a_chosen(operand_code(operand_const_text, index), text,
                pending.kind == task_play_sound ? program_pic_number_or_variable : program_pic_choose_output);
  edit_program_hide_page_buttons();
  return true;
}

// The number answer is taken once, while the task kind is polled until it is answered.
void edit_program_insertion_tick() {
  if (number_awaited) {
    number_awaited = false;
    take_number_answer();
  }
  if (task_kind_awaited) take_task_kind();
}

// Clears the build, the pending instruction, the row widgets and both awaited answers.
void edit_program_insertion_reset() {
  insert_state = insert_idle;
  pending = edit_program_pending_t{};
  row = edit_program_row_widgets_t{};
  number_awaited = task_kind_awaited = false;
}
