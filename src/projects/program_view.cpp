/*
 * Draws one program instruction as a row of layout pictures: the type picture at the left, then
 * operand boxes with a sign picture or task boxes beside it, each box carrying a name.
 * program_draw_line reads the opcode and operand bytes from open_project's program, never past
 * program_length, and hands the names to program_draw_box, which draws the box picture and writes
 * the text over it.
 */
#include "projects/program_view.h"

#include "base/text.h"
#include "display/widget.h"
#include "projects/program.h"
#include "projects/project.h"

namespace {

// Every picture on a line is drawn as a button 20 pixels high, with the width the caller gives.
void draw_picture(uint16_t picture, uint16_t x, uint16_t y, uint16_t width) {
  button_rec b;
  b.x = x;
  b.y = y;
  b.width = width;
  b.height = 20;
  b.source = 0;
  b.picture = picture;
  widget_draw_button(&b);
}

// A two-operand instruction: A, a sign picture, B.
void draw_pair(int pos, uint16_t y, uint16_t sign, bool small_font_never) {
  const uint8_t* code = open_project.program;
  const int length = open_project.program_length;
  char name[project_text_size];
  // An operand byte beyond program_length is read as 0xFF, so a cut-short instruction never reads
  // past the program.
  operand_name(pos + 1 < length ? code[pos + 1] : 0xFF, name);
  program_draw_box(80, y, name, small_font_never);
  draw_picture(sign, 268, y, 30);
  operand_name(pos + 2 < length ? code[pos + 2] : 0xFF, name);
  program_draw_box(300, y, name, small_font_never);
}

}  // namespace

uint16_t program_type_picture(uint8_t opcode) {
  switch (opcode) {
    case program_op_start: return program_pic_start;
    case program_op_if: return program_pic_if;
    case program_op_and: return program_pic_and;
    case program_op_condition: return program_pic_condition;
    case program_op_else: return program_pic_else;
    case program_op_end_if: return program_pic_end_if;
    case program_op_copy: return program_pic_copy;
    case program_op_task: return program_pic_task;
    case program_op_end: return program_pic_end;
    default: return 0;
  }
}

void program_draw_box(uint16_t x, uint16_t y, const char* name, bool small_font_never) {
  draw_picture(program_pic_box, x, y, program_box_width);
  char shown[project_text_size];
  // Copying into a 32-byte buffer holds the name to 31 characters; a null name is shown empty.
  text_copy(name ? name : "", shown, sizeof shown);
  field_rec f;
  f.x = uint16_t(x + 18);
  f.y = y;
  f.width = 150;
  f.height = 20;
  f.font = (!small_font_never && text_length(shown) > 20) ? 1 : 0;
  f.flags = field_centred | field_transparent;
  f.text_colour = 0xFFFF;
  widget_draw_field(&f, shown);
}

void program_draw_line(int n, uint16_t y) {
  if (n < 0 || n >= open_project.instruction_count) return;
  const int pos = program_offset(n);
  if (pos >= open_project.program_length) return;
  const uint8_t op = open_project.program[pos];
  const uint16_t type = program_type_picture(op);
  // An opcode program_type_picture does not list, such as 8 through 17, draws nothing at all.
  if (type == 0) return;
  draw_picture(type, 4, y, 74);
  switch (op) {
    case program_op_if:
    case program_op_and:
    case program_op_condition:
      draw_pair(pos, y, program_pic_equals, false);
      break;
    case program_op_copy:
      // Copy names keep font 0 however long they are.
      draw_pair(pos, y, program_pic_arrow, true);
      break;
    case program_op_task: {
      const uint8_t* code = open_project.program;
      const int length = open_project.program_length;
      const uint8_t kind = pos + 1 < length ? code[pos + 1] : 0xFF;
      // An unknown task kind leaves only the type picture on the line.
      if (kind > task_light) break;
      // The three task boxes sit 188 pixels apart, at 80, 268 and 456, which is two more than the
      // box width.
      program_draw_box(80, y, task_kind_names[kind]);
      char name[project_text_size];
      operand_name(pos + 2 < length ? code[pos + 2] : 0xFF, name);
      program_draw_box(268, y, name);
      operand_name(pos + 3 < length ? code[pos + 3] : 0xFF, name);
      program_draw_box(456, y, name);
      break;
    }
    default:
      break;
  }
}
