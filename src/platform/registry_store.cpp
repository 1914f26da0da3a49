// The registry file: each operation reads the file, changes it and writes
// it back atomically, under the system's file lock (reg_file_lock) so two
// programs never interleave their changes. A file that cannot be read as a
// registry is never written over: every change is refused until it is
// mended.
#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/registry_file.h"

namespace {

constexpr size_t file_max = 64u << 20;

const char* root_name(plat_reg_root root) {
  return root == plat_hkey_current_user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// "HKEY_LOCAL_MACHINE\" + sub_key, checked: no empty component, bounded.
int full_path(plat_reg_root root, const char* sub_key, std::string& path) {
  path = root_name(root);
  std::string sub = sub_key ? sub_key : "";
  while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
  if (!sub.empty()) {
    if (sub.back() == '\\' || sub.find("\\\\") != std::string::npos) return plat_reg_invalid;
    for (char c : sub)
      if (uint8_t(c) < 0x20) return plat_reg_invalid;
    path += "\\" + sub;
  }
  if (path.size() >= plat_reg_path_max) return plat_reg_invalid;
  return plat_reg_ok;
}

bool is_root(const std::string& path) { return path.find('\\') == std::string::npos; }

int error_of(int e) {
  return (e == EACCES || e == EPERM || e == EROFS) ? plat_reg_access_denied : plat_reg_write_failed;
}

// Holds the registry's lock for one operation.
class locked {
 public:
  locked() {
    const std::string file = plat_reg_file_path();
    const size_t slash = file.find_last_of("/\\");
    // The file's path is already the host's own: making its folder through
    // the program's drive mapping would map a Windows host path a second
    // time, below the sandbox root.
    if (slash != std::string::npos && slash > 0) {
      std::error_code ignored;
      std::filesystem::create_directories(file.substr(0, slash), ignored);
    }
    // Without a lock file (a read-only place) reading still works; writing
    // fails on its own.
    lock_ = reg_file_lock((file + ".lock").c_str());
  }
  ~locked() { reg_file_unlock(lock_); }
  locked(const locked&) = delete;
  locked& operator=(const locked&) = delete;

 private:
  intptr_t lock_ = -1;
};

int load(reg_tree& tree) {
  tree.keys.clear();
  std::FILE* f = std::fopen(plat_reg_file_path().c_str(), "rb");
  if (!f) return errno == ENOENT ? plat_reg_ok : plat_reg_bad_file;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    if (text.size() > file_max) break;
  }
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error || text.size() > file_max) return plat_reg_bad_file;
  std::string error;
  if (!reg_parse(text.data(), text.size(), tree, error)) {
    std::fprintf(stderr, "registry %s: %s\n", plat_reg_file_path().c_str(), error.c_str());
    return plat_reg_bad_file;
  }
  return plat_reg_ok;
}

int save(const reg_tree& tree) {
  const std::string text = reg_format(tree);
  const int e = plat_write_file_atomic(plat_reg_file_path().c_str(), text.data(), text.size());
  return e ? error_of(e) : plat_reg_ok;
}

reg_key_record* find_key(reg_tree& tree, const std::string& path) {
  for (reg_key_record& k : tree.keys)
    if (reg_same_name(k.path, path)) return &k;
  return nullptr;
}

bool has_sub_keys(const reg_tree& tree, const std::string& path) {
  const std::string prefix = path + "\\";
  for (const reg_key_record& k : tree.keys)
    if (k.path.size() > prefix.size() && reg_same_name(k.path.substr(0, prefix.size()), prefix)) return true;
  return false;
}

// A key exists when it has its own section, or a key below it does (a file
// written by hand may leave out the sections of the keys above).
bool key_exists(const reg_tree& tree, const std::string& path) {
  if (is_root(path)) return true;
  for (const reg_key_record& k : tree.keys)
    if (reg_same_name(k.path, path)) return true;
  return has_sub_keys(tree, path);
}

void fill_handle(plat_reg_key& key, const std::string& path) {
  std::memcpy(key.path, path.c_str(), path.size() + 1);
  key.open = true;
}

// Loads the tree and finds the open key's own section (made when the key
// only exists through its sub-keys).
int load_key(const plat_reg_key& key, reg_tree& tree, reg_key_record*& record, bool make) {
  if (!key.open) return plat_reg_invalid;
  if (const int r = load(tree)) return r;
  const std::string path = key.path;
  if (!key_exists(tree, path)) return plat_reg_key_deleted;
  record = find_key(tree, path);
  if (!record && make) {
    tree.keys.push_back(reg_key_record{path, {}});
    record = &tree.keys.back();
  }
  return plat_reg_ok;
}

bool valid_value_name(const char* name) { return !name || std::strlen(name) <= reg_name_max; }

}  // namespace

std::string plat_reg_file_path() {
  if (const char* root = std::getenv("QUORVAN_ROOT"); root && *root) return std::string(root) + "/system.reg";
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data) {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  return base + "/quorvan/system.reg";
}

int reg_file_create_key(plat_reg_root root, const char* sub_key, plat_reg_key& key) {
  key = plat_reg_key{};
  std::string path;
  if (const int r = full_path(root, sub_key, path)) return r;
  locked lock;
  reg_tree tree;
  if (const int r = load(tree)) return r;
  if (!find_key(tree, path) && !is_root(path)) {
    // Every key on the way gets its own section, as an export lists them.
    size_t pos = path.find('\\');
    while (pos != std::string::npos) {
      const size_t next = path.find('\\', pos + 1);
      const std::string part = path.substr(0, next == std::string::npos ? path.size() : next);
      if (!find_key(tree, part)) tree.keys.push_back(reg_key_record{part, {}});
      pos = next;
    }
    if (const int r = save(tree)) return r;
  }
  fill_handle(key, path);
  return plat_reg_ok;
}

int reg_file_open_key(plat_reg_root root, const char* sub_key, plat_reg_key& key) {
  key = plat_reg_key{};
  std::string path;
  if (const int r = full_path(root, sub_key, path)) return r;
  locked lock;
  reg_tree tree;
  if (const int r = load(tree)) return r;
  if (!key_exists(tree, path)) return plat_reg_not_found;
  // The handle keeps the spelling the file has.
  if (const reg_key_record* k = find_key(tree, path)) path = k->path;
  fill_handle(key, path);
  return plat_reg_ok;
}

void reg_file_close_key(plat_reg_key& key) { key = plat_reg_key{}; }

int reg_file_set_value(const plat_reg_key& key, const char* name, uint32_t type, const void* data,
                       uint32_t size) {
  if (!valid_value_name(name) || size > reg_data_max || (size && !data)) return plat_reg_invalid;
  locked lock;
  reg_tree tree;
  reg_key_record* record = nullptr;
  if (const int r = load_key(key, tree, record, true)) return r;
  reg_value v;
  v.name = name ? name : "";
  v.type = type;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  v.data.assign(bytes, bytes + size);
  bool replaced = false;
  for (reg_value& old : record->values)
    if (reg_same_name(old.name, v.name)) {
      v.name = old.name;  // the name keeps its first spelling
      old = std::move(v);
      replaced = true;
      break;
    }
  if (!replaced) record->values.push_back(std::move(v));
  return save(tree);
}

int reg_file_set_text(const plat_reg_key& key, const char* name, const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  if (n + 1 > reg_data_max / 2) return plat_reg_invalid;
  // The terminating NUL is part of the value: its two zero bytes stay.
  std::vector<uint8_t> units((n + 1) * 2, 0);
  for (size_t i = 0; i < n; ++i) units[2 * i] = uint8_t(text[i]);
  return reg_file_set_value(key, name, plat_reg_sz, units.data(), uint32_t(units.size()));
}

int reg_file_set_dword(const plat_reg_key& key, const char* name, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return reg_file_set_value(key, name, plat_reg_dword, bytes, 4);
}

int reg_file_query_value(const plat_reg_key& key, const char* name, uint32_t* type, void* data,
                         uint32_t* size) {
  if (!valid_value_name(name) || (data && !size)) return plat_reg_invalid;
  locked lock;
  reg_tree tree;
  reg_key_record* record = nullptr;
  if (const int r = load_key(key, tree, record, false)) return r;
  if (!record) return plat_reg_not_found;
  const std::string wanted = name ? name : "";
  for (const reg_value& v : record->values) {
    if (!reg_same_name(v.name, wanted)) continue;
    if (type) *type = v.type;
    const uint32_t have = size ? *size : 0;
    if (size) *size = uint32_t(v.data.size());
    if (!data) return plat_reg_ok;
    if (have < v.data.size()) return plat_reg_more_data;
    if (!v.data.empty()) std::memcpy(data, v.data.data(), v.data.size());
    return plat_reg_ok;
  }
  return plat_reg_not_found;
}

int reg_file_delete_value(const plat_reg_key& key, const char* name) {
  if (!valid_value_name(name)) return plat_reg_invalid;
  locked lock;
  reg_tree tree;
  reg_key_record* record = nullptr;
  if (const int r = load_key(key, tree, record, false)) return r;
  if (!record) return plat_reg_not_found;
  const std::string wanted = name ? name : "";
  for (size_t i = 0; i < record->values.size(); ++i)
    if (reg_same_name(record->values[i].name, wanted)) {
      record->values.erase(record->values.begin() + long(i));
      return save(tree);
    }
  return plat_reg_not_found;
}

int reg_file_delete_key(const plat_reg_key& parent, const char* sub_key) {
  if (!parent.open || !sub_key || !*sub_key) return plat_reg_invalid;
  std::string sub = sub_key;
  if (sub.front() == '\\' || sub.back() == '\\' || sub.find("\\\\") != std::string::npos) return plat_reg_invalid;
  const std::string path = std::string(parent.path) + "\\" + sub;
  if (path.size() >= plat_reg_path_max) return plat_reg_invalid;
  locked lock;
  reg_tree tree;
  if (const int r = load(tree)) return r;
  if (!key_exists(tree, parent.path)) return plat_reg_key_deleted;
  if (!key_exists(tree, path)) return plat_reg_not_found;
  if (has_sub_keys(tree, path)) return plat_reg_access_denied;
  for (size_t i = 0; i < tree.keys.size(); ++i)
    if (reg_same_name(tree.keys[i].path, path)) {
      tree.keys.erase(tree.keys.begin() + long(i));
      break;
    }
  return save(tree);
}
