// The instruction builder of the Edit Project Program page. A line's insert
// button puts an edit row under the line with a palette of the instruction
// types allowed there; the type chosen asks for its operands one after the
// other (from the page's Inputs, Outputs and Variables lists, the number
// keyboard, the text keyboard or Select Text), and the complete instruction
// goes into the program. While it is built, the page offers only the edit
// row, its Cancel and the lists.
#pragma once
#include <cstdint>

#include "display/widget.h"

// The builder's states: where the insertion stands.
enum : int {
  insert_idle = 0,         // no instruction is being built
  insert_palette = 1,      // the palette of types is offered
  insert_condition_a = 2,  // If / And: an input or variable
  insert_condition_b = 3,  //   then a number or variable
  insert_copy_a = 4,       // Copy: a number or variable
  insert_copy_b = 5,       //   then the variable it goes to
  insert_task_kind = 6,    // Task: its kind, on Select Text
  insert_task_a = 7,       //   then an output or a file name
  insert_task_b = 8,       //   then what the kind takes last
};
extern int insert_state;

// The instruction being built on the edit row.
struct edit_program_pending_t {
  int edit_row = 0;  // 1..13: goes after instruction program_top + edit_row - 1
  uint8_t opcode = 0;
  uint8_t kind = 0;  // Task only
  uint8_t a = 0, b = 0;
  bool a_chosen = false;
  char texts[2][32] = {};  // names shown in operand boxes 1 and 2
};
extern edit_program_pending_t edit_program_pending;

// Edit-row widgets.
struct edit_program_row_widgets_t {
  button_rec type;
  button_rec box1, box2, box3;
  bool type_on = false, box1_on = false, box2_on = false, box3_on = false;
  field_rec text1, text2;
  button_rec cancel;
  bool cancel_armed = false;
  button_rec palette[4];
  uint8_t palette_types[4] = {};
  int palette_count = 0;
  bool palette_active = false;
};
extern edit_program_row_widgets_t edit_program_row;

// Starts an insertion after program line `line` (0..13 on the page).
void edit_program_start_insertion(int line);
// A press while an instruction is being built: a palette entry, an operand
// box or a list row.
void edit_program_insertion_press();
// Cancel (released): the insertion is given up and the page is whole again.
void edit_program_cancel_insertion();
void edit_program_draw_edit_row();
// The text keyboard's answer when it was a file name the builder asked
// for: true when it was taken (the page then shows the new count of
// constant texts).
bool edit_program_take_file_name();
// Picks up the number keyboard's and Select Text's answers.
void edit_program_insertion_tick();
void edit_program_insertion_reset();
