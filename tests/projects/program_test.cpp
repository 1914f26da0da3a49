// The program's byte code: instruction lengths and walking, inserting and
// deleting, the skips that linking computes, operands and their renumbering,
// the constant tables, the structure rules, and how an operand is named.
#include "project_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;

class program_test : public project_test {
 protected:
  void SetUp() override {
    project_test::SetUp();
    new_project("P~", "KT-4");
  }
  // Inserts after instruction `after` as the editor does; an If brings its
  // Else and End If.
  static void insert_after(int after, int opcode, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0) {
    const int at = after + 1;
    ASSERT_EQ(program_insert(program_offset(at), opcode, a, b, c), 0);
    if (opcode == program_op_if) {
      ASSERT_EQ(program_insert(program_offset(at + 1), program_op_else, 0, 0, 0), 0);
      ASSERT_EQ(program_insert(program_offset(at + 2), program_op_end_if, 0, 0, 0), 0);
    }
  }
};

TEST_F(program_test, lengths_of_every_opcode) {
  const int lengths[19] = {1, 4, 4, 4, 2, 1, 3, 5, 4, 4, 2, 2, 2, 2, 5, 2, 2, 3, 1};
  for (int op = 0; op <= 18; ++op) EXPECT_EQ(program_step_length(uint8_t(op)), lengths[op]) << op;
  // Walking steps over the opcodes the editor never makes.
  set_program({0x00, 14, 1, 2, 3, 4, 17, 1, 2, 10, 1, 0x12});
  EXPECT_EQ(program_count(), 5);
  EXPECT_EQ(program_offset(2), 6);
  EXPECT_EQ(program_offset(4), 11);
  uint8_t op = 0;
  EXPECT_EQ(program_next(1, &op), 6);
  EXPECT_EQ(op, 17);
}

TEST_F(program_test, an_if_after_program_start_and_its_skips) {
  EXPECT_EQ(program_count(), 2);
  insert_after(0, program_op_if, 0x40, 0x60);
  const bytes before = program_bytes();
  ASSERT_EQ(before.size(), 9u);
  EXPECT_EQ(open_project.instruction_count, 5);
  EXPECT_EQ(program_count(), 5);
  EXPECT_EQ((bytes{before[0], before[1], before[2], before[3], before[5], before[7], before[8]}),
            (bytes{0x00, 0x01, 0x40, 0x60, 0x04, 0x05, 0x12}));
  program_link();
  EXPECT_EQ(program_bytes(), (bytes{0x00, 0x01, 0x40, 0x60, 6, 0x04, 3, 0x05, 0x12}));
}

TEST_F(program_test, every_and_skips_to_the_else_of_its_own_block) {
  // Two blocks: If, And, And, Copy | Else, Task | End If; then If, And | Else | End If.
  set_program({0x00,
               0x01, 0x00, 0x40, 0,   // 1   pos 1
               0x02, 0x01, 0x41, 0,   // 2   pos 5
               0x02, 0x02, 0x60, 0,   // 3   pos 9
               0x06, 0x40, 0x41,      // 4   pos 13
               0x04, 0,               // 5   pos 16 (Else)
               0x07, 0, 0x20, 0x00, 0,  // 6 pos 18
               0x05,                  // 7   pos 23
               0x01, 0x03, 0x42, 0,   // 8   pos 24
               0x02, 0x04, 0x43, 0,   // 9   pos 28
               0x04, 0,               // 10  pos 32
               0x05,                  // 11  pos 34
               0x12});
  program_link();
  const bytes p = program_bytes();
  EXPECT_EQ(p[1 + 3], 16 - 1 + 2);
  EXPECT_EQ(p[5 + 3], 16 - 5 + 2);
  EXPECT_EQ(p[9 + 3], 16 - 9 + 2);
  EXPECT_EQ(p[16 + 1], 23 - 16 + 1);
  EXPECT_EQ(p[24 + 3], 32 - 24 + 2);
  EXPECT_EQ(p[28 + 3], 32 - 28 + 2);
  EXPECT_EQ(p[32 + 1], 34 - 32 + 1);
}

TEST_F(program_test, a_file_block_with_more_ands_than_the_editor_allows_is_linked_in_full) {
  bytes code = {0x00, 0x01, 0x00, 0x40, 0};
  for (int k = 0; k < 12; ++k) code.insert(code.end(), {0x02, uint8_t(k), 0x41, 0});
  code.insert(code.end(), {0x04, 0, 0x05, 0x12});
  set_program(code);
  program_link();
  const bytes p = program_bytes();
  const int p_else = 5 + 12 * 4;
  for (int k = 0; k < 12; ++k) EXPECT_EQ(p[5 + 4 * k + 3], p_else - (5 + 4 * k) + 2) << k;
  EXPECT_EQ(p[p_else + 1], 3);
  EXPECT_EQ(p.size(), code.size());
}

TEST_F(program_test, linking_a_damaged_program_stays_inside_it) {
  const bytes damaged[] = {
      {0x00, 0x05, 0x12},                    // End If with neither If nor Else
      {0x00, 0x01, 0x40},                    // an If cut short
      {0x00, 0x04, 0, 0x02, 0x01, 0x05},     // an And cut short at the end
      {0x00, 0x01, 1, 2, 9, 0x05, 0x04},     // Else after the End If, no program end
  };
  for (const bytes& code : damaged) {
    set_program(code);
    open_project.program[code.size()] = 0xAB;  // the byte after the program
    program_link();
    EXPECT_EQ(open_project.program_length, code.size());
    EXPECT_EQ(open_project.program[code.size()], 0xAB);
  }
}

TEST_F(program_test, insert_and_make_room_refuse_at_256_bytes) {
  set_program(bytes(247, 0x05));
  open_project.program[0] = 0x00;
  open_project.program[246] = 0x12;
  // 9 bytes free: a Copy of 3 still fits the program.
  EXPECT_EQ(program_insert(1, program_op_copy, 0x40, 0x41, 0), 0);
  EXPECT_EQ(open_project.program_length, 250);
  EXPECT_EQ(program_make_room(1, 6), -1);
  EXPECT_EQ(program_make_room(1, 5), 0);
  EXPECT_EQ(program_insert(1, program_op_if, 0, 0, 0), 0);  // 254 bytes
  EXPECT_EQ(program_insert(1, program_op_copy, 0, 0, 0), -1);
  EXPECT_EQ(program_insert(1, program_op_start, 0, 0, 0), 0);  // not an insertable opcode
  EXPECT_EQ(program_insert(1, program_op_end, 0, 0, 0), 0);
  EXPECT_EQ(open_project.program_length, 254);
  EXPECT_EQ(program_make_room(255, 1), -1);  // beyond the end
}

TEST_F(program_test, operands_are_written_where_each_instruction_keeps_them) {
  insert_after(0, program_op_copy, 0x61, 0x42);
  insert_after(1, program_op_task, task_play_sound, 0x80, 0x62);
  insert_after(2, program_op_else);
  insert_after(3, program_op_end_if);
  const bytes p = program_bytes();
  EXPECT_EQ(p[0], 0x00);
  EXPECT_EQ(bytes(p.begin() + 1, p.begin() + 4), (bytes{6, 0x61, 0x42}));
  EXPECT_EQ(bytes(p.begin() + 4, p.begin() + 8), (bytes{7, 2, 0x80, 0x62}));
  EXPECT_EQ(p[9], 4);
  EXPECT_EQ(p[11], 5);
  EXPECT_EQ(p.back(), 0x12);
  EXPECT_EQ(open_project.instruction_count, 6);
  // Task operands are the bytes after the kind.
  EXPECT_TRUE(program_uses_operand(0x80));
  EXPECT_TRUE(program_uses_operand(0x62));
  EXPECT_FALSE(program_uses_operand(2));  // the kind is no operand
  program_delete(1);
  const bytes after = program_bytes();
  EXPECT_EQ(bytes(after.begin() + 1, after.begin() + 5), (bytes{7, 2, 0x80, 0x62}));
  EXPECT_EQ(open_project.instruction_count, 5);
  EXPECT_EQ(open_project.program_length, 13 - 3);
}

TEST_F(program_test, unused_constants_are_dropped_and_later_ones_renumbered) {
  EXPECT_EQ(const_int_add(10), 0);
  EXPECT_EQ(const_int_add(20), 1);
  EXPECT_EQ(const_int_add(30), 2);
  EXPECT_EQ(const_text_add("Bell~"), 0);
  EXPECT_EQ(const_text_add("Horn~"), 1);
  insert_after(0, program_op_copy, 0x60, 0x40);                   // uses constant 0
  insert_after(1, program_op_copy, 0x62, 0x41);                   // uses constant 2
  insert_after(2, program_op_task, task_light, 0x81, 0x20);       // uses text 1
  ASSERT_TRUE(program_remove(1));
  EXPECT_EQ(open_project.const_int_count, 1);
  EXPECT_EQ(open_project.const_ints[0], 30);
  EXPECT_EQ(program_bytes()[2], 0x60);
  EXPECT_EQ(open_project.const_text_count, 1);
  EXPECT_STREQ(open_project.const_texts[0], "Horn~");
  EXPECT_EQ(program_bytes()[4 + 2], 0x80);
}

TEST_F(program_test, removing_variable_0_of_3_renumbers_both_operands) {
  add_variable("A");
  add_variable("B");
  add_variable("C");
  insert_after(0, program_op_if, 0x41, 0x42);
  insert_after(1, program_op_copy, 0x42, 0x41);
  ASSERT_FALSE(program_uses_operand(0x40));
  EXPECT_EQ(program_renumber_operand(0x41), 2);
  EXPECT_EQ(program_renumber_operand(0x42), 2);
  project_remove_variable(0);
  const bytes p = program_bytes();
  EXPECT_EQ((bytes{p[2], p[3], p[6], p[7]}), (bytes{0x40, 0x41, 0x41, 0x40}));
  char name[32];
  operand_name(p[2], name);
  EXPECT_STREQ(name, "B");
}

TEST_F(program_test, constants_are_shared_and_the_33rd_is_refused) {
  EXPECT_EQ(const_int_add(5), 0);
  EXPECT_EQ(const_int_add(5), 0);
  EXPECT_EQ(open_project.const_int_count, 1);
  for (int v = 1; v < 32; ++v) EXPECT_EQ(const_int_add(int16_t(1000 + v)), v);
  EXPECT_EQ(const_int_add(-1), -1);
  EXPECT_EQ(const_int_add(1031), 31);  // an existing value is still found
  EXPECT_EQ(open_project.const_int_count, 32);

  EXPECT_EQ(const_text_add("Bell~"), 0);
  EXPECT_EQ(const_text_add("Bell~"), 0);
  for (int v = 1; v < 32; ++v) EXPECT_EQ(const_text_add(("T" + std::to_string(v)).c_str()), v);
  EXPECT_EQ(const_text_add("Whistle~"), -1);
  EXPECT_EQ(open_project.const_text_count, 32);
}

TEST_F(program_test, operand_names) {
  add_variable("Speed");
  project_add_button();
  const_int_add(-250);
  const_text_add("Chime~");
  struct row {
    uint8_t code;
    int kind;
    const char* name;
  };
  const row rows[] = {
      {0x00, 0, "Input 1"}, {0x08, 0, "Button 1"}, {0x09, 0, "?"},   {0x20, 1, "Motor 1"},
      {0x25, 1, "Output 8"}, {0x26, 1, "?"},       {0x40, 2, "Speed"}, {0x41, 2, "?"},
      {0x60, 3, "-250"},    {0x61, 3, "?"},        {0x80, 4, "Chime~"}, {0x81, 4, "?"},
      {0xA0, 5, "?"},       {0xFF, 7, "?"},
  };
  for (const row& r : rows) {
    char name[32] = "x";
    EXPECT_EQ(operand_name(r.code, name), r.kind) << int(r.code);
    EXPECT_STREQ(name, r.name) << int(r.code);
  }
}

// The palette offered after each instruction of a program with one block.
TEST_F(program_test, structure_rules) {
  // 0 start, 1 If, 2 And, 3 Copy, 4 Else, 5 Task, 6 End If, 7 Copy, 8 end
  set_program({0x00, 0x01, 0, 0x40, 0, 0x02, 1, 0x40, 0, 0x06, 0x40, 0x41, 0x04, 0,
               0x07, 0, 0x20, 0x40, 0, 0x05, 0x06, 0x40, 0x41, 0x12});
  const bytes want[] = {
      {1, 6, 7},     // after start: outside a block
      {2, 6, 7},     // after If
      {2, 6, 7},     // after And
      {6, 7},        // after Copy inside the block
      {6, 7},        // after Else
      {6, 7},        // after Task inside the else branch
      {1, 6, 7},     // after End If
      {1, 6, 7},     // after Copy outside
      {},            // after Program end: nothing
  };
  for (int n = 0; n < 9; ++n) {
    uint8_t types[4];
    const int count = program_palette(n, types);
    EXPECT_EQ(bytes(types, types + count), want[n]) << "after " << n;
  }
  EXPECT_FALSE(program_may_insert(9, program_op_copy));  // no such instruction
  EXPECT_FALSE(program_may_insert(0, program_op_else));
  EXPECT_FALSE(program_may_insert(0, program_op_condition));

  const bool deletable[] = {false, true, true, true, false, true, false, true, false};
  const bool insertable[] = {true, true, true, true, true, true, true, true, false};
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(program_offers_delete(n), deletable[n]) << n;
    EXPECT_EQ(program_offers_insert(n), insertable[n]) << n;
  }
}

TEST_F(program_test, the_ninth_and_is_refused) {
  insert_after(0, program_op_if, 0, 0x60);
  for (int k = 0; k < 8; ++k) {
    ASSERT_TRUE(program_may_insert(1 + k, program_op_and)) << k;
    insert_after(1 + k, program_op_and, uint8_t(k), 0x40);
  }
  EXPECT_FALSE(program_may_insert(9, program_op_and));
  // Nor in between: the condition already has its eight.
  EXPECT_FALSE(program_may_insert(1, program_op_and));
  EXPECT_FALSE(program_may_insert(5, program_op_and));
  program_remove(9);
  EXPECT_TRUE(program_may_insert(1, program_op_and));
  EXPECT_TRUE(program_may_insert(8, program_op_and));
  // Not after opcode 3, which is no And.
  set_program({0x00, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x04, 0, 0x05, 0x12});
  EXPECT_FALSE(program_may_insert(2, program_op_and));
}

TEST_F(program_test, deleting_an_if_takes_its_whole_block) {
  const_int_add(7);
  const_text_add("Bell~");
  insert_after(0, program_op_copy, 0x40, 0x41);
  insert_after(1, program_op_if, 0x00, 0x60);
  insert_after(2, program_op_and, 0x01, 0x40);
  insert_after(3, program_op_task, task_play_sound, 0x80, 0x40);
  insert_after(4, program_op_copy, 0x41, 0x40);  // the if branch ends, then Else
  insert_after(6, program_op_copy, 0x40, 0x41);  // else branch
  insert_after(8, program_op_copy, 0x41, 0x41);  // after End If
  // start, Copy, If, And, Task, Copy, Else, Copy, End If, Copy, end
  ASSERT_EQ(open_project.instruction_count, 11);
  ASSERT_EQ(program_opcode(8), program_op_end_if);
  for (int n : {0, 6, 8, 10}) EXPECT_FALSE(program_remove(n)) << n;
  EXPECT_EQ(open_project.instruction_count, 11);

  ASSERT_TRUE(program_remove(2));
  EXPECT_EQ(program_bytes(), (bytes{0x00, 6, 0x40, 0x41, 6, 0x41, 0x41, 0x12}));
  EXPECT_EQ(open_project.instruction_count, 4);
  EXPECT_EQ(open_project.const_int_count, 0);
  EXPECT_EQ(open_project.const_text_count, 0);
}

TEST_F(program_test, deleting_an_if_without_its_end_if_keeps_program_end) {
  set_program({0x00, 0x01, 0, 0, 0, 0x06, 0x40, 0x40, 0x12});
  ASSERT_TRUE(program_remove(1));
  EXPECT_EQ(program_bytes(), (bytes{0x00, 0x12}));
  EXPECT_EQ(open_project.instruction_count, 2);
}

}  // namespace
