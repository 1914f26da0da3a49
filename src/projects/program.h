// The accessory program's byte code: instructions of one opcode byte and
// their operand bytes, the operand codes, the constant tables, the jump
// distances the controller follows, and the structure rules the program
// editor keeps. Everything works on open_project's program, which may have
// come from any file: no walk or write leaves the program's 256 bytes.
#pragma once
#include <cstdint>

enum : uint8_t {
  program_op_start = 0,
  program_op_if = 1,
  program_op_and = 2,
  program_op_condition = 3,  // never made by the editor; shown like a condition
  program_op_else = 4,
  program_op_end_if = 5,
  program_op_copy = 6,
  program_op_task = 7,
  program_op_end = 18,
};

// Operand kinds: the code is kind * 32 + index.
enum : uint8_t {
  operand_input = 0,
  operand_output = 1,
  operand_variable = 2,
  operand_const_int = 3,
  operand_const_text = 4,
};
constexpr uint8_t operand_code(uint8_t kind, int index) { return uint8_t(kind * 32 + index); }

// Task kinds.
enum : uint8_t { task_set_output = 0, task_set_motor = 1, task_play_sound = 2, task_light = 3 };
extern const char* const task_kind_names[4];

// Length of an instruction by its opcode (1 for opcodes no program holds).
int program_step_length(uint8_t opcode);
// Position of instruction n (0 for n = 0).
int program_offset(int n);
// Steps over the instruction at `position`; *opcode gets the next one's opcode
// (program end when the program ends there).
int program_next(int position, uint8_t* opcode);
// Instructions in the first program_length bytes.
int program_count();
// Opcode of instruction n, or 0xFF when there is none.
uint8_t program_opcode(int n);

// Results of program_make_room and program_insert.
enum : int { program_done = 0, program_no_room = -1 };
// Opens a gap of n bytes at `position`; program_no_room (nothing changed)
// when the program would reach 256 bytes or the position lies beyond its end.
int program_make_room(int position, int n);
// Inserts one instruction (opcodes 1..7; others are ignored, nothing
// changed, with program_done). For a Task, a is the kind, b and c its
// operands; otherwise a and b are the operands. program_no_room as
// program_make_room.
int program_insert(int position, int opcode, uint8_t a, uint8_t b, uint8_t c);
// Removes instruction n.
void program_delete(int n);
// Computes every skip byte of If, And and Else.
void program_link();

bool program_uses_operand(uint8_t code);
// Lowers every reference to `code` by one; returns how many changed.
int program_renumber_operand(uint8_t code);
void program_drop_unused_constants();

// Finds or adds a constant; its index, or -1 when the table is full.
int const_int_add(int16_t value);
int const_text_add(const char* text);

// Writes the operand's name (at most 31 characters; "?" for a code that names
// nothing) into `buffer` (32 bytes); returns the kind.
int operand_name(uint8_t code, char* buffer);

// Structure rules, for an instruction going directly after instruction `after`.
bool program_in_if_block(int after);
bool program_may_insert(int after, uint8_t opcode);
// The types offered, in the order If, And, Copy, Task; returns how many.
int program_palette(int after, uint8_t types[4]);
// Whether a line of the program list offers insert and delete buttons.
bool program_offers_insert(int n);
bool program_offers_delete(int n);
// Deletes instruction n as the editor does: an If takes its whole block up to
// and including its End If; Program start, Else, End If and Program end stay.
// Then unused constants are dropped. Returns whether anything was deleted.
bool program_remove(int n);
