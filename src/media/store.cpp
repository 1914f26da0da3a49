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
  for (uint32_t done = 0; done < length;) {
    const uint32_t piece = length - done < 256 ? length - done : 256;
    const int r = fs_append(file + done, piece);
    if (r != fs_ok) return r;
    fs_run();
    done += piece;
  }
  fs_run();
  return fs_ok;
}
