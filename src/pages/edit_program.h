// Edit Project Program (page 4): the project's inputs, outputs and variables,
// and its program as a list of lines, with insertion through a palette of
// instruction types, the lists, the keyboards and Select Text.
#pragma once
#include <cstdint>

#include "display/widget.h"

// The instruction shown on line 0; 0 whenever a project is opened or created.
extern int program_top;
// Page of the Inputs list (8 inputs a page).
extern int input_page;
// 0 when no instruction is being built, else 1..8.
extern int insert_state;

constexpr int program_lines = 14;
constexpr int list_rows = 8;

struct edit_program_list_row {
  button_rec picture;  // picture 33
  field_rec text;
};

struct edit_program_line {
  button_rec insert;  // x 714, picture 29
  button_rec remove;  // x 756, picture 20
  bool insert_on = false;
  bool remove_on = false;
};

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

extern edit_program_list_row edit_program_inputs[list_rows];
extern edit_program_list_row edit_program_outputs[list_rows];
extern edit_program_list_row edit_program_variables[list_rows];
extern button_rec edit_program_variable_delete[list_rows];
extern edit_program_line edit_program_line_buttons[program_lines];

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

extern bool edit_program_ready;
void edit_program_page_init();
void edit_program_page_tick();
void edit_program_page_click();
void edit_program_page_draw(int full);
void edit_program_show_lists();
void edit_program_reset();
