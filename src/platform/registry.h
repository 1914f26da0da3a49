// A small registry: keys holding named, typed values, such as the uninstall
// entry that the installation finisher writes and the uninstaller removes.
// It lives in one text file in the format of the Registry Editor's exports
// ("Windows Registry Editor Version 5.00", keys in brackets, one value a
// line: "Name"="text", "Name"=dword:00000001, "Name"=hex(N):..), readable
// and editable by hand; every change rewrites the file atomically.
//
// Text values (REG_SZ) hold UTF-16LE code units. Their byte length is kept
// as written: "Name"="text" in the file stands for the text's code units
// and its terminating NUL (twice its characters plus two bytes), as the
// Registry Editor reads and writes it, and any other REG_SZ content (no
// terminator, an odd length, control characters) is written as hex(1):..
// so its bytes come back unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum plat_reg_root : uint8_t {
  plat_hkey_local_machine,
  plat_hkey_current_user,
};

enum : uint32_t {
  plat_reg_sz = 1,
  plat_reg_expand_sz = 2,
  plat_reg_binary = 3,
  plat_reg_dword = 4,
  plat_reg_multi_sz = 7,
};

// Results, numbered as the Windows registry numbers them.
enum : int {
  plat_reg_ok = 0,
  plat_reg_not_found = 2,        // no such key or value
  plat_reg_access_denied = 5,    // the file cannot be written; a key that has sub-keys
  plat_reg_bad_file = 13,        // the registry file cannot be read as one
  plat_reg_write_failed = 29,    // the file could not be replaced for another reason
  plat_reg_invalid = 87,         // a name or size this registry does not take
  plat_reg_more_data = 234,      // the caller's buffer is too small
  plat_reg_key_deleted = 1018,   // the key of an open handle is gone
};

constexpr size_t plat_reg_path_max = 512;

// An open key: which key it names. Handles hold no resources; closing one
// only marks it closed.
struct plat_reg_key {
  bool open = false;
  char path[plat_reg_path_max] = {};  // "HKEY_LOCAL_MACHINE\Software\..."
};

// Creates the key and any missing key above it, or opens it when it exists.
int plat_reg_create_key(plat_reg_root root, const char* sub_key, plat_reg_key& key);
int plat_reg_open_key(plat_reg_root root, const char* sub_key, plat_reg_key& key);
void plat_reg_close_key(plat_reg_key& key);

// Sets a value (creating or replacing it) from `size` bytes of `data`.
int plat_reg_set_value(const plat_reg_key& key, const char* name, uint32_t type, const void* data,
                       uint32_t size);
// REG_SZ from an 8-bit text (each byte one code unit) with its terminating
// NUL, 2 * (strlen(text) + 1) bytes: readers of the registry (Add/Remove
// Programs among them) take a text's end from its NUL, not from its size.
int plat_reg_set_text(const plat_reg_key& key, const char* name, const char* text);
int plat_reg_set_dword(const plat_reg_key& key, const char* name, uint32_t value);

// Reads a value. `type` and `data` may be null; `size` holds the buffer's
// size on entry and the value's size on return. A buffer too small gives
// plat_reg_more_data with the size needed.
int plat_reg_query_value(const plat_reg_key& key, const char* name, uint32_t* type, void* data,
                         uint32_t* size);
int plat_reg_delete_value(const plat_reg_key& key, const char* name);
// Deletes `sub_key` below `parent` with its values; a key that still has
// sub-keys stays (plat_reg_access_denied).
int plat_reg_delete_key(const plat_reg_key& parent, const char* sub_key);

// Host path of the registry file: "system.reg" in $XDG_DATA_HOME/quorvan/,
// or directly in QUORVAN_ROOT when that is set (each root is a machine of
// its own).
std::string plat_reg_file_path();
