// Edit Project Program (page 4): the project's inputs, outputs and variables,
// and its program as a list of lines, with insertion through a palette of
// instruction types, the lists, the keyboards and Select Text (the
// insertion is the instruction builder, edit_program_builder.h).
#pragma once
#include <cstdint>

#include "display/widget.h"
#include "pages/edit_program_builder.h"

// The instruction shown on line 0; 0 whenever a project is opened or created.
extern int program_top;
// Page of the Inputs list (8 inputs a page).
extern int input_page;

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

extern edit_program_list_row edit_program_inputs[list_rows];
extern edit_program_list_row edit_program_outputs[list_rows];
extern edit_program_list_row edit_program_variables[list_rows];
extern button_rec edit_program_variable_delete[list_rows];
extern edit_program_line edit_program_line_buttons[program_lines];

extern bool edit_program_ready;
void edit_program_page_init();
void edit_program_page_tick();
void edit_program_page_click();
void edit_program_page_draw(int full);
void edit_program_show_lists();
void edit_program_reset();

// The page's parts its instruction builder (edit_program_builder.cpp) uses.
// The program lines' area; the builder's edit row stands on one of its lines.
constexpr uint16_t edit_program_area_left = 4, edit_program_area_top = 45, edit_program_area_width = 794,
                   edit_program_area_height = 308;
uint16_t edit_program_line_top(int line);
void edit_program_draw_scroll_buttons();
// The buttons that leave the page or change the project as a whole: hidden
// while an instruction is being built.
void edit_program_hide_page_buttons();
void edit_program_show_page_buttons();
void edit_program_open_keyboard(const char* title, uint8_t min_length, uint8_t max_length);
// The row of the Inputs, Outputs or Variables list under the press, as an
// operand code (0xFF for none).
uint8_t edit_program_hit_input();
uint8_t edit_program_hit_output();
uint8_t edit_program_hit_variable();
