// HID devices through hidapi on its hidraw backend.
//
// hidraw hands out the reports of a device without numbered reports (the
// controller's kind: report id 0) without their id, so reads put the id 0 in
// front. hidapi does not tell the report lengths of a device; the
// controller's reports are 64 bytes, so both lengths are 65 with the id.
//
// hidapi's write blocks as long as the kernel lets it (five seconds and more
// for a device that takes no report), and the controller link runs on the
// window's tick. So writes do not go through hidapi: the device node is
// opened a second time without blocking, and a write waits at most its
// time-out (never more than two seconds) for the device to take the report.
// The whole report, id byte first, goes to hidraw as hidapi would pass it.
#include <fcntl.h>
#include <hidapi.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/hid.h"

namespace {
constexpr int report_length = 65;

struct device {
  hid_device* hid = nullptr;
  int write_descriptor = -1;
};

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
  if (!ready() || !path) return nullptr;
  // hidapi (0.13) frees memory it never took when asked to open what is not
  // a hidraw node: only a node that answers as one is handed to it.
  const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  int descriptor_size = 0;
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &descriptor_size) < 0) {
    ::close(fd);
    return nullptr;
  }
  hid_device* hid = hid_open_path(path);
  if (!hid) {
    ::close(fd);
    return nullptr;
  }
  return new device{hid, fd};
}

bool hidapi_attributes(void* d, uint16_t& vendor, uint16_t& product) {
  hid_device_info* info = hid_get_device_info(static_cast<device*>(d)->hid);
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

int hidapi_write(void* d, const uint8_t* report, int length, int timeout_ms) {
  return plat_hid_write_descriptor(static_cast<device*>(d)->write_descriptor, report, length, timeout_ms);
}

int hidapi_read(void* d, uint8_t* report, int length, int timeout_ms) {
  if (length < 2) return -1;
  if (timeout_ms > plat_hid_wait_limit_ms) timeout_ms = plat_hid_wait_limit_ms;
  const int n = hid_read_timeout(static_cast<device*>(d)->hid, report + 1, size_t(length - 1), timeout_ms);
  if (n <= 0) return n < 0 ? -1 : 0;
  report[0] = 0;
  return n + 1;
}

void hidapi_close(void* d) {
  device* dev = static_cast<device*>(d);
  if (!dev) return;
  if (dev->write_descriptor >= 0) ::close(dev->write_descriptor);
  hid_close(dev->hid);
  delete dev;
}
}  // namespace

int plat_hid_write_descriptor(int descriptor, const uint8_t* report, int length, int timeout_ms) {
  if (descriptor < 0 || !report || length <= 0) return -1;
  if (timeout_ms < 0) timeout_ms = 0;
  if (timeout_ms > plat_hid_wait_limit_ms) timeout_ms = plat_hid_wait_limit_ms;
  // The wait below is the only one: the descriptor itself never blocks.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0) return -1;
  if (!(flags & O_NONBLOCK) && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const ssize_t n = ::write(descriptor, report, size_t(length));
    if (n >= 0) return int(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // The device has not taken the report yet: wait for it, within the
    // time left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd p{descriptor, POLLOUT, 0};
    const int r = ::poll(&p, 1, int(left.count()));
    if (r == 0) return 0;
    if (r < 0 && errno != EINTR) return -1;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
  }
}

const plat_hid_backend plat_hid_system_backend = {hidapi_enumerate, hidapi_open,  hidapi_attributes,
                                                  hidapi_report_lengths, hidapi_write, hidapi_read,
                                                  hidapi_close};
