/*
 * Hands each HID call to the backend chosen at that moment: the one a test set with plat_hid_use,
 * else the system's. An opened device is wrapped together with the backend that opened it, so its
 * later calls and its close go to that backend even after plat_hid_use switches. Null handles, and
 * for write and read a null or empty report, get false or -1 without reaching any backend.
 */
#include "platform/hid.h"

#include <atomic>

struct plat_hid {
  const plat_hid_backend* backend;
  void* device;
};

namespace {
// Stored atomically, so a backend set on one thread is read without a data race on another;
// nullptr means the system's.
std::atomic<const plat_hid_backend*> active{nullptr};

const plat_hid_backend* backend() {
  const plat_hid_backend* b = active.load();
  return b ? b : &plat_hid_system_backend;
}
}  // namespace

void plat_hid_use(const plat_hid_backend* b) { active.store(b); }

void plat_hid_enumerate(plat_hid_visitor visit, void* context) {
  if (visit) backend()->enumerate(visit, context);
}

plat_hid* plat_hid_open(const char* path) {
  if (!path) return nullptr;
  const plat_hid_backend* b = backend();
  void* device = b->open(path);
  if (!device) return nullptr;
  // The caller owns this wrapper until plat_hid_close, which closes the backend's device and then
  // deletes it.
  return new plat_hid{b, device};
}

bool plat_hid_attributes(plat_hid* h, uint16_t& vendor, uint16_t& product) {
  return h && h->backend->attributes(h->device, vendor, product);
}

bool plat_hid_report_lengths(plat_hid* h, int& input, int& output) {
  return h && h->backend->report_lengths(h->device, input, output);
}

int plat_hid_write(plat_hid* h, const uint8_t* report, int length, int timeout_ms) {
  if (!h || !report || length <= 0) return -1;
  return h->backend->write(h->device, report, length, timeout_ms);
}

int plat_hid_read(plat_hid* h, uint8_t* report, int length, int timeout_ms) {
  if (!h || !report || length <= 0) return -1;
  return h->backend->read(h->device, report, length, timeout_ms);
}

void plat_hid_close(plat_hid* h) {
  if (!h) return;
  h->backend->close(h->device);
  delete h;
}
