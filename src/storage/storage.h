// The 128 MiB storage image: 32768 blocks of 4096 bytes that behave like
// flash (erased to 0xFF, programmed by clearing bits), every byte kept
// scrambled by a fixed table indexed by its address, and its file on disk.
#pragma once
#include <cstdint>
#include <string>

#include "platform/system.h"

constexpr uint32_t storage_size = 0x8000000;
constexpr uint32_t storage_block_size = 4096;
constexpr uint32_t storage_block_count = storage_size / storage_block_size;
constexpr uint32_t storage_legacy_size = 32768000;

// Scrambled bytes, as stored (allocated on first use, lives for the run).
extern uint8_t* storage_image;
extern const uint8_t image_mask[256];
extern bool storage_loaded;
// A storage file (the current one, or the older one taken over when the
// current one is missing) is there but could not be read: the store in
// memory is not the user's, and nothing may be written over the file.
// `storage_problem` then says which file and why, for the user.
extern bool storage_unreadable;
extern char storage_problem[640];

extern const char* const storage_path;         // the current storage file
extern const char* const storage_legacy_path;  // the older, smaller one
extern const char* const storage_data_folder;  // "c:\ProgramData\Tessaly Workshop\Quorvan Assistant"
extern const char* const storage_lock_path;    // the lock file beside the store

// The single-instance lock of every program that writes the store: the
// assistant holds it while it runs, qstore while it changes the store. It
// follows the data folder (a lock held on a file beside the store, and on
// Windows the system-wide named mutex as well), so two programs that would
// share one store exclude each other whatever their environment. Released
// with plat_instance_unlock or when the process ends.
plat_lock_result storage_lock(std::string* problem = nullptr);

// Plain reads (no call is needed to read: these only unscramble).
inline uint8_t storage_read(uint32_t address) {
  return uint8_t(storage_image[address] - image_mask[address & 0xFF]);
}
void storage_read_bytes(uint32_t address, void* out, uint32_t count);

// Programming ANDs the plain value into the byte, as flash does.
void storage_program(uint32_t address, uint8_t value);
void storage_program_bytes(uint32_t address, const void* data, uint32_t count);
void storage_erase_block(uint32_t block);
void storage_erase_all();
// Programs block `dest` with the plain bytes of block `source`, 256 bytes at
// a time (the move of a delete); the observer sees the 16 pieces.
void storage_copy_block(uint32_t dest, uint32_t source);

void storage_init();    // load, then reset and mount the file system
void storage_load();    // fill the image from the storage file
void storage_format();  // erase blocks 0..3 and mount an empty store
// Writes the image to the storage file through a temporary file; on failure
// the old file stays intact and the user is told. A storage file marked
// read-only is left as it is, and so is a data folder that went away while
// the program ran (it is not made again): the user is told. storage_saved
// on success, else an errno value.
constexpr int storage_saved = 0;
int storage_save();
// The same write without telling the user: storage_saved, else an errno value.
int storage_write_file();
// Deletes the temporary files that a save killed half-way left beside the
// storage file ("... Storage 400.saving-XXXXXX"). Only the holder of the
// instance lock may call it: another copy's save could be running otherwise.
// Returns the number removed.
int storage_remove_stale_saves();

// Allocates the image (erased) if needed and forgets the loaded state.
void storage_reset();

// An observer of every erase and program, called just before the image
// changes (power-loss tests keep a journal of them to rebuild the image as it
// stood at any moment). Erase: `data` is null and `count` bytes from
// `address` become erased. Program: `count` plain bytes from `data` are ANDed
// in at `address`. nullptr (the default) for none.
enum : int { storage_op_erase = 0, storage_op_program = 1 };
using storage_observer_fn = void (*)(int op, uint32_t address, const uint8_t* data, uint32_t count);
extern storage_observer_fn storage_observer;
