#include "media/store.h"

#include "storage/fs.h"

const char media_store_full_message[] = "Error - Storage full! Delete some files and try again.";

int media_store(const uint8_t* file, uint32_t length) {
  fs_run();
  const int created = fs_create(length);
  if (created != fs_ok) return created;
  fs_run();
  // Once the store has made room it waits for exactly `length` bytes; the
  // whole file is in memory, so every piece follows.
  const int r = fs_append_all(file, length);
  if (r != fs_ok) return r;
  fs_run();
  return fs_ok;
}
