// Shipped resource files (*.rsc in the data folder) are store files in plain
// form; each start takes them into the store and deletes them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/files.h"

void resource_import();

// Stores a whole store file (header and data, as a resource file holds it)
// under `store_name`, replacing a stored file of that name: the room is
// checked as if the old copy were gone already, and the old copy is only
// deleted when the new one fits. The bytes go in pieces of 256 with fs_step
// run to completion between them. Returns an fs_ result code (fs_no_room,
// fs_directory_full, or the first failing operation's code).
int resource_store(const char* store_name, const uint8_t* bytes, uint32_t size);

constexpr int find_files_max = 100;
constexpr int find_files_slot = 256;
// Lists the entries matching `pattern` (folder and wildcard) into `names`
// (find_files_max slots of find_files_slot bytes) in name order, upper and
// lower case alike, as Windows lists its folders; returns the count.
uint16_t find_files(const char* pattern, char (*names)[find_files_slot]);
// Every entry matching `pattern`, in the order find_files lists them, with
// the attributes the listing gives (the Select File page reaches every
// entry of a folder, not only the first find_files_max).
std::vector<plat_dir_entry> find_files_all(const char* pattern);
