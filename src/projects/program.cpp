/*
 * Edits the open project's program, a byte array of variable-length instructions in
 * open_project.program, together with its integer and text constant tables. program_step_length
 * gives each opcode's size, and every walk, lookup and edit steps through the bytes with it from
 * position 0. Inserting shifts bytes up through program_make_room and deleting shifts them down;
 * each adjusts program_length and instruction_count. program_link recomputes the If, And and Else
 * skip bytes from the current positions. The editor checks decide which instructions may go in or
 * out, and program_remove drops constants no instruction still refers to, renumbering the operands
 * above them.
 */
#include "projects/program.h"

#include "base/text.h"
#include "projects/project.h"

const char* const task_kind_names[4] = {"Set Output", "Set Motor Speed", "Play Sound",
                                        "Light Effect"};

namespace {

// Every helper reads and writes the open project directly; none takes a program argument.
uint8_t* code() { return open_project.program; }
int length() { return open_project.program_length; }

// Positions of every instruction, in order; returns how many. A program
// holds at most 255 bytes, so at most 255 instructions.
int walk(int positions[project_program_size]) {
  int n = 0;
  for (int pos = 0; pos < length() && n < project_program_size;) {
    positions[n++] = pos;
    pos += program_step_length(code()[pos]);
  }
  return n;
}

// The bytes of the instruction at `pos` that hold operands (-1 for none).
void operand_places(int pos, int places[2]) {
  places[0] = places[1] = -1;
  const uint8_t op = code()[pos];
  int first = -1;
  // If, And and Copy carry their two operands right after the opcode, and a Task one byte later;
  // other opcodes have none here.
  if (op == program_op_if || op == program_op_and || op == program_op_copy) first = pos + 1;
  if (op == program_op_task) first = pos + 2;
  if (first < 0) return;
  // An instruction cut short by the end of the program has fewer operands.
  if (first < length()) places[0] = first;
  if (first + 1 < length()) places[1] = first + 1;
}

// Skip bytes are written only inside the program's own bytes.
void put_skip(int pos, int value) {
  // Keeps the low 8 bits. A position past the end, such as the skip byte of an instruction cut
  // short, is left alone.
  if (pos >= 0 && pos < length()) code()[pos] = uint8_t(value & 0xFF);
}

}  // namespace

int program_step_length(uint8_t opcode) {
  switch (opcode) {
    case 0: case 5: case 18: return 1;
    case 4: case 10: case 11: case 12: case 13: case 15: case 16: return 2;
    case 6: case 17: return 3;
    case 1: case 2: case 3: case 8: case 9: return 4;
    case 7: case 14: return 5;
    default: return 1;  // no program holds these; stepping on keeps walks finite
  }
}

int program_offset(int n) {
  int pos = 0;
  // When the program has fewer than n instructions, the result is length(), the position just past
  // the last byte.
  for (int i = 0; i < n && pos < length(); ++i) pos += program_step_length(code()[pos]);
  return pos < length() ? pos : length();
}

int program_next(int position, uint8_t* opcode) {
  int next = position;
  // A position outside the program stays where it is. A step past the end is clamped to length(),
  // where the reported opcode is program_op_end.
  if (position >= 0 && position < length()) next = position + program_step_length(code()[position]);
  if (next > length()) next = length();
  if (opcode) *opcode = next < length() ? code()[next] : uint8_t(program_op_end);
  return next;
}

int program_count() {
  int count = 0;
  // Counts by stepping through the bytes rather than reading instruction_count; a last instruction
  // cut short still counts as one.
  for (int pos = 0; pos < length(); ++count) pos += program_step_length(code()[pos]);
  return count;
}

uint8_t program_opcode(int n) {
  // 0xFF means no instruction: n is negative or at or past the count.
  if (n < 0) return 0xFF;
  int pos = 0;
  for (int i = 0; i < n && pos < length(); ++i) pos += program_step_length(code()[pos]);
  return pos < length() ? code()[pos] : 0xFF;
}

int program_make_room(int position, int n) {
  // Refuses when the grown program would reach project_program_size, so at most size - 1 bytes are
  // used. position may equal length() to append.
  if (n < 0 || length() + n >= project_program_size) return program_no_room;
  if (position < 0 || position > length()) return program_no_room;
  // Copies from the top down so each byte moves before it is overwritten. The length is left to
  // the caller.
  for (int k = length() - 1; k >= position; --k) code()[k + n] = code()[k];
  return program_done;
}

int program_insert(int position, int opcode, uint8_t a, uint8_t b, uint8_t c) {
  // An opcode outside If .. Task changes nothing yet still reports program_done.
  if (opcode < program_op_if || opcode > program_op_task) return program_done;
  const int size = program_step_length(uint8_t(opcode));
  if (program_make_room(position, size) != program_done) return program_no_room;
  uint8_t* p = code() + position;
  p[0] = uint8_t(opcode);
  if (opcode == program_op_if || opcode == program_op_and || opcode == program_op_condition ||
      opcode == program_op_copy) {
    p[1] = a;
    p[2] = b;
  } else if (opcode == program_op_task) {
    p[1] = a;
    p[2] = b;
    p[3] = c;
  }
  // Length and count rise only once the bytes are in place; a refused make_room returned above
  // with both unchanged.
  open_project.program_length = uint8_t(length() + size);
  ++open_project.instruction_count;
  return program_done;
}

void program_delete(int n) {
  if (n < 0) return;
  const int pos = program_offset(n);
  if (pos >= length()) return;
  int size = program_step_length(code()[pos]);
  // An instruction cut short by the end of the program removes only the bytes it has.
  if (pos + size > length()) size = length() - pos;
  for (int k = pos; k + size < length(); ++k) code()[k] = code()[k + size];
  open_project.program_length = uint8_t(length() - size);
  if (open_project.instruction_count > 0) --open_project.instruction_count;
}

void program_link() {
  // Ifs are never nested, so one If, one Else and the Ands since the last
  // End If describe the block being walked. The list holds every And a
  // 255-byte program can carry, so a program from a file with more Ands
  // than the editor allows is linked in full.
  int p_if = -1, p_else = -1;
  int ands[64];
  int and_count = 0;
  for (int pos = 0; pos < length();) {
    const uint8_t op = code()[pos];
    if (op == program_op_end) break;
    if (op == program_op_if) p_if = pos;
    if (op == program_op_and && and_count < 64) ands[and_count++] = pos;
    if (op == program_op_else) p_else = pos;
    if (op == program_op_end_if) {
      // A block without its If or Else (only a damaged file has one) keeps
      // the skips it came with.
      if (p_else >= 0) {
        // With If at 0, And at 4, Else at 8 and End If at 12, the If's skip byte at 3 gets 10, the
        // And's at 7 gets 6 and the Else's at 9 gets 5.
        if (p_if >= 0) put_skip(p_if + 3, p_else - p_if + 2);
        put_skip(p_else + 1, pos - p_else + 1);
        for (int k = 0; k < and_count; ++k) put_skip(ands[k] + 3, p_else - ands[k] + 2);
      }
      // The If and its Ands are forgotten at every End If, with or without an Else, so a block's
      // Ands are linked only to its own Else.
      and_count = 0;
      p_if = p_else = -1;
    }
    pos += program_step_length(op);
  }
}

bool program_uses_operand(uint8_t operand) {
  int positions[project_program_size];
  const int n = walk(positions);
  for (int i = 0; i < n; ++i) {
    int places[2];
    operand_places(positions[i], places);
    for (int place : places)
      if (place >= 0 && code()[place] == operand) return true;
  }
  return false;
}

int program_renumber_operand(uint8_t operand) {
  int positions[project_program_size];
  const int n = walk(positions);
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    int places[2];
    operand_places(positions[i], places);
    for (int place : places) {
      if (place >= 0 && code()[place] == operand) {
        // Lowers the index by one in every operand byte that holds it.
        code()[place] = uint8_t(operand - 1);
        ++changed;
      }
    }
  }
  return changed;
}

void program_drop_unused_constants() {
  project_record& p = open_project;
  // Counts above the table size are cut to it, so the loops below stay inside the arrays.
  if (p.const_int_count > project_max_constants) p.const_int_count = project_max_constants;
  if (p.const_text_count > project_max_constants) p.const_text_count = project_max_constants;
  for (int i = 0; i < p.const_int_count;) {
    if (program_uses_operand(operand_code(operand_const_int, i))) {
      ++i;
      continue;
    }
    // No instruction refers to index i, so lowering each higher index by one cannot merge two
    // constants. For ints 5, 7, 9 with 7 unused, the operand of 9 becomes index 1, the table
    // becomes 5, 9, and i stays at 1 to test 9 there.
    for (int j = i + 1; j < p.const_int_count; ++j) {
      program_renumber_operand(operand_code(operand_const_int, j));
      p.const_ints[j - 1] = p.const_ints[j];
    }
    --p.const_int_count;
  }
  for (int i = 0; i < p.const_text_count;) {
    if (program_uses_operand(operand_code(operand_const_text, i))) {
      ++i;
      continue;
    }
    for (int j = i + 1; j < p.const_text_count; ++j) {
      program_renumber_operand(operand_code(operand_const_text, j));
      text_copy(p.const_texts[j], p.const_texts[j - 1], project_text_size);
    }
    --p.const_text_count;
  }
}

int const_int_add(int16_t value) {
  project_record& p = open_project;
  // A value already stored returns its index, so duplicates share one slot; -1 means the table is
  // full.
  const int count = p.const_int_count < project_max_constants ? p.const_int_count : project_max_constants;
  for (int i = 0; i < count; ++i)
    if (p.const_ints[i] == value) return i;
  if (count >= project_max_constants) return -1;
  p.const_ints[count] = value;
  p.const_int_count = uint8_t(count + 1);
  return count;
}

int const_text_add(const char* text) {
  project_record& p = open_project;
  const int count =
      p.const_text_count < project_max_constants ? p.const_text_count : project_max_constants;
  for (int i = 0; i < count; ++i)
    if (text_compare(p.const_texts[i], text, project_text_size) == 0) return i;
  if (count >= project_max_constants) return -1;
  text_copy(text, p.const_texts[count], project_text_size);
  p.const_text_count = uint8_t(count + 1);
  return count;
}

int operand_name(uint8_t operand, char* buffer) {
  const project_record& p = open_project;
  // An operand byte holds its kind as operand / 32 and its index as operand % 32.
  const int kind = operand / 32;
  const int index = operand % 32;
  const char* name = nullptr;
  switch (kind) {
    case operand_input:
      if (index < p.input_count && index < project_max_io) name = p.input_names[index];
      break;
    case operand_output:
      if (index < p.output_count && index < project_max_io) name = p.output_names[index];
      break;
    case operand_variable:
      if (index < p.variable_count && index < project_max_variables) name = p.variable_names[index];
      break;
    case operand_const_int:
      if (index < p.const_int_count && index < project_max_constants) {
        // An integer constant is shown as its value in text instead of a stored name.
        int_to_text(p.const_ints[index], buffer);
        return kind;
      }
      break;
    case operand_const_text:
      if (index < p.const_text_count && index < project_max_constants) name = p.const_texts[index];
      break;
    default:
      break;
  }
  // An index beyond its table's count, or an unknown kind, shows as "?".
  text_copy(name ? name : "?", buffer, project_text_size);
  return kind;
}

bool program_in_if_block(int after) {
  int positions[project_program_size];
  const int n = walk(positions);
  uint8_t last = program_op_end_if;
  // Starts at the second instruction and keeps the last If, And or End If up to and including
  // `after`. Else is not counted, so the result is true from an If until its End If.
  for (int i = 1; i <= after && i < n; ++i) {
    const uint8_t op = code()[positions[i]];
    if (op == program_op_if || op == program_op_and || op == program_op_end_if) last = op;
  }
  return last == program_op_if || last == program_op_and;
}

bool program_offers_insert(int n) {
  const uint8_t op = program_opcode(n);
  // An n past the end gives 0xFF and is refused.
  return op <= program_op_task;
}

bool program_offers_delete(int n) {
  const uint8_t op = program_opcode(n);
  return op == program_op_if || op == program_op_and || op == program_op_condition ||
         op == program_op_copy || op == program_op_task;
}

bool program_may_insert(int after, uint8_t opcode) {
  if (!program_offers_insert(after)) return false;
  switch (opcode) {
    case program_op_if:
      return !program_in_if_block(after);
    case program_op_and: {
      // The If and at most eight Ands make one condition. The Ands are
      // counted over the whole condition, so one going in between the If and
      // its eighth And is refused as well.
      int first = after;
      while (first > 0 && program_opcode(first) == program_op_and) --first;
      if (program_opcode(first) != program_op_if) return false;
      int ands = 0;
      while (program_opcode(first + 1 + ands) == program_op_and) ++ands;
      return ands < 8;
    }
    case program_op_copy:
    case program_op_task:
      return true;
    default:
      return false;
  }
}

int program_palette(int after, uint8_t types[4]) {
  // The palette always lists the allowed kinds in this order.
  static const uint8_t order[4] = {program_op_if, program_op_and, program_op_copy, program_op_task};
  int n = 0;
  for (uint8_t op : order)
    if (program_may_insert(after, op)) types[n++] = op;
  return n;
}

bool program_remove(int n) {
  if (!program_offers_delete(n)) return false;
  if (program_opcode(n) == program_op_if) {
    // The If's whole block goes, up to and including the first End If; a
    // damaged program without one loses no more than up to its end.
    for (;;) {
      const uint8_t op = program_opcode(n);
      if (op == 0xFF || op == program_op_end) break;
      program_delete(n);
      if (op == program_op_end_if) break;
    }
  } else {
    program_delete(n);
  }
  // Removing instructions can leave constants unreferenced. They are dropped here and the operands
  // above them renumbered.
  program_drop_unused_constants();
  return true;
}
