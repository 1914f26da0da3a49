// The open accessory project (exactly one at a time), its file in the store,
// the module models and the names of their inputs and outputs, and the list
// of projects in the store.
#pragma once
#include <cstdint>

constexpr int project_text_size = 32;         // file names, variables, constants, I/O names
constexpr int project_module_name_size = 13;  // "KT-4S" and the like
constexpr int project_button_name_size = 13;  // 12 characters and a NUL
constexpr int project_max_buttons = 8;
constexpr int project_max_variables = 8;
constexpr int project_max_io = 16;
constexpr int project_max_constants = 32;
constexpr int project_program_size = 256;
constexpr int project_program_max = 255;  // bytes a program may use

struct project_button {
  uint8_t icon = 255;  // picture of "QA Buttons"; 255 = none chosen
  uint16_t x = 0;      // from the controller screen's left edge
  uint16_t y = 25;     // from its top edge
  uint8_t toggle = 0;
  char name[project_button_name_size] = {};
};

struct project_record {
  char project_name[project_text_size];
  char module_name[project_module_name_size];
  uint8_t module_family;
  uint8_t picture_records;
  char picture_name[project_text_size];
  uint8_t button_count;
  project_button buttons[project_max_buttons];
  uint8_t variable_count;
  char variable_names[project_max_variables][project_text_size];
  uint8_t const_int_count;
  int16_t const_ints[project_max_constants];
  uint8_t const_text_count;
  char const_texts[project_max_constants][project_text_size];
  uint8_t program_length;
  uint8_t program[project_program_size];

  // Rebuilt from the fields above, never stored.
  uint8_t input_count;
  char input_names[project_max_io][project_text_size];
  uint8_t output_count;
  char output_names[project_max_io][project_text_size];
  uint8_t instruction_count;
  bool project_modified;
};

extern project_record open_project;

// The store's accessory projects (the Main page and the Project Manager show
// them). The list holds 18 names; further projects are left out of it.
constexpr int project_list_size = 18;
extern char project_list[project_list_size][32];
extern int16_t project_list_count;

// Results of project_load.
enum : int {
  project_no_file = 0,
  project_loaded = 1,
  // The file did not hold what its counts promise (or promised more than a
  // project may have, or its program's last instruction was cut short):
  // what could be read soundly was opened, the rest was left empty.
  project_load_damaged = 2,
};

// Makes open_project a new empty project (name, module and picture empty,
// no buttons, variables or constants, the program "start, end").
void project_reset();
// Loads the file named open_project.project_name; project_no_file leaves
// the record as it was.
int project_load();
// Writes open_project to the store under its name: the new copy is written
// in full before an older file of that name is removed, so a store without
// room keeps the old one. project_not_saved when there was no room in the
// store or its directory; project_modified then stays set.
enum : int { project_not_saved = 0, project_saved = 1 };
int project_save();
// The file's data part as project_save writes it; returns its length, or 0
// when `size` is too small.
uint32_t project_encode(uint8_t* out, uint32_t size);

// Rebuilds project_list; returns the count.
int project_list_refresh();
// Rebuilds the input and output names from the module family and the buttons.
void project_io_names();
// 1 when the text is a variable, button, input or output name (case-sensitive).
int project_name_in_use(const char* text);
// Fixed inputs of the project's module: 8, 2, 1, or 0 for no known module.
int project_fixed_inputs();
// Appends a button ("Button n"); the new count, or -1 with 8 buttons.
int project_add_button();
// Removes button i; the new count, or -1 when there is no button i. The caller
// renumbers the program's references to later buttons first.
int project_remove_button(int index);
// Removes variable i (nothing when there is none); the caller renumbers first.
void project_remove_variable(int index);

// The module table: six models in three families.
constexpr int project_module_count = 6;
extern const char* const project_module_names[project_module_count];
// The family of a model name (compared over 13 characters), or -1.
int project_module_family(const char* name);

// Everything here back to the state of a new process (start-up and tests).
void project_module_reset();
