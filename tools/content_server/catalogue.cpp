#include "catalogue.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr const char* pictures_folder = "Pictures";
constexpr const char* sounds_folder = "Sounds";
constexpr const char* light_effects_folder = "Light Effects";
constexpr const char* projects_folder = "Projects";
constexpr const char* products_folder = "Product Programs";

bool hidden(const fs::path& p) {
  const std::string n = p.filename().string();
  return n.empty() || n[0] == '.';
}

// The entries of a folder that are folders (or regular files), sorted by
// name so lists come out the same on every machine.
std::vector<fs::path> entries(const fs::path& folder, bool folders) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (hidden(e.path())) continue;
    if (folders ? e.is_directory(ec) : e.is_regular_file(ec)) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string relative_name(const fs::path& p, const fs::path& root) { return fs::relative(p, root).generic_string(); }
}  // namespace

std::string store_file_name(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 3 || bytes[0] != 0x02) return {};
  std::string name;
  for (size_t i = 1; i < bytes.size() && i <= size_t(catalogue_name_max) + 1; ++i) {
    if (bytes[i] == 0) return name;
    name += char(bytes[i]);
  }
  return {};
}

std::vector<uint8_t> store_file(const std::string& name, const char* description, const char* category,
                                const char* version, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  out.push_back(0x02);
  for (const char* t : {name.c_str(), description, category, version}) {
    for (const char* c = t; *c; ++c) out.push_back(uint8_t(*c));
    out.push_back(0);
  }
  out.push_back(0);  // the spare field, always empty
  out.push_back(0x03);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::string revision_stamp(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 16777619u;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%06X", unsigned(h & 0xFFFFFF));
  return text;
}

std::string update_list_name(const std::string& product) {
  const size_t at = product.find("Rev");
  if (at == std::string::npos || at < 1 || at > 28) return {};
  std::string name = "TW " + product.substr(0, at) + "Update List";
  if (name.size() > size_t(catalogue_name_max)) name.resize(catalogue_name_max);
  return name;
}

const catalogue::cached* catalogue::read(const fs::path& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return nullptr;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  if (ec) return nullptr;
  const std::string key = path.string();
  auto it = cache_.find(key);
  if (it != cache_.end() && it->second.size == size && it->second.time == time) return &it->second;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  cached c;
  c.size = size;
  c.time = time;
  c.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  c.name = store_file_name(c.bytes);
  return &(cache_[key] = std::move(c));
}

void catalogue::add(catalogue_file file) {
  auto it = files_.find(file.name);
  if (it != files_.end()) {
    // The same bytes in two places (a file shared by two update blocks) are
    // one file; different bytes under one name are a mistake in the folder.
    if (it->second.bytes != file.bytes)
      warnings_.push_back("\"" + file.name + "\" in " + file.origin + " is served from " + it->second.origin);
    return;
  }
  file.stamp = revision_stamp(file.bytes);
  const std::string name = file.name;
  files_.emplace(name, std::move(file));
}

void catalogue::add_built(const std::string& name, const char* category, const std::vector<std::string>& texts) {
  if (files_.count(name)) return;  // a file of that name in the folder wins
  std::vector<uint8_t> data;
  for (const std::string& t : texts) {
    data.insert(data.end(), t.begin(), t.end());
    data.push_back(0);
  }
  add({name, "(built)", store_file(name, "", category, "1.00", data), {}});
}

bool catalogue::scan() {
  files_.clear();
  warnings_.clear();
  std::error_code ec;

  // Every store file below the root is served under its header's name.
  std::vector<fs::path> all;
  for (fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (hidden(it->path())) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) all.push_back(it->path());
  }
  std::sort(all.begin(), all.end());
  // Files that are gone leave the cache.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = std::binary_search(all.begin(), all.end(), fs::path(it->first)) ? std::next(it) : cache_.erase(it);
  std::map<std::string, std::string> name_of;  // path -> served name
  for (const fs::path& p : all) {
    const cached* c = read(p);
    if (!c) {
      warnings_.push_back(relative_name(p, root_) + ": cannot be read");
      continue;
    }
    if (c->name.empty()) {
      warnings_.push_back(relative_name(p, root_) + ": not a store file (no header with a name of 1 to 31 characters)");
      continue;
    }
    name_of[p.string()] = c->name;
    add({c->name, relative_name(p, root_), c->bytes, {}});
  }
  auto names_in = [&](const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::path& p : entries(folder, false)) {
      auto it = name_of.find(p.string());
      if (it != name_of.end()) names.push_back(it->second);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // The names of the lists the server builds itself: no category's list
  // may take one of them.
  std::map<std::string, std::string> list_owner;  // list name -> what it lists
  for (const char* list : {"TW Pictures Categories List", "TW Sounds Categories List", "TW Light Effects List",
                           "TW Projects List", "TW Product Programs List"})
    list_owner[list] = "the server's own list";
  for (const fs::path& p : entries(root_ / products_folder, true)) {
    const std::string list = update_list_name(p.filename().string());
    if (!list.empty() && p.filename().string().size() <= size_t(catalogue_name_max))
      list_owner.emplace(list, "the update list of " + relative_name(p, root_));
  }
  // A folder per category: its list, and the list of the categories.
  auto categories = [&](const char* folder, const char* list_name) {
    std::vector<std::string> names;
    for (const fs::path& c : entries(root_ / folder, true)) {
      const std::string category = c.filename().string();
      // A name travels with at most 31 characters: the list of a category
      // of 29 to 31 is asked for, and served, under "TW " and its first 28.
      std::string list = "TW " + category;
      if (category.size() > size_t(catalogue_name_max)) {
        warnings_.push_back(std::string(folder) + "/" + category + ": a category name has at most 31 characters");
        continue;
      }
      if (list.size() > size_t(catalogue_name_max)) list.resize(catalogue_name_max);
      // A list of that name already stands for something else: serving
      // this folder's under it would replace that list or mix the two.
      const auto taken = list_owner.find(list);
      if (taken != list_owner.end()) {
        warnings_.push_back(std::string(folder) + "/" + category + ": its list would be \"" + list +
                            "\", which is already " + taken->second + "; the folder is left out");
        continue;
      }
      list_owner[list] = "the list of " + std::string(folder) + "/" + category;
      names.push_back(category);
      add_built(list, "List", names_in(c));
    }
    add_built(list_name, "List", names);
  };
  categories(pictures_folder, "TW Pictures Categories List");
  categories(sounds_folder, "TW Sounds Categories List");
  add_built("TW Light Effects List", "List", names_in(root_ / light_effects_folder));
  add_built("TW Projects List", "List", names_in(root_ / projects_folder));

  // A folder per product program, named as the list shows it ("QC-200 Rev
  // 2.10"); in it a folder per revision block, named by the controller
  // revision it applies to, holding the files of that block.
  std::vector<std::string> products;
  for (const fs::path& p : entries(root_ / products_folder, true)) {
    const std::string product = p.filename().string();
    const std::string list = update_list_name(product);
    if (product.size() > size_t(catalogue_name_max) || list.empty()) {
      warnings_.push_back(std::string(products_folder) + "/" + product +
                          ": a product program is named \"<model> Rev<revision>\", at most 31 characters");
      continue;
    }
    products.push_back(product);
    size_t block_count = 0;
    std::vector<std::string> blocks;
    for (const fs::path& b : entries(p, true)) {
      const std::string revision = b.filename().string();
      if (revision.size() > size_t(catalogue_revision_max)) {
        warnings_.push_back(relative_name(b, root_) + ": a revision has at most 5 characters");
        continue;
      }
      std::vector<std::string> names = names_in(b);
      if (names.size() > size_t(catalogue_block_names)) {
        warnings_.push_back(relative_name(b, root_) + ": only the first 32 files of a block are listed");
        names.resize(catalogue_block_names);
      }
      blocks.push_back(revision);
      for (const std::string& n : names) blocks.push_back(n);
      if (names.size() < size_t(catalogue_block_names)) blocks.push_back(catalogue_end_of_names);
      ++block_count;
    }
    std::vector<std::string> update;
    update.push_back(std::to_string(block_count));
    update.insert(update.end(), blocks.begin(), blocks.end());
    add_built(list, "Update List", update);
  }
  add_built("TW Product Programs List", "List", products);

  if (!files_.count(catalogue_connection_test)) {
    const std::string text = "Tessaly Workshop content server";
    add({catalogue_connection_test, "(built)",
         store_file(catalogue_connection_test, "", "Test", "1.00",
                    std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1)),
         {}});
  }

  std::string signature;
  for (const auto& [name, f] : files_) signature += name + '\n' + f.stamp + '\n' + f.origin + '\n';
  for (const std::string& w : warnings_) signature += w + '\n';
  const bool changed = signature != signature_;
  signature_ = signature;
  return changed;
}

const catalogue_file* catalogue::find(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}
