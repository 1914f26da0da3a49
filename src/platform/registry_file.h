// Internal: the registry file's text, read into keys and values and written
// back. Kept apart from the file handling so the reader can be fuzzed alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct reg_value {
  std::string name;  // "" is the key's default value ("@" in the file)
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct reg_key_record {
  std::string path;  // "HKEY_LOCAL_MACHINE\Software\...", no leading or trailing backslash
  std::vector<reg_value> values;
};

struct reg_tree {
  std::vector<reg_key_record> keys;  // in file order
};

// Limits of what the file may hold; longer names or data make it unreadable.
constexpr size_t reg_name_max = 255;
constexpr size_t reg_data_max = 1u << 20;

// Reads the file's text (UTF-8, an optional byte-order mark). An empty text
// is an empty registry. false (and `error` names the line) when the text
// is not a registry file.
bool reg_parse(const char* text, size_t size, reg_tree& tree, std::string& error);
// The file's text for `tree`: the header, then each key and its values.
std::string reg_format(const reg_tree& tree);

// Case-insensitive comparison of key paths and value names (ASCII letters).
bool reg_same_name(const std::string& a, const std::string& b);

// The registry kept in the file (plat_reg_file_path), with the operations
// and results of platform/registry.h. The system's registry backend calls
// these for the file's registry.
#include "platform/registry.h"

int reg_file_create_key(plat_reg_root root, const char* sub_key, plat_reg_key& key);
int reg_file_open_key(plat_reg_root root, const char* sub_key, plat_reg_key& key);
void reg_file_close_key(plat_reg_key& key);
int reg_file_set_value(const plat_reg_key& key, const char* name, uint32_t type, const void* data,
                       uint32_t size);
int reg_file_set_text(const plat_reg_key& key, const char* name, const char* text);
int reg_file_set_dword(const plat_reg_key& key, const char* name, uint32_t value);
int reg_file_query_value(const plat_reg_key& key, const char* name, uint32_t* type, void* data,
                         uint32_t* size);
int reg_file_delete_value(const plat_reg_key& key, const char* name);
int reg_file_delete_key(const plat_reg_key& parent, const char* sub_key);

// The system's exclusive lock on the file `host_path` (made when missing),
// held between processes; -1 when none can be had. Unlock takes -1 too.
intptr_t reg_file_lock(const char* host_path);
void reg_file_unlock(intptr_t lock);
