// Shipped resource files: each *.rsc in the data folder is a store file in
// plain form (header and data); start-up takes each one into the store and
// removes it from the folder once its content is stored.
#include "storage/resource_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/window.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

// Windows lists a folder of its own file system in the order of the names
// upper-cased; the first 100 entries are the same on every system only when
// the listing is put in that order here. Names equal but for case keep a
// fixed order among themselves.
bool listed_before(const plat_dir_entry& a, const plat_dir_entry& b) {
  const size_t n = a.name.size() < b.name.size() ? a.name.size() : b.name.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a.name[i]);
    unsigned char y = static_cast<unsigned char>(b.name[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

}  // namespace

std::vector<plat_dir_entry> find_files_all(const char* pattern) {
  if (!pattern) return {};
  std::vector<plat_dir_entry> entries = plat_list(pattern);
  std::sort(entries.begin(), entries.end(), listed_before);
  return entries;
}

uint16_t find_files(const char* pattern, char (*names)[find_files_slot]) {
  if (!pattern || !names) return 0;
  const std::vector<plat_dir_entry> entries = find_files_all(pattern);
  uint16_t count = 0;
  for (const plat_dir_entry& e : entries) {
    if (count >= find_files_max) break;
    const size_t n = e.name.size() < size_t(find_files_slot - 1) ? e.name.size() : size_t(find_files_slot - 1);
    std::memcpy(names[count], e.name.data(), n);
    names[count][n] = 0;
    ++count;
  }
  return count;
}

namespace {

void show(const char* text) { plat_message_box("Message", text); }

// A resource file is only deleted once its content is stored; one that does
// not fit stays in the folder, and the user is told which.
void report_no_room(const char* path) {
  char text[640];
  std::snprintf(text, sizeof text,
                "ERROR - File %s was not imported: the store has no room for it. It stays in the folder.",
                path);
  show(text);
}

// Bounded copy of `source` after `target` (whose buffer holds `size` bytes).
void append_text(char* target, size_t size, const char* source) {
  size_t t = std::strlen(target);
  while (*source && t + 1 < size) target[t++] = *source++;
  target[t] = 0;
}

}  // namespace

int resource_store(const char* store_name, const uint8_t* bytes, uint32_t size) {
  fs_run();
  const int16_t old = fs_find(store_name);
  uint32_t room = fs_header.free_blocks;
  if (old >= 0) room += (fs_length(old) + storage_block_size - 1) / storage_block_size;
  if (uint64_t(room) * storage_block_size < uint64_t(size)) return fs_no_room;
  if (old < 0 && fs_header.file_count >= fs_max_files) return fs_directory_full;
  if (old >= 0) {
    const int r = fs_delete(old);
    if (r != fs_ok) return r;
    fs_run();
  }
  fs_run();
  int r = fs_create(size);
  if (r != fs_ok) return r;
  fs_run();
  r = fs_append_all(bytes, size);
  if (r != fs_ok) return r;
  // Programs the last piece and writes the new header.
  fs_run();
  return fs_ok;
}

namespace {

// The store name: the file name cut at its first ".rsc", found in any case
// as the listing matches it ("Layout.RSC" is the file "Layout").
void cut_rsc_ending(char* name) {
  for (char* p = name; *p; ++p) {
    if (p[0] == '.' && (p[1] | 0x20) == 'r' && (p[2] | 0x20) == 's' && (p[3] | 0x20) == 'c') {
      *p = 0;
      return;
    }
  }
}

void show_named(const char* format, const char* path) {
  char text[640];
  std::snprintf(text, sizeof text, format, path);
  show(text);
}

// Reads exactly `size` bytes; false when the file holds fewer or more (it
// changed between the size query and the read).
bool read_exactly(std::FILE* f, std::vector<uint8_t>& bytes, size_t size) {
  bytes.resize(size);
  size_t done = 0;
  while (done < size) {
    const size_t got = std::fread(bytes.data() + done, 1, size - done, f);
    if (got == 0) return false;
    done += got;
  }
  return std::fgetc(f) == EOF && !std::ferror(f);
}

}  // namespace

void resource_import() {
  std::unique_ptr<char[][find_files_slot]> names(new char[find_files_max][find_files_slot]);
  char pattern[512] = "";
  append_text(pattern, sizeof pattern, storage_data_folder);
  append_text(pattern, sizeof pattern, "\\*.rsc");
  const uint16_t count = find_files(pattern, names.get());

  // A resource file is deleted only once the store holding it is on disk:
  // until then it is the only lasting copy of its content.
  std::vector<std::string> stored;
  for (uint16_t i = 0; i < count; ++i) {
    const char* name = names[i];
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    char path[512] = "";
    append_text(path, sizeof path, storage_data_folder);
    append_text(path, sizeof path, "\\");
    append_text(path, sizeof path, name);

    // Each entry that cannot be taken is named and skipped; the others are
    // still imported.
    const uint32_t attributes = plat_attributes(path);
    if (attributes != 0xFFFFFFFFu && (attributes & plat_attr_folder)) {
      show_named("ERROR - %s is a folder, not a resource file, and was not imported", path);
      continue;
    }
    std::FILE* f = plat_fopen(path, "rb");
    if (!f) {
      // Gone since the listing, or there and not to be read (another user's,
      // a pipe or a device, which are not even opened): it stays.
      if (plat_fopen_error() == ENOENT) {
        show_named("ERROR - File %s not found", path);
      } else {
        char text[800];
        std::snprintf(text, sizeof text, "ERROR - File %s cannot be read (%s) and was not imported; it stays in the folder.",
                      path, plat_error_text(plat_fopen_error()).c_str());
        show(text);
      }
      continue;
    }
    const int64_t size = plat_file_size(path);
    if (size < 0) {
      std::fclose(f);
      show_named("ERROR - File Size: %s", path);
      continue;
    }
    if (size == 0) {
      // An empty file holds no store file; creating one of no bytes would
      // leave the store waiting for data that never comes.
      std::fclose(f);
      show_named("ERROR - File %s is empty and was not imported", path);
      continue;
    }
    char store_name[find_files_slot];
    std::strncpy(store_name, name, sizeof store_name - 1);
    store_name[sizeof store_name - 1] = 0;
    cut_rsc_ending(store_name);

    // Room is checked before the file is read: one larger than the store
    // must not be loaded into memory either.
    fs_run();
    const int16_t old = fs_find(store_name);
    uint64_t room = fs_header.free_blocks;
    if (old >= 0) room += (fs_length(old) + storage_block_size - 1) / storage_block_size;
    if (room * storage_block_size < uint64_t(size) ||
        (old < 0 && fs_header.file_count >= fs_max_files)) {
      std::fclose(f);
      report_no_room(path);
      continue;
    }
    std::vector<uint8_t> bytes;
    const bool whole = read_exactly(f, bytes, size_t(size));
    std::fclose(f);
    if (!whole) {
      show_named("ERROR - File %s changed while it was read and was not imported; it stays in the folder.", path);
      continue;
    }
    const int r = resource_store(store_name, bytes.data(), uint32_t(size));
    if (r == fs_no_room || r == fs_directory_full) {
      report_no_room(path);
      continue;
    }
    if (r != fs_ok) {
      // The store did not take the file as it should: import nothing more
      // and delete nothing.
      show_named("ERROR - File %s could not be stored; the import stopped and the resource files stay in the folder.", path);
      return;
    }
    stored.push_back(path);
  }
  if (stored.empty()) return;
  if (storage_write_file() != storage_saved) {
    show("ERROR - The store could not be saved after importing the resource files. They stay in the "
         "folder and are imported again at the next start.");
    return;
  }
  for (const std::string& path : stored) plat_delete_file(path.c_str());
}
