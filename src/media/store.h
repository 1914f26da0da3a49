// Writing a finished controller file (header and data, built in memory) into
// the store in one go, so a file the store cannot take leaves nothing behind.
#pragma once
#include <cstdint>

// Runs the storage state machine to idle, asks for room for `length` bytes
// and, only when the store grants it, appends the whole file in pieces of at
// most 256 bytes. Returns fs_ok, or fs_create's refusal (fs_no_room,
// fs_directory_full, fs_busy) with the store untouched.
int media_store(const uint8_t* file, uint32_t length);

// The message every manager shows when the store refuses a new file.
extern const char media_store_full_message[];
