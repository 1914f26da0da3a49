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
