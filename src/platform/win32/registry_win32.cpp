// The registry on Windows: the system's own, unless QUORVAN_ROOT names a
// sandbox, which keeps its registry in its file (each root a machine of its
// own, as on Linux). Handles name their key; each operation opens the key
// for itself, so a handle holds nothing and a key deleted meanwhile is
// reported as such.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_file.h"

namespace {

// Any non-empty QUORVAN_ROOT sends every operation below to the file registry; an empty value
// counts as unset.
bool sandboxed() {
  const char* root = std::getenv("QUORVAN_ROOT");
  return root && *root;
}

// Names are 8-bit texts; the registry's wide names take each byte as one
// code unit, as the REG_SZ values do.
std::wstring wide(const char* text) {
  std::wstring w;
  // A null name becomes the empty name; a byte above 127 becomes the code unit of the same value,
  // so 0xE9 turns into L'\xE9'.
  for (const char* p = text ? text : ""; *p; ++p) w += wchar_t(uint8_t(*p));
  return w;
}

// Splits at the first backslash, e.g. "HKEY_CURRENT_USER\Software\A" gives HKEY_CURRENT_USER and
// rest "Software\A". Any first part other than HKEY_CURRENT_USER (in any case) counts as
// HKEY_LOCAL_MACHINE. A path with no backslash leaves rest empty, which names the root itself.
HKEY root_key(const std::string& path, std::string& rest) {
  const size_t slash = path.find('\\');
  const std::string first = path.substr(0, slash);
  rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  return _stricmp(first.c_str(), "HKEY_CURRENT_USER") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Leading backslashes are dropped, so "\\Software\A" gives "HKEY_LOCAL_MACHINE\Software\A". A
// trailing or doubled backslash is refused. fill_handle copies path.size() + 1 bytes with no check
// of its own, so the length bound here is its precondition.
int full_path(plat_reg_root root, const char* sub_key, std::string& path) {
  path = root == plat_hkey_current_user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  std::string sub = sub_key ? sub_key : "";
  while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
  if (!sub.empty()) {
    if (sub.back() == '\\' || sub.find("\\\\") != std::string::npos) return plat_reg_invalid;
    path += "\\" + sub;
  }
  if (path.size() >= plat_reg_path_max) return plat_reg_invalid;
  return plat_reg_ok;
}

void fill_handle(plat_reg_key& key, const std::string& path) {
  std::memcpy(key.path, path.c_str(), path.size() + 1);
  key.open = true;
}

// Opens the handle's key for `access`; a key gone since the handle was
// made answers plat_reg_key_deleted.
int open_handle(const plat_reg_key& key, REGSAM access, HKEY& out) {
  // A handle reset by plat_reg_close_key or by a failed create or open has open false.
  if (!key.open) return plat_reg_invalid;
  std::string rest;
  const HKEY root = root_key(key.path, rest);
  const LONG r = ::RegOpenKeyExW(root, wide(rest.c_str()).c_str(), 0, access, &out);
  if (r == ERROR_FILE_NOT_FOUND) return plat_reg_key_deleted;
  // Other Win32 codes pass through unchanged; callers test the result as a boolean, so only 0
  // counts as success.
  return int(r);
}

}  // namespace

// Creates the file if it is missing. It then waits without a time limit until it holds an
// exclusive lock on the first byte. The handle comes back as the lock value, or -1 on failure.
intptr_t reg_file_lock(const char* host_path) {
  HANDLE f = ::CreateFileA(host_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED o{};
  if (!::LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) {
    ::CloseHandle(f);
    return -1;
  }
  return reinterpret_cast<intptr_t>(f);
}

void reg_file_unlock(intptr_t lock) {
  // A failed lock's -1 can be handed straight back here.
  if (lock == -1) return;
  HANDLE f = reinterpret_cast<HANDLE>(lock);
  OVERLAPPED o{};
  ::UnlockFileEx(f, 0, 1, 0, &o);
  ::CloseHandle(f);
}

int plat_reg_create_key(plat_reg_root root, const char* sub_key, plat_reg_key& key) {
  if (sandboxed()) return reg_file_create_key(root, sub_key, key);
  // The handle is reset before any check, so every failure below leaves it closed.
  key = plat_reg_key{};
  std::string path;
  if (const int r = full_path(root, sub_key, path)) return r;
  std::string rest;
  const HKEY base = root_key(path, rest);
  HKEY h = nullptr;
  const LONG r = ::RegCreateKeyExW(base, wide(rest.c_str()).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &h, nullptr);
  if (r != ERROR_SUCCESS) return int(r);
  ::RegCloseKey(h);
  fill_handle(key, path);
  return plat_reg_ok;
}

int plat_reg_open_key(plat_reg_root root, const char* sub_key, plat_reg_key& key) {
  if (sandboxed()) return reg_file_open_key(root, sub_key, key);
  key = plat_reg_key{};
  std::string path;
  if (const int r = full_path(root, sub_key, path)) return r;
  std::string rest;
  const HKEY base = root_key(path, rest);
  HKEY h = nullptr;
  // Asks only KEY_READ, so opening works on keys this account may read but not write.
  const LONG r = ::RegOpenKeyExW(base, wide(rest.c_str()).c_str(), 0, KEY_READ, &h);
  if (r != ERROR_SUCCESS) return int(r);
  ::RegCloseKey(h);
  fill_handle(key, path);
  return plat_reg_ok;
}

void plat_reg_close_key(plat_reg_key& key) { key = plat_reg_key{}; }

int plat_reg_set_value(const plat_reg_key& key, const char* name, uint32_t type, const void* data,
                       uint32_t size) {
  if (sandboxed()) return reg_file_set_value(key, name, type, data, size);
  // A zero size with null data is allowed and writes an empty value.
  if (size && !data) return plat_reg_invalid;
  HKEY h = nullptr;
  if (const int r = open_handle(key, KEY_SET_VALUE, h)) return r;
  const LONG r = ::RegSetValueExW(h, wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  ::RegCloseKey(h);
  return int(r);
}

int plat_reg_set_text(const plat_reg_key& key, const char* name, const char* text) {
  if (sandboxed()) return reg_file_set_text(key, name, text);
  const size_t n = text ? std::strlen(text) : 0;
  // The terminating NUL is part of the value: its two zero bytes stay.
  std::vector<uint8_t> units((n + 1) * 2, 0);
  // Each byte becomes the low byte of a UTF-16LE unit with a zero high byte. For "ab" the units
  // are 61 00 62 00 00 00, so the size is 6.
  for (size_t i = 0; i < n; ++i) units[2 * i] = uint8_t(text[i]);
  return plat_reg_set_value(key, name, plat_reg_sz, units.data(), uint32_t(units.size()));
}

int plat_reg_set_dword(const plat_reg_key& key, const char* name, uint32_t value) {
  if (sandboxed()) return reg_file_set_dword(key, name, value);
  // Written little-endian byte by byte, whatever the host's order.
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return plat_reg_set_value(key, name, plat_reg_dword, bytes, 4);
}

int plat_reg_query_value(const plat_reg_key& key, const char* name, uint32_t* type, void* data,
                         uint32_t* size) {
  if (sandboxed()) return reg_file_query_value(key, name, type, data, size);
  // Null data with a size pointer asks only for the type and length.
  if (data && !size) return plat_reg_invalid;
  HKEY h = nullptr;
  if (const int r = open_handle(key, KEY_QUERY_VALUE, h)) return r;
  DWORD t = 0;
  DWORD n = size ? *size : 0;
  const LONG r = ::RegQueryValueExW(h, wide(name).c_str(), nullptr, &t, static_cast<BYTE*>(data), &n);
  ::RegCloseKey(h);
  // On ERROR_MORE_DATA the needed length still comes back. A 4-byte buffer for a 10-byte value
  // returns that code with *size set to 10.
  if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) {
    if (type) *type = t;
    if (size) *size = n;
  }
  return int(r);
}

int plat_reg_delete_value(const plat_reg_key& key, const char* name) {
  if (sandboxed()) return reg_file_delete_value(key, name);
  HKEY h = nullptr;
  if (const int r = open_handle(key, KEY_SET_VALUE, h)) return r;
  const LONG r = ::RegDeleteValueW(h, wide(name).c_str());
  ::RegCloseKey(h);
  return int(r);
}

int plat_reg_delete_key(const plat_reg_key& parent, const char* sub_key) {
  if (sandboxed()) return reg_file_delete_key(parent, sub_key);
  // An empty name is refused, so this call cannot delete the parent key itself.
  if (!sub_key || !*sub_key) return plat_reg_invalid;
  HKEY h = nullptr;
  // The parent is opened with full access, and a parent deleted meanwhile reports
  // plat_reg_key_deleted.
  if (const int r = open_handle(parent, KEY_ALL_ACCESS, h)) return r;
  // A key that still has sub-keys stays, as RegDeleteKey has it.
  const LONG r = ::RegDeleteKeyW(h, wide(sub_key).c_str());
  ::RegCloseKey(h);
  return int(r);
}
