// Shipped resource files (*.rsc in the data folder) are store files in plain
// form; each start takes them into the store and deletes them.
#pragma once
#include <cstdint>

void resource_import();

constexpr int find_files_max = 100;
constexpr int find_files_slot = 256;
// Lists the entries matching `pattern` (folder and wildcard) into `names`
// (find_files_max slots of find_files_slot bytes); returns the count.
uint16_t find_files(const char* pattern, char (*names)[find_files_slot]);
