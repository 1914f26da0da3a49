// A fresh store and a new empty project for every test, with helpers that
// write project files byte by byte and read back what was stored.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "projects/program.h"
#include "projects/project.h"
#include "storage/store_fixture.h"

class project_test : public store_test {
 protected:
  void SetUp() override {
    store_test::SetUp();
    project_module_reset();
  }

  // Puts a file into the store as any writer would.
  static void put_file(const char* name, const std::vector<uint8_t>& data,
                       const char* category = "Acc. Project") {
    ASSERT_EQ(fs_write_file(name, "User", category, "1.00", data.data(), uint32_t(data.size())),
              fs_ok);
  }

  // The data part of the file of that name (empty when there is none).
  static std::vector<uint8_t> data_of(const char* name) {
    const int16_t i = fs_find(name);
    if (i < 0) return {};
    return stored_data(i);
  }

  static int files_named(const char* name) {
    int n = 0;
    for (int i = 0; i < fs_header.file_count; ++i)
      if (name_of(i) == name) ++n;
    return n;
  }

  static void set_program(const std::vector<uint8_t>& bytes) {
    std::memcpy(open_project.program, bytes.data(), bytes.size());
    open_project.program_length = uint8_t(bytes.size());
    open_project.instruction_count = uint8_t(program_count());
  }

  static std::vector<uint8_t> program_bytes() {
    return std::vector<uint8_t>(open_project.program,
                                open_project.program + open_project.program_length);
  }

  static void new_project(const char* name, const char* module) {
    project_reset();
    std::strcpy(open_project.project_name, name);
    std::strcpy(open_project.module_name, module);
    open_project.module_family = uint8_t(project_module_family(module));
    project_io_names();
  }

  static void add_variable(const char* name) {
    std::strcpy(open_project.variable_names[open_project.variable_count++], name);
  }
};

// A text field written whole: the text, then NULs up to its size.
inline void put_text(std::vector<uint8_t>& v, const char* text, size_t size) {
  std::vector<uint8_t> field(size, 0);
  std::memcpy(field.data(), text, std::min(size, std::strlen(text)));
  v.insert(v.end(), field.begin(), field.end());
}

inline void put_u16(std::vector<uint8_t>& v, uint16_t value) {
  v.push_back(uint8_t(value));
  v.push_back(uint8_t(value >> 8));
}
