// How the program editor shows one instruction: a line 22 pixels high of
// pictures from the editor's layout file (the current layout_name) with the
// operands' names written on operand boxes.
#pragma once
#include <cstdint>

// Pictures of the editor's layout file used on program lines and the edit row.
enum : uint16_t {
  program_pic_cancel = 1,
  program_pic_and = 2,
  program_pic_arrow = 3,
  program_pic_copy = 4,
  program_pic_task = 5,
  program_pic_else = 6,
  program_pic_end = 7,
  program_pic_end_if = 8,
  program_pic_equals = 9,
  program_pic_if = 10,
  program_pic_condition = 16,
  program_pic_start = 19,
  program_pic_delete = 20,
  program_pic_choose_output = 23,
  program_pic_file_name = 25,
  program_pic_choose_list = 26,
  program_pic_number_or_variable = 27,
  program_pic_input_or_variable = 28,
  program_pic_insert = 29,
  program_pic_box = 33,
};

constexpr int program_line_height = 22;
constexpr int program_box_width = 186;

// The picture of an instruction type at the line's left (0 for none).
uint16_t program_type_picture(uint8_t opcode);
// An operand box at x with a name centred on it (font 1 for names longer
// than 20 characters unless `small_font_never`).
void program_draw_box(uint16_t x, uint16_t y, const char* name, bool small_font_never = false);
// Draws instruction n at line top y (nothing for an instruction that does
// not exist or is never shown).
void program_draw_line(int n, uint16_t y);
