// Opens arbitrary project files: the input is the data part of a file of
// the category "Acc. Project". The file is loaded, its program counted,
// linked and drawn line by line, its instructions removed as the editor
// would, and the project saved and loaded again. Nothing may read or write
// outside the record, the program or the file, and what is saved must load
// back whole and unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "display/widget.h"
#include "projects/program.h"
#include "projects/program_view.h"
#include "projects/project.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

// A small stand-in for the editor's layout file: 34 pictures of 2 x 1, so
// every picture a program line uses is found and drawn.
void put_layout() {
  constexpr int pictures = 34;
  std::vector<uint8_t> d(12 + 2 + 4 * pictures + 8 * pictures + 4, 0);
  put_le32(&d[0], 12);
  const uint32_t tables = uint32_t(d.size() - 4);
  put_le32(&d[4], tables);
  put_le32(&d[8], tables + 2);
  put_le16(&d[12], pictures);
  for (int k = 0; k < pictures; ++k) {
    const uint32_t body = 12 + 2 + 4 * pictures + 8 * k;
    put_le32(&d[14 + 4 * k], body);
    put_le16(&d[body], 2);
    put_le16(&d[body + 2], 1);
    put_le16(&d[body + 4], uint16_t(0x1234 * k));
    put_le16(&d[body + 6], uint16_t(0x4321 * k));
  }
  fs_write_file("QA EditProgram", "", "Layout", "1.00", d.data(), uint32_t(d.size()));
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    storage_reset();
    storage_format();
    put_layout();
    layout_use("QA EditProgram");
    ready = true;
  }
  fs_run();
  const int16_t old = fs_find("F~");
  if (old >= 0 && fs_delete(old) == fs_ok) fs_run();
  if (fs_write_file("F~", "User", "Acc. Project", "1.00", data, uint32_t(size)) != fs_ok) return 0;

  project_module_reset();
  std::strcpy(open_project.project_name, "F~");
  project_load();
  project_list_refresh();
  check(open_project.button_count <= project_max_buttons);
  check(open_project.variable_count <= project_max_variables);
  check(open_project.const_int_count <= project_max_constants);
  check(open_project.const_text_count <= project_max_constants);
  check(open_project.input_count <= project_max_io);
  check(program_count() == open_project.instruction_count);

  program_link();
  for (int n = 0; n < open_project.instruction_count; ++n) {
    program_draw_line(n, uint16_t(45 + 22 * (n % 14)));
    uint8_t types[4];
    program_palette(n, types);
  }
  char name[project_text_size];
  for (int code = 0; code < 256; ++code) operand_name(uint8_t(code), name);

  // Saved and loaded again, the project comes back as it was.
  const std::vector<uint8_t> program(open_project.program,
                                     open_project.program + open_project.program_length);
  const uint8_t buttons = open_project.button_count, variables = open_project.variable_count;
  if (project_save() == 1) {
    project_reset();
    std::strcpy(open_project.project_name, "F~");
    check(project_load() == project_loaded);
    check(open_project.button_count == buttons && open_project.variable_count == variables);
    check(std::vector<uint8_t>(open_project.program,
                               open_project.program + open_project.program_length) == program);
  }

  // The editor's deletions, first instruction first, until none is left to take.
  for (int guard = 0; guard < 256; ++guard) {
    int n = 0;
    while (n < open_project.instruction_count && !program_offers_delete(n)) ++n;
    if (n >= open_project.instruction_count) break;
    const int before = open_project.program_length;
    program_remove(n);
    check(open_project.program_length < before);
    check(program_count() == open_project.instruction_count);
  }
  program_link();
  return 0;
}
