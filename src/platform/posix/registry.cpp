// The registry on POSIX is the registry file; its lock is flock on a file
// beside it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/registry.h"
#include "platform/registry_file.h"

// Opens the lock file beside the registry file, creating it if needed, and blocks in an exclusive
// flock, retrying whenever a signal interrupts the wait. The descriptor itself is the lock handle,
// and it is negative when open fails.
intptr_t reg_file_lock(const char* host_path) {
  const int fd = ::open(host_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0)
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  return fd;
}

// Closing the descriptor also releases its flock. A negative handle from a failed open is skipped.
void reg_file_unlock(intptr_t lock) {
  if (lock >= 0) ::close(int(lock));
}

// Each plat_reg_ call passes its arguments straight to the matching reg_file_ call. The registry
// on POSIX therefore behaves exactly as the registry file does.
int plat_reg_create_key(plat_reg_root root, const char* sub_key, plat_reg_key& key) {
  return reg_file_create_key(root, sub_key, key);
}
int plat_reg_open_key(plat_reg_root root, const char* sub_key, plat_reg_key& key) {
  return reg_file_open_key(root, sub_key, key);
}
void plat_reg_close_key(plat_reg_key& key) { reg_file_close_key(key); }
int plat_reg_set_value(const plat_reg_key& key, const char* name, uint32_t type, const void* data, uint32_t size) {
  return reg_file_set_value(key, name, type, data, size);
}
int plat_reg_set_text(const plat_reg_key& key, const char* name, const char* text) {
  return reg_file_set_text(key, name, text);
}
int plat_reg_set_dword(const plat_reg_key& key, const char* name, uint32_t value) {
  return reg_file_set_dword(key, name, value);
}
int plat_reg_query_value(const plat_reg_key& key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  return reg_file_query_value(key, name, type, data, size);
}
int plat_reg_delete_value(const plat_reg_key& key, const char* name) { return reg_file_delete_value(key, name); }
int plat_reg_delete_key(const plat_reg_key& parent, const char* sub_key) {
  return reg_file_delete_key(parent, sub_key);
}
