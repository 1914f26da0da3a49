// The storage image and its file on disk.
#include "storage/storage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/system.h"
#include "platform/window.h"
#include "storage/fs.h"

// The scrambling table. Every storage file ever written holds its bytes
// scrambled by exactly these values: changing a single entry turns every
// existing store into garbage. Never edit it.
const uint8_t image_mask[256] = {
    0x07, 0xA9, 0x69, 0xC3, 0xD3, 0xC4, 0xA5, 0x2C, 0x46, 0x3F, 0x76, 0xA4, 0x60, 0xA1, 0x67, 0xA6,
    0x33, 0x4C, 0xA0, 0x8D, 0x95, 0xBE, 0x86, 0x72, 0x1A, 0x7E, 0x34, 0x22, 0x7D, 0x48, 0x42, 0xA7,
    0x96, 0x9A, 0x85, 0xB3, 0xE6, 0x70, 0x69, 0x63, 0x46, 0x52, 0xFA, 0x06, 0xCC, 0xD2, 0xFF, 0xA8,
    0xFB, 0xA5, 0xBD, 0xB6, 0xDA, 0xEC, 0x3D, 0xDD, 0xB8, 0xF3, 0x0A, 0x21, 0x4A, 0x60, 0x7B, 0xA3,
    0xF0, 0x02, 0x64, 0xFE, 0x9A, 0xA9, 0x3B, 0xEF, 0x19, 0xCF, 0x59, 0x92, 0x9B, 0x1D, 0x32, 0x67,
    0xC1, 0x8F, 0x2F, 0x99, 0xA9, 0x22, 0x3B, 0x09, 0xCF, 0x94, 0x71, 0x76, 0x8B, 0xBD, 0x1B, 0xB1,
    0x72, 0x6B, 0x40, 0x84, 0x30, 0x11, 0x68, 0x6F, 0x6D, 0x19, 0x73, 0x40, 0x4F, 0x4E, 0x07, 0xAA,
    0x38, 0x11, 0x71, 0x72, 0xEA, 0x65, 0x39, 0x9D, 0xEA, 0x1D, 0x9F, 0x4F, 0x80, 0x5D, 0x18, 0xAE,
    0xCD, 0x67, 0xA1, 0x99, 0x63, 0x27, 0xF4, 0x46, 0xA2, 0xDC, 0x2B, 0xC4, 0xD3, 0x85, 0x7D, 0xBD,
    0x38, 0xFF, 0xF7, 0x52, 0x37, 0xF5, 0xAE, 0xC9, 0x00, 0x81, 0x4C, 0xC5, 0x3B, 0x45, 0xE8, 0x9F,
    0x04, 0x89, 0xE5, 0xFD, 0xE6, 0xBA, 0x60, 0x22, 0x3C, 0xC4, 0x1B, 0xB9, 0x77, 0x10, 0x38, 0x62,
    0xD0, 0x8A, 0x32, 0x11, 0x52, 0x7F, 0xF6, 0x45, 0x62, 0xF8, 0x90, 0xE2, 0x0B, 0x94, 0xA0, 0x29,
    0x81, 0xC6, 0xAA, 0xAB, 0x32, 0x53, 0xD3, 0x8D, 0xCC, 0x17, 0xAB, 0x14, 0xA0, 0x8A, 0x14, 0x9D,
    0xC2, 0xC5, 0x10, 0x0D, 0x55, 0x66, 0xF4, 0xA6, 0x21, 0x09, 0x02, 0xA9, 0x80, 0x32, 0x6C, 0xAB,
    0x77, 0xAD, 0xB7, 0x2B, 0x81, 0x7D, 0x2F, 0xFF, 0xFC, 0x44, 0x87, 0xCE, 0xBD, 0xA0, 0x22, 0x9B,
    0x7A, 0xDF, 0x52, 0xAB, 0x22, 0x8A, 0x00, 0x05, 0x1B, 0x58, 0x3B, 0xF0, 0xCF, 0x35, 0x97, 0x48,
};

uint8_t* storage_image = nullptr;
bool storage_loaded = false;
bool storage_unreadable = false;
char storage_problem[640] = "";
storage_observer_fn storage_observer = nullptr;

const char* const storage_path =
    "c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\Quorvan Assistant Storage 400";
const char* const storage_legacy_path =
    "c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\Quorvan Assistant Storage";
const char* const storage_data_folder = "c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant";
const char* const storage_lock_path =
    "c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\" PLAT_NAME_LOCK_FILE;

plat_lock_result storage_lock(std::string* problem) {
  return plat_instance_lock(plat_name_instance_lock, storage_lock_path, problem);
}

namespace {

// One block in its erased, scrambled form: erasing copies it.
uint8_t erased_block[storage_block_size];
bool erased_block_ready = false;

void build_erased_block() {
  if (erased_block_ready) return;
  for (uint32_t i = 0; i < storage_block_size; ++i) erased_block[i] = uint8_t(image_mask[i & 0xFF] - 1);
  erased_block_ready = true;
}

// The image is allocated once and kept: tests boot the program many times in
// one process, and 128 MiB per boot would add up.
void ensure_image() {
  build_erased_block();
  if (!storage_image) {
    storage_image = static_cast<uint8_t*>(plat_alloc_large(storage_size));
    if (!storage_image) std::abort();
    storage_erase_all();
  }
}

}  // namespace

// The scrambling table repeats every 256 bytes: the loops below walk the
// image in runs that line up with one pass over the table, which the
// compiler turns into vector code.
void storage_read_bytes(uint32_t address, void* out, uint32_t count) {
  if (address >= storage_size) return;
  if (count > storage_size - address) count = storage_size - address;
  uint8_t* __restrict o = static_cast<uint8_t*>(out);
  const uint8_t* __restrict s = storage_image + address;
  for (uint32_t i = 0; i < count;) {
    const uint32_t off = (address + i) & 0xFF;
    const uint32_t run = 256 - off < count - i ? 256 - off : count - i;
    const uint8_t* __restrict m = image_mask + off;
    if (run == 256) {
      // A whole pass over the table: a fixed count the compiler vectorizes.
      for (uint32_t k = 0; k < 256; ++k) o[i + k] = uint8_t(s[i + k] - m[k]);
    } else {
      for (uint32_t k = 0; k < run; ++k) o[i + k] = uint8_t(s[i + k] - m[k]);
    }
    i += run;
  }
}

void storage_program(uint32_t address, uint8_t value) {
  if (address >= storage_size) return;
  if (storage_observer) storage_observer(storage_op_program, address, &value, 1);
  const uint8_t m = image_mask[address & 0xFF];
  storage_image[address] = uint8_t((uint8_t(storage_image[address] - m) & value) + m);
}

void storage_program_bytes(uint32_t address, const void* data, uint32_t count) {
  if (address >= storage_size) return;
  if (count > storage_size - address) count = storage_size - address;
  const uint8_t* __restrict d = static_cast<const uint8_t*>(data);
  if (storage_observer) storage_observer(storage_op_program, address, d, count);
  uint8_t* __restrict s = storage_image + address;
  for (uint32_t i = 0; i < count;) {
    const uint32_t off = (address + i) & 0xFF;
    const uint32_t run = 256 - off < count - i ? 256 - off : count - i;
    const uint8_t* __restrict m = image_mask + off;
    if (run == 256) {
      for (uint32_t k = 0; k < 256; ++k) s[i + k] = uint8_t((uint8_t(s[i + k] - m[k]) & d[i + k]) + m[k]);
    } else {
      for (uint32_t k = 0; k < run; ++k) s[i + k] = uint8_t((uint8_t(s[i + k] - m[k]) & d[i + k]) + m[k]);
    }
    i += run;
  }
}

void storage_erase_block(uint32_t block) {
  if (block >= storage_block_count) return;
  build_erased_block();
  if (storage_observer) storage_observer(storage_op_erase, block * storage_block_size, nullptr, storage_block_size);
  std::memcpy(storage_image + size_t(block) * storage_block_size, erased_block, storage_block_size);
}

void storage_copy_block(uint32_t dest, uint32_t source) {
  if (dest >= storage_block_count || source >= storage_block_count) return;
  uint8_t* d = storage_image + size_t(dest) * storage_block_size;
  const uint8_t* s = storage_image + size_t(source) * storage_block_size;
  uint8_t piece[256];
  // Blocks share their place in the scrambling table, so into an erased block
  // the stored bytes copy as they are (programming an erased byte gives the
  // value programmed); an observer still sees the 16 pieces, in plain form.
  if (std::memcmp(d, erased_block, storage_block_size) == 0) {
    for (uint32_t k = 0; k < storage_block_size; k += 256) {
      if (storage_observer) {
        storage_read_bytes(source * storage_block_size + k, piece, 256);
        storage_observer(storage_op_program, dest * storage_block_size + k, piece, 256);
      }
      std::memcpy(d + k, s + k, 256);
    }
    return;
  }
  for (uint32_t k = 0; k < storage_block_size; k += 256) {
    storage_read_bytes(source * storage_block_size + k, piece, 256);
    storage_program_bytes(dest * storage_block_size + k, piece, 256);
  }
}

void storage_erase_all() {
  build_erased_block();
  if (storage_observer) storage_observer(storage_op_erase, 0, nullptr, storage_size);
  for (uint32_t b = 0; b < storage_block_count; ++b)
    std::memcpy(storage_image + size_t(b) * storage_block_size, erased_block, storage_block_size);
}

namespace {
// The data folder was there when the store was loaded: a save must not make
// it again if it went away meanwhile (the program was uninstalled).
bool folder_seen = false;

bool data_folder_exists() {
  const uint32_t a = plat_attributes(storage_data_folder);
  return a != 0xFFFFFFFFu && (a & plat_attr_folder);
}
}  // namespace

void storage_reset() {
  const bool fresh = storage_image == nullptr;
  ensure_image();
  if (!fresh) storage_erase_all();
  storage_loaded = false;
  storage_unreadable = false;
  storage_problem[0] = 0;
  folder_seen = false;
}

namespace {

// Reads up to `size` bytes of an open file into the image from address 0.
// 0, or the errno value of a read that failed (the file is then not the
// store it should be).
int read_into_image(std::FILE* f, size_t size) {
  size_t done = 0;
  while (done < size) {
    errno = 0;
    const size_t got = std::fread(storage_image + done, 1, size - done, f);
    if (got < size - done && std::ferror(f)) return errno ? errno : EIO;
    if (got == 0) break;
    done += got;
  }
  return 0;
}

// A storage file that is there but cannot be read: the run must not go on
// with an empty store in its place, nor write over it at its end.
void mark_unreadable(const char* win_path, int error) {
  storage_unreadable = true;
  storage_loaded = false;
  storage_erase_all();
  std::snprintf(storage_problem, sizeof storage_problem,
                "ERROR - The storage file %s cannot be read (%s). The program ends and leaves it as it is.",
                plat_host_path(win_path).c_str(), plat_error_text(error).c_str());
}

// An older, smaller store (the first 8000 blocks): take it over and give its
// header the free blocks of the larger image. 0, or the errno value of a
// failed read.
int migrate_legacy(std::FILE* f) {
  storage_erase_all();
  if (const int error = read_into_image(f, storage_legacy_size)) return error;
  fs_reset();
  fs_mount();
  fs_run();  // finishes a move left pending in the older store
  if (fs_has_header()) {
    uint32_t free_blocks = uint32_t(fs_header.free_blocks) + 24573;
    if (free_blocks > storage_block_count - 4) free_blocks = storage_block_count - 4;
    fs_header.free_blocks = uint16_t(free_blocks);
    fs_write_header();
  }
  return 0;
}

}  // namespace

void storage_load() {
  ensure_image();
  storage_loaded = false;
  storage_unreadable = false;
  storage_problem[0] = 0;
  folder_seen = data_folder_exists();
  // Only a file that is not there counts as missing: one that is there and
  // cannot be read (another user's, a folder, a pipe, a failing disk) is
  // the user's store all the same.
  if (std::FILE* f = plat_fopen(storage_path, "rb")) {
    // A short file leaves the rest of the image as it was: every block is
    // erased before the file system programs it.
    const int error = read_into_image(f, storage_size);
    std::fclose(f);
    if (error) return mark_unreadable(storage_path, error);
    storage_loaded = true;
    return;
  }
  if (plat_fopen_error() != ENOENT) return mark_unreadable(storage_path, plat_fopen_error());
  std::FILE* f = plat_fopen(storage_legacy_path, "rb");
  if (!f) {
    if (plat_fopen_error() != ENOENT) return mark_unreadable(storage_legacy_path, plat_fopen_error());
    storage_erase_all();
    return;
  }
  const int error = migrate_legacy(f);
  std::fclose(f);
  if (error) return mark_unreadable(storage_legacy_path, error);
  storage_loaded = true;
}

void storage_init() {
  storage_load();
  fs_reset();
  fs_mount();
}

void storage_format() {
  ensure_image();
  for (uint32_t b = 0; b < 4; ++b) storage_erase_block(b);
  fs_reset();
  fs_mount();
}

int storage_write_file() {
  // What is in memory is not the unreadable file's content.
  if (storage_unreadable) return EACCES;
  ensure_image();
  // The atomic write creates the data folder when it is missing.
  return plat_write_file_atomic(storage_path, storage_image, storage_size);
}

int storage_remove_stale_saves() {
  // The atomic write names its temporary file after the storage file, with
  // ".saving-" and a few characters of its own (of either system's form).
  const std::string pattern = std::string(storage_path) + ".saving-*";
  const char* const store_name = std::strrchr(storage_path, '\\') + 1;
  int removed = 0;
  for (const plat_dir_entry& e : plat_list(pattern.c_str())) {
    if (e.attributes & plat_attr_folder) continue;
    if (!plat_is_save_leftover(e.name.c_str(), store_name)) continue;
    const std::string path = std::string(storage_data_folder) + "\\" + e.name;
    if (plat_delete_file(path.c_str())) ++removed;
  }
  return removed;
}

int storage_save() {
  if (folder_seen && !data_folder_exists()) {
    const std::string text = "ERROR - The store could not be saved: its folder " +
                             plat_host_path(storage_data_folder) +
                             " was removed while the program ran (was it uninstalled?). Nothing was written; "
                             "the changes of this run are lost.";
    plat_message_box("Message", text.c_str());
    return ENOENT;
  }
  if (plat_file_read_only(storage_path)) {
    const std::string text = "ERROR - The store could not be saved: the storage file " +
                             plat_host_path(storage_path) +
                             " is read-only. It is left as it is; the changes of this run are lost.";
    plat_message_box("Message", text.c_str());
    return EACCES;
  }
  const int err = storage_write_file();
  if (err != storage_saved) {
    plat_message_box("Message",
                     "ERROR - The store could not be saved. The storage file from the previous "
                     "run is unchanged; the changes of this run are lost.");
    return err;
  }
  return storage_saved;
}
