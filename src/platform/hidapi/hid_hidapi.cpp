// HID devices through hidapi on its hidraw backend.
//
// hidraw hands out the reports of a device without numbered reports (the
// controller's kind: report id 0) without their id, so reads put the id 0 in
// front and writes pass the id byte on, which hidapi strips for id 0.
// hidapi does not tell the report lengths of a device; the controller's
// reports are 64 bytes, so both lengths are 65 with the id.
// A write on hidraw returns once the kernel has sent the report; the kernel
// bounds that wait itself, so the write's time-out is not needed here.
#include <hidapi.h>

#include "platform/hid.h"

namespace {
constexpr int report_length = 65;

bool ready() {
  static const bool ok = hid_init() == 0;
  return ok;
}

void hidapi_enumerate(plat_hid_visitor visit, void* context) {
  if (!ready()) return;
  hid_device_info* list = hid_enumerate(0, 0);
  for (hid_device_info* d = list; d; d = d->next)
    if (d->path && visit(context, d->path)) break;
  hid_free_enumeration(list);
}

void* hidapi_open(const char* path) {
  if (!ready()) return nullptr;
  return hid_open_path(path);
}

bool hidapi_attributes(void* device, uint16_t& vendor, uint16_t& product) {
  hid_device_info* info = hid_get_device_info(static_cast<hid_device*>(device));
  if (!info) return false;
  vendor = info->vendor_id;
  product = info->product_id;
  return true;
}

bool hidapi_report_lengths(void*, int& input, int& output) {
  input = report_length;
  output = report_length;
  return true;
}

int hidapi_write(void* device, const uint8_t* report, int length, int) {
  const int n = hid_write(static_cast<hid_device*>(device), report, size_t(length));
  return n < 0 ? -1 : n;
}

int hidapi_read(void* device, uint8_t* report, int length, int timeout_ms) {
  if (length < 2) return -1;
  const int n = hid_read_timeout(static_cast<hid_device*>(device), report + 1, size_t(length - 1), timeout_ms);
  if (n <= 0) return n < 0 ? -1 : 0;
  report[0] = 0;
  return n + 1;
}

void hidapi_close(void* device) { hid_close(static_cast<hid_device*>(device)); }
}  // namespace

const plat_hid_backend plat_hid_system_backend = {hidapi_enumerate, hidapi_open,  hidapi_attributes,
                                                  hidapi_report_lengths, hidapi_write, hidapi_read,
                                                  hidapi_close};
