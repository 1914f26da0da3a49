// Shipped resource files: each *.rsc in the data folder is a store file in
// plain form (header and data); start-up takes each one into the store and
// removes it from the folder once its content is stored.
#include "storage/resource_import.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/window.h"
#include "storage/fs.h"
#include "storage/storage.h"

uint16_t find_files(const char* pattern, char (*names)[find_files_slot]) {
  if (!pattern || !names) return 0;
  const std::vector<plat_dir_entry> entries = plat_list(pattern);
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

void resource_import() {
  std::unique_ptr<char[][find_files_slot]> names(new char[find_files_max][find_files_slot]);
  char pattern[512] = "";
  append_text(pattern, sizeof pattern, storage_data_folder);
  append_text(pattern, sizeof pattern, "\\*.rsc");
  const uint16_t count = find_files(pattern, names.get());

  for (uint16_t i = 0; i < count; ++i) {
    const char* name = names[i];
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    char path[512] = "";
    append_text(path, sizeof path, storage_data_folder);
    append_text(path, sizeof path, "\\");
    append_text(path, sizeof path, name);

    std::FILE* f = plat_fopen(path, "rb");
    if (!f) {
      char text[640];
      std::snprintf(text, sizeof text, "ERROR - File %s not found", path);
      show(text);
      return;
    }
    const int64_t size = plat_file_size(path);
    if (size < 0 || size > int64_t(storage_size)) {
      std::fclose(f);
      show("ERROR - File Size");
      return;
    }
    if (size == 0) {
      // An empty file holds no store file; creating one of no bytes would
      // leave the store waiting for data that never comes.
      std::fclose(f);
      char text[640];
      std::snprintf(text, sizeof text, "ERROR - File %s is empty and was not imported", path);
      show(text);
      continue;
    }
    fs_run();

    // The name in the store is the file name up to its first ".rsc".
    char store_name[find_files_slot];
    std::strncpy(store_name, name, sizeof store_name - 1);
    store_name[sizeof store_name - 1] = 0;
    if (char* dot = std::strstr(store_name, ".rsc")) *dot = 0;

    // Only replace the stored copy when the new one fits: the room check is
    // made as if the old copy were already gone.
    const int16_t old = fs_find(store_name);
    uint32_t room = fs_header.free_blocks;
    if (old >= 0) room += (fs_length(old) + storage_block_size - 1) / storage_block_size;
    if (uint64_t(room) * storage_block_size < uint64_t(size) || fs_header.file_count >= fs_max_files + (old >= 0 ? 1 : 0)) {
      std::fclose(f);
      report_no_room(path);
      continue;
    }
    if (old >= 0) {
      fs_delete(old);
      fs_run();
    }
    fs_run();
    const int created = fs_create(uint32_t(size));
    if (created != fs_ok) {
      std::fclose(f);
      report_no_room(path);
      continue;
    }
    fs_run();
    uint8_t piece[256];
    uint32_t left = uint32_t(size);
    bool complete = true;
    while (left > 0) {
      const uint32_t want = left < 256 ? left : 256;
      size_t got = std::fread(piece, 1, want, f);
      if (got < want) {
        // The file shrank under us: pad so the store's file is whole, and
        // keep the resource file for the next start.
        std::memset(piece + got, 0xFF, want - got);
        complete = false;
      }
      fs_run();
      fs_append(piece, want);
      left -= want;
    }
    std::fclose(f);
    fs_run();
    if (complete) plat_delete_file(path);
  }
}
