// The project record and its file: reset, the module table and the names it
// gives, buttons and variables, saving and loading, the list of projects,
// and files that do not hold what they claim.
#include <algorithm>

#include "project_fixture.h"

namespace {

using project_model = project_test;

// A complete project file with every table filled, written field array by
// field array.
struct sample_file {
  // The counts go into the header, and each table loop below writes exactly that many entries, so
  // a test can raise a count past the record's limits and get a file that really holds the extra
  // entries; each count must stay within one byte.
  int buttons = 3, variables = 2, ints = 2, texts = 1;
  // Start, one Copy of three bytes and program end: five bytes that load as three instructions.
  std::vector<uint8_t> program = {0x00, 0x06, 0x60, 0x40, 0x12};
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> v;
    // The header is 20 bytes: the 13-byte module field, then seven single bytes, the last being
    // the program's length in bytes.
    put_text(v, "VR-6S", 13);
    v.push_back(1);  // family
    v.push_back(1);  // picture records
    v.push_back(uint8_t(buttons));
    v.push_back(uint8_t(variables));
    v.push_back(uint8_t(ints));
    v.push_back(uint8_t(texts));
    v.push_back(uint8_t(program.size()));
    // One 32-byte picture record, matching the record count of 1 just written.
    put_text(v, "Station~", 32);
    // Button fields go table by table, all icons, then all x, all y, all toggles, all names, not
    // button by button; each button costs 1 + 2 + 2 + 1 + 13 = 19 bytes.
    for (int b = 0; b < buttons; ++b) v.push_back(uint8_t(10 + b));
    for (int b = 0; b < buttons; ++b) put_u16(v, uint16_t(100 + b));
    for (int b = 0; b < buttons; ++b) put_u16(v, uint16_t(30 + b));
    for (int b = 0; b < buttons; ++b) v.push_back(uint8_t(b & 1));
    for (int b = 0; b < buttons; ++b) put_text(v, ("Key " + std::to_string(b)).c_str(), 13);
    for (int k = 0; k < variables; ++k) put_text(v, ("Var " + std::to_string(k)).c_str(), 32);
    // Integers are two bytes, low byte first, so -7 is written as its two's complement.
    for (int k = 0; k < ints; ++k) put_u16(v, uint16_t(int16_t(-7 * (k + 1))));
    for (int k = 0; k < texts; ++k) put_text(v, ("Bell " + std::to_string(k)).c_str(), 32);
    // The program comes last, so a file cut short loses it before any table.
    v.insert(v.end(), program.begin(), program.end());
    return v;
  }
};

// Fields are set to non-default values first, including button slot 5 beyond the count, so the
// checks show reset rewrites every slot and not only the counted ones.
TEST_F(project_model, reset_makes_the_new_empty_project) {
  std::strcpy(open_project.project_name, "Old~");
  open_project.button_count = 3;
  open_project.buttons[5].icon = 7;
  open_project.buttons[5].x = 99;
  open_project.const_int_count = 4;
  project_reset();
  EXPECT_STREQ(open_project.project_name, "");
  EXPECT_STREQ(open_project.module_name, "");
  EXPECT_EQ(open_project.picture_records, 1);
  EXPECT_EQ(open_project.button_count, 0);
  EXPECT_EQ(open_project.const_int_count, 0);
  for (const project_button& b : open_project.buttons) {
    EXPECT_EQ(b.icon, 255);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 25);
    EXPECT_EQ(b.toggle, 0);
    EXPECT_STREQ(b.name, "");
  }
  // The empty program is start and end, two bytes walked as two instructions.
  EXPECT_EQ(program_bytes(), (std::vector<uint8_t>{0x00, 0x12}));
  EXPECT_EQ(open_project.instruction_count, 2);
}

// 54 = the 20-byte header + one 32-byte empty picture record + the 2 bytes of the empty program.
TEST_F(project_model, a_new_project_saves_54_data_bytes) {
  std::strcpy(open_project.project_name, "Yard~");
  open_project.project_modified = true;
  ASSERT_EQ(project_save(), 1);
  EXPECT_FALSE(open_project.project_modified);

  const int16_t i = fs_find("Yard~");
  ASSERT_GE(i, 0);
  char field[32];
  fs_field(i, 1, field);
  EXPECT_STREQ(field, "User");
  fs_field(i, 2, field);
  EXPECT_STREQ(field, "Acc. Project");
  fs_field(i, 3, field);
  EXPECT_STREQ(field, "1.00");

  const std::vector<uint8_t> d = data_of("Yard~");
  ASSERT_EQ(d.size(), 54u);
  EXPECT_EQ(d[0], 0);  // no module yet
  // Bytes 13 to 19: family 0, one picture record, four counts of zero, and a program length of 2.
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 13, d.begin() + 20),
            (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 2}));
  // The empty picture name fills its 32-byte field with NULs.
  EXPECT_TRUE(std::all_of(d.begin() + 20, d.begin() + 52, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(d[52], 0x00);
  EXPECT_EQ(d[53], 0x12);
}

TEST_F(project_model, the_file_is_written_field_array_by_field_array) {
  new_project("Signal Box~", "VR-6S");
  std::strcpy(open_project.picture_name, "Station~");
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(project_add_button(), b + 1);
    open_project.buttons[b].icon = uint8_t(10 + b);
    open_project.buttons[b].x = uint16_t(100 + b);
    open_project.buttons[b].y = uint16_t(30 + b);
    open_project.buttons[b].toggle = uint8_t(b & 1);
    std::strcpy(open_project.buttons[b].name, ("Key " + std::to_string(b)).c_str());
  }
  add_variable("Var 0");
  add_variable("Var 1");
  EXPECT_EQ(const_int_add(-7), 0);
  EXPECT_EQ(const_int_add(-14), 1);
  EXPECT_EQ(const_text_add("Bell 0"), 0);
  set_program({0x00, 0x06, 0x60, 0x40, 0x12});
  ASSERT_EQ(project_save(), 1);
  // Byte for byte what a file made by hand in the documented order holds;
  // the length is 20 + 19 nB + 32 (records + nV + nT) + 2 nI + nP.
  const std::vector<uint8_t> want = sample_file{}.bytes();
  // With these counts: 20 + 57 + 128 + 4 + 5 = 214 bytes.
  EXPECT_EQ(want.size(), 20u + 19 * 3 + 32 * (1 + 2 + 1) + 2 * 2 + 5);
  EXPECT_EQ(data_of("Signal Box~"), want);
}

TEST_F(project_model, a_saved_project_loads_as_it_was) {
  put_file("Signal Box~", sample_file{}.bytes());
  std::strcpy(open_project.project_name, "Signal Box~");
  // Loading takes the file name from the record's project name.
  ASSERT_EQ(project_load(), project_loaded);
  const project_record& p = open_project;
  EXPECT_STREQ(p.module_name, "VR-6S");
  EXPECT_EQ(p.module_family, 1);
  EXPECT_STREQ(p.picture_name, "Station~");
  ASSERT_EQ(p.button_count, 3);
  EXPECT_EQ(p.buttons[2].icon, 12);
  EXPECT_EQ(p.buttons[2].x, 102);
  EXPECT_EQ(p.buttons[2].y, 32);
  EXPECT_EQ(p.buttons[1].toggle, 1);
  EXPECT_STREQ(p.buttons[1].name, "Key 1");
  ASSERT_EQ(p.variable_count, 2);
  EXPECT_STREQ(p.variable_names[1], "Var 1");
  ASSERT_EQ(p.const_int_count, 2);
  EXPECT_EQ(p.const_ints[1], -14);
  ASSERT_EQ(p.const_text_count, 1);
  EXPECT_STREQ(p.const_texts[0], "Bell 0");
  EXPECT_EQ(program_bytes(), (std::vector<uint8_t>{0x00, 0x06, 0x60, 0x40, 0x12}));
  EXPECT_EQ(p.instruction_count, 3);
  // The names follow the module and the buttons.
  EXPECT_EQ(p.input_count, 5);
  EXPECT_STREQ(p.input_names[2], "Key 0");
  EXPECT_EQ(p.output_count, 7);
}

// No file of that name: the result says so and the record keeps its values.
TEST_F(project_model, opening_a_name_without_a_file_changes_nothing) {
  std::strcpy(open_project.project_name, "Gone~");
  open_project.button_count = 2;
  EXPECT_EQ(project_load(), project_no_file);
  EXPECT_EQ(open_project.button_count, 2);
}

TEST_F(project_model, picture_records_0_and_2) {
  // A header with no buttons, variables or constants and a 2-byte program, followed by as many
  // picture records as the count says.
  auto file = [](int records) {
    std::vector<uint8_t> v;
    put_text(v, "KT-4", 13);
    v.insert(v.end(), {0, uint8_t(records), 0, 0, 0, 0, 2});
    if (records >= 1) put_text(v, "First~", 32);
    if (records >= 2) put_text(v, "Second~", 32);
    v.insert(v.end(), {0x00, 0x12});
    return v;
  };
  put_file("None~", file(0));
  put_file("Two~", file(2));

  std::strcpy(open_project.project_name, "None~");
  ASSERT_EQ(project_load(), project_loaded);
  EXPECT_EQ(open_project.picture_records, 0);
  EXPECT_STREQ(open_project.picture_name, "");

  project_reset();
  std::strcpy(open_project.project_name, "Two~");
  ASSERT_EQ(project_load(), project_loaded);
  EXPECT_EQ(open_project.picture_records, 2);
  // Of two records the loaded name is that of the second, the last one read.
  EXPECT_STREQ(open_project.picture_name, "Second~");
  // Saving keeps the two records, each holding the name.
  ASSERT_EQ(project_save(), 1);
  const std::vector<uint8_t> d = data_of("Two~");
  // Each record is written with the one picture name: 20 + 2 × 32 + 2 bytes.
  ASSERT_EQ(d.size(), 20u + 64 + 2);
  std::vector<uint8_t> second;
  put_text(second, "Second~", 32);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), d.begin() + 20));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), d.begin() + 52));
}

TEST_F(project_model, inputs_and_outputs_follow_the_module_and_the_buttons) {
  struct row {
    const char* module;
    int buttons;
    int inputs;
    int fixed;
    std::vector<const char*> outputs;
  };
  const std::vector<const char*> kt4 = {"Motor 1", "Motor 2", "Output 5", "Output 6", "Output 7",
                                        "Output 8"};
  const std::vector<const char*> vr = {"Motor 1",  "Output 1", "Output 2", "Output 3",
                                       "Output 4", "Output 5", "Output 6"};
  // Fixed inputs depend on the module, buttons are appended after them as "Button n", and outputs
  // are the six KT-4 names for the KT modules and the seven VR names for the others.
  const row rows[] = {
      {"KT-4", 0, 8, 8, kt4}, {"KT-4S", 3, 11, 8, kt4}, {"VR-6", 2, 4, 2, vr},
      {"VR-6S", 8, 10, 2, vr}, {"VR-7", 8, 9, 1, vr},   {"VR-7S", 1, 2, 1, vr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.module);
    new_project("P~", r.module);
    for (int b = 0; b < r.buttons; ++b) project_add_button();
    EXPECT_EQ(project_fixed_inputs(), r.fixed);
    ASSERT_EQ(open_project.input_count, r.inputs);
    EXPECT_STREQ(open_project.input_names[0], "Input 1");
    EXPECT_STREQ(open_project.input_names[r.fixed - 1],
                 ("Input " + std::to_string(r.fixed)).c_str());
    for (int b = 0; b < r.buttons; ++b)
      EXPECT_STREQ(open_project.input_names[r.fixed + b], ("Button " + std::to_string(b + 1)).c_str());
    ASSERT_EQ(open_project.output_count, r.outputs.size());
    for (size_t o = 0; o < r.outputs.size(); ++o)
      EXPECT_STREQ(open_project.output_names[o], r.outputs[o]);
  }
  // A module name absent from the table gives no fixed inputs.
  std::strcpy(open_project.module_name, "XY-1");
  EXPECT_EQ(project_fixed_inputs(), 0);
}

// Family 9 has no fixed inputs, so only the two buttons are listed; rebuilding twice still gives
// two, since the names are built afresh each time rather than appended.
TEST_F(project_model, rebuilding_names_with_an_unknown_family_does_not_repeat_buttons) {
  new_project("P~", "KT-4");
  project_add_button();
  project_add_button();
  open_project.module_family = 9;  // as a damaged file may hold
  project_io_names();
  project_io_names();
  EXPECT_EQ(open_project.input_count, 2);
  EXPECT_STREQ(open_project.input_names[1], "Button 2");
}

TEST_F(project_model, removing_button_2_of_8_then_adding_gives_button_8_again) {
  new_project("P~", "KT-4");
  for (int b = 0; b < 8; ++b) {
    ASSERT_EQ(project_add_button(), b + 1);
    open_project.buttons[b].icon = uint8_t(b);
    open_project.buttons[b].x = uint16_t(10 * b);
    open_project.buttons[b].y = uint16_t(40 + b);
  }
  // Eight buttons is the limit: the ninth is refused with -1, as are indexes outside 0 to 7.
  EXPECT_EQ(project_add_button(), -1);
  EXPECT_EQ(project_remove_button(8), -1);
  EXPECT_EQ(project_remove_button(-1), -1);

  // Index 1 removes the second button and returns the new count; the later buttons move down one
  // slot, and the freed last slot gets the defaults icon 255, x 0, y 25 and no name.
  EXPECT_EQ(project_remove_button(1), 7);
  EXPECT_STREQ(open_project.buttons[1].name, "Button 3");
  EXPECT_EQ(open_project.buttons[1].icon, 2);
  EXPECT_EQ(open_project.buttons[6].x, 70);
  EXPECT_EQ(open_project.buttons[7].icon, 255);
  EXPECT_EQ(open_project.buttons[7].x, 0);
  EXPECT_EQ(open_project.buttons[7].y, 25);
  EXPECT_STREQ(open_project.buttons[7].name, "");

  EXPECT_EQ(project_add_button(), 8);
  EXPECT_STREQ(open_project.buttons[7].name, "Button 8");
  // The new button is named from the count alone, so slot 6, which holds the moved "Button 8", now
  // shares its name.
  EXPECT_STREQ(open_project.buttons[6].name, "Button 8");  // adding tests no names
  EXPECT_EQ(open_project.buttons[7].icon, 255);
  EXPECT_EQ(open_project.buttons[7].x, 0);
  EXPECT_EQ(open_project.buttons[7].y, 25);
  EXPECT_EQ(open_project.buttons[7].toggle, 0);
}

TEST_F(project_model, removing_a_variable_moves_the_later_ones_down) {
  add_variable("A");
  add_variable("B");
  add_variable("C");
  // Index 3 is past the three variables, so nothing is removed.
  project_remove_variable(3);
  EXPECT_EQ(open_project.variable_count, 3);
  project_remove_variable(0);
  ASSERT_EQ(open_project.variable_count, 2);
  EXPECT_STREQ(open_project.variable_names[0], "B");
  EXPECT_STREQ(open_project.variable_names[1], "C");
}

TEST_F(project_model, names_in_use) {
  for (const char* module : project_module_names) {
    SCOPED_TRACE(module);
    new_project("P~", module);
    EXPECT_EQ(project_name_in_use("Motor 1"), 1);
    // "Output 1" names an output only in the modules whose family is not 0, and the match is
    // exact, so a change of case is a different name.
    EXPECT_EQ(project_name_in_use("Output 1"), project_module_family(module) == 0 ? 0 : 1);
    EXPECT_EQ(project_name_in_use("Input 1"), 1);
    EXPECT_EQ(project_name_in_use("motor 1"), 0);  // case counts
  }
  new_project("P~", "KT-4");
  project_add_button();
  add_variable("Speed");
  EXPECT_EQ(project_name_in_use("Button 1"), 1);
  EXPECT_EQ(project_name_in_use("Speed"), 1);
  EXPECT_EQ(project_name_in_use("Speed 2"), 0);
  // The KT-4 outputs run Motor 1, Motor 2, then Output 5 to 8, so Output 4 is free.
  EXPECT_EQ(project_name_in_use("Output 5"), 1);
  EXPECT_EQ(project_name_in_use("Output 4"), 0);
}

TEST_F(project_model, the_list_holds_the_projects_in_directory_order) {
  put_file("B~", sample_file{}.bytes());
  put_file("Chime~", {1, 2, 3}, "Sound");
  put_file("A~", sample_file{}.bytes());
  // Only files of the project category are listed, in the order the store holds them, so "Chime~"
  // of category "Sound" is left out and B~ comes before A~.
  EXPECT_EQ(project_list_refresh(), 2);
  EXPECT_EQ(project_list_count, 2);
  EXPECT_STREQ(project_list[0], "B~");
  EXPECT_STREQ(project_list[1], "A~");
  // Beyond 18 the names are left out; the count never passes the list.
  for (int k = 0; k < 20; ++k) put_file(("P" + std::to_string(k) + "~").c_str(), {0});
  EXPECT_EQ(project_list_refresh(), 18);
  EXPECT_STREQ(project_list[17], "P15~");
}

// Saving over an existing project leaves one file of that name, with the new
// content, and only then removes the old one.
TEST_F(project_model, saving_replaces_the_older_copy) {
  // Files on both sides of the project must come through the save untouched.
  put_file("Before~", {9});
  put_file("Yard~", sample_file{}.bytes());
  put_file("After~", {8});
  new_project("Yard~", "KT-4");
  ASSERT_EQ(project_save(), 1);
  EXPECT_EQ(files_named("Yard~"), 1);
  EXPECT_EQ(data_of("Yard~").size(), 54u);
  EXPECT_EQ(data_of("Before~"), std::vector<uint8_t>{9});
  EXPECT_EQ(data_of("After~"), std::vector<uint8_t>{8});
}

TEST_F(project_model, a_store_without_room_keeps_the_old_project) {
  const std::vector<uint8_t> old = sample_file{}.bytes();
  put_file("Yard~", old);
  new_project("Yard~", "KT-4");
  open_project.project_modified = true;
  // Every block taken: a new copy cannot be made.
  fs_header.free_blocks = 0;
  EXPECT_EQ(project_save(), 0);
  EXPECT_TRUE(open_project.project_modified);
  EXPECT_EQ(files_named("Yard~"), 1);
  EXPECT_EQ(data_of("Yard~"), old);
}

// A store that refuses a piece of the new copy, in its header or in its
// data, keeps the older copy and is left idle with nothing of the new one,
// so the next save goes through.
TEST_F(project_model, a_piece_the_store_refuses_leaves_the_old_project_and_an_idle_store) {
  // 0 refuses the first piece appended, the header of the new copy; 1 lets the header through and
  // refuses the next, its data. Each pass starts from a freshly formatted store.
  for (const uint32_t refused_after : {0u, 1u}) {
    SCOPED_TRACE(refused_after == 0 ? "header refused" : "data refused");
    storage_reset();
    storage_format();
    fs_run();
    const std::vector<uint8_t> old = sample_file{}.bytes();
    put_file("Yard~", old);
    const uint16_t free_blocks = fs_header.free_blocks;
    new_project("Yard~", "KT-4");
    open_project.project_modified = true;
    // Static so the lambda, which captures nothing, can still count down through it.
    static uint32_t pieces_left;
    pieces_left = refused_after;
    // The hook returns fs_not_waiting for the refused piece and 0 for those before it.
    fs_append_hook = [](uint32_t) { return pieces_left-- == 0 ? int(fs_not_waiting) : 0; };
    EXPECT_EQ(project_save(), 0);
    // The hook is cleared before the checks so the save at the end is not refused.
    fs_append_hook = nullptr;
    EXPECT_TRUE(open_project.project_modified);
    EXPECT_EQ(fs_state(), fs_state_idle);
    // Equal free blocks show that none of the new copy's blocks were kept.
    EXPECT_EQ(fs_header.free_blocks, free_blocks);
    EXPECT_EQ(files_named("Yard~"), 1);
    EXPECT_EQ(data_of("Yard~"), old);
    EXPECT_EQ(project_save(), 1);
    EXPECT_EQ(files_named("Yard~"), 1);
    EXPECT_EQ(data_of("Yard~").size(), 54u);
  }
}

// Files whose counts promise more than the record holds, or more bytes
// than the file has, open as far as they are sound and never reach past
// the record or the file.
TEST_F(project_model, counts_above_the_limits_keep_the_first_entries) {
  // Each count exceeds its limit: buttons 12 and variables 11 against 8, integers 40 and texts 255
  // against 32.
  sample_file f;
  f.buttons = 12;
  f.variables = 11;
  f.ints = 40;
  f.texts = 255;
  put_file("Big~", f.bytes());
  std::strcpy(open_project.project_name, "Big~");
  // Oversized counts make the load report damage, yet the first entries of each table are kept.
  EXPECT_EQ(project_load(), project_load_damaged);
  const project_record& p = open_project;
  ASSERT_EQ(p.button_count, 8);
  EXPECT_STREQ(p.buttons[7].name, "Key 7");
  EXPECT_EQ(p.buttons[7].x, 107);
  EXPECT_EQ(p.buttons[7].y, 37);
  EXPECT_EQ(p.buttons[7].icon, 17);
  ASSERT_EQ(p.variable_count, 8);
  EXPECT_STREQ(p.variable_names[7], "Var 7");
  ASSERT_EQ(p.const_int_count, 32);
  EXPECT_EQ(p.const_ints[31], -7 * 32);
  ASSERT_EQ(p.const_text_count, 32);
  EXPECT_STREQ(p.const_texts[31], "Bell 31");
  // The tables after the oversized ones were found where the file put them.
  EXPECT_EQ(program_bytes(), f.program);
  // Two fixed VR-6S inputs plus the eight buttons kept.
  EXPECT_EQ(p.input_count, 2 + 8);
}

TEST_F(project_model, a_file_cut_short_opens_up_to_the_first_table_it_cannot_hold) {
  const sample_file f;
  const std::vector<uint8_t> whole = f.bytes();
  // With the sample's counts: buttons end at 20 + 32 + 57 = 109, variables at 173, integers at
  // 177, texts at 209, and the whole file is 214 bytes.
  const size_t buttons_end = 20 + 32 + 19 * 3;
  const size_t variables_end = buttons_end + 64;
  const size_t ints_end = variables_end + 4;
  const size_t texts_end = ints_end + 32;
  struct row {
    size_t length;
    int buttons, variables, ints, texts;
    bool program;
  };
  // A table counts only when all its bytes are present, and the program only when the whole file
  // is, so a single byte short keeps the previous tables and the default two-byte program.
  const row rows[] = {
      {0, 0, 0, 0, 0, false},           {19, 0, 0, 0, 0, false},
      {20, 0, 0, 0, 0, false},          {51, 0, 0, 0, 0, false},
      {buttons_end - 1, 0, 0, 0, 0, false}, {buttons_end, 3, 0, 0, 0, false},
      {variables_end - 1, 3, 0, 0, 0, false}, {variables_end, 3, 2, 0, 0, false},
      {ints_end, 3, 2, 2, 0, false},    {texts_end - 1, 3, 2, 2, 0, false},
      {texts_end, 3, 2, 2, 1, false},   {whole.size() - 1, 3, 2, 2, 1, false},
      {whole.size(), 3, 2, 2, 1, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.length);
    project_module_reset();
    // Removes the previous pass's copy so that only one "Cut~" is stored.
    fs_delete(fs_find("Cut~"));
    fs_run();
    put_file("Cut~", std::vector<uint8_t>(whole.begin(), whole.begin() + long(r.length)));
    // Resetting first ensures nothing counted here survives from the previous pass.
    project_reset();
    std::strcpy(open_project.project_name, "Cut~");
    EXPECT_EQ(project_load(), r.program ? project_loaded : project_load_damaged);
    EXPECT_EQ(open_project.button_count, r.buttons);
    EXPECT_EQ(open_project.variable_count, r.variables);
    EXPECT_EQ(open_project.const_int_count, r.ints);
    EXPECT_EQ(open_project.const_text_count, r.texts);
    if (r.program)
      EXPECT_EQ(program_bytes(), f.program);
    else
      EXPECT_EQ(program_bytes(), (std::vector<uint8_t>{0x00, 0x12}));
    // However far the file could be read, the project keeps the name it was opened by.
    EXPECT_STREQ(open_project.project_name, "Cut~");
  }
}

TEST_F(project_model, texts_without_an_end_stay_inside_their_fields) {
  std::vector<uint8_t> v(13, 'M');
  // Family 0, one picture record, one button, one variable, no integers, one text and a 2-byte
  // program.
  v.insert(v.end(), {0, 1, 1, 1, 0, 1, 2});
  v.insert(v.end(), 32, 'P');
  // The button: icon 255, x 0, y 25 as two bytes low first, toggle 0.
  v.insert(v.end(), {255, 0, 0, 25, 0, 0});
  v.insert(v.end(), 13, 'B');
  v.insert(v.end(), 32, 'V');
  v.insert(v.end(), 32, 'T');
  v.insert(v.end(), {0x00, 0x12});
  put_file("Full~", v);
  std::strcpy(open_project.project_name, "Full~");
  ASSERT_EQ(project_load(), project_loaded);
  // Each text fills its field with no NUL, so it is cut one short of the field: 12 of 13, 31 of
  // 32.
  EXPECT_EQ(std::string(open_project.module_name), std::string(12, 'M'));
  EXPECT_EQ(std::string(open_project.picture_name), std::string(31, 'P'));
  EXPECT_EQ(std::string(open_project.buttons[0].name), std::string(12, 'B'));
  EXPECT_EQ(std::string(open_project.variable_names[0]), std::string(31, 'V'));
  EXPECT_EQ(std::string(open_project.const_texts[0]), std::string(31, 'T'));
  // KT-4 has eight fixed inputs, so input 8 is the button, with its name cut to 12 as well.
  EXPECT_EQ(std::string(open_project.input_names[8]), std::string(12, 'B'));
}

}  // namespace
