// HID devices through SetupAPI and hid.dll: the device interfaces of the HID
// class are walked with SetupDiGetClassDevs, each is opened for overlapped
// reads and writes, and its report lengths come from HidP_GetCaps. A write
// or a read waits at most its time-out and is cancelled after it.
#include <windows.h>
#include <setupapi.h>
// windows.h first: the HID headers build on its types. mingw-w64's HID
// headers do not declare their functions as C ones themselves.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <algorithm>
#include <vector>

#include "platform/hid.h"

namespace {

struct device {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;  // for the overlapped transfers
  int input_length = 0;
  int output_length = 0;
};

void win32_enumerate(plat_hid_visitor visit, void* context) {
  GUID hid_class;
  ::HidD_GetHidGuid(&hid_class);
  HDEVINFO set = ::SetupDiGetClassDevsA(&hid_class, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVICE_INTERFACE_DATA item{};
  item.cbSize = sizeof item;
  for (DWORD i = 0; ::SetupDiEnumDeviceInterfaces(set, nullptr, &hid_class, i, &item); ++i) {
    DWORD needed = 0;
    ::SetupDiGetDeviceInterfaceDetailA(set, &item, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<uint8_t> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(set, &item, detail, needed, nullptr, nullptr)) continue;
    if (visit(context, detail->DevicePath)) break;
  }
  ::SetupDiDestroyDeviceInfoList(set);
}

void* win32_open(const char* path) {
  HANDLE f = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  device* d = new device;
  d->file = f;
  d->event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (::HidD_GetPreparsedData(f, &preparsed)) {
    HIDP_CAPS caps{};
    if (::HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS) {
      d->input_length = caps.InputReportByteLength;
      d->output_length = caps.OutputReportByteLength;
    }
    ::HidD_FreePreparsedData(preparsed);
  }
  return d;
}

bool win32_attributes(void* p, uint16_t& vendor, uint16_t& product) {
  HIDD_ATTRIBUTES a{};
  a.Size = sizeof a;
  if (!::HidD_GetAttributes(static_cast<device*>(p)->file, &a)) return false;
  vendor = a.VendorID;
  product = a.ProductID;
  return true;
}

bool win32_report_lengths(void* p, int& input, int& output) {
  const device* d = static_cast<device*>(p);
  if (d->input_length <= 0 && d->output_length <= 0) return false;
  input = d->input_length;
  output = d->output_length;
  return true;
}

// Runs one overlapped transfer to its end or its time-out (then cancelled):
// the bytes moved, 0 on a time-out, -1 on an error.
int finish(device* d, BOOL started, OVERLAPPED& o, int timeout_ms) {
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return -1;
  if (::WaitForSingleObject(d->event, DWORD(timeout_ms < 0 ? 0 : timeout_ms)) != WAIT_OBJECT_0) {
    ::CancelIo(d->file);
    DWORD ignored = 0;
    // The transfer must be over before its buffer and OVERLAPPED go away.
    ::GetOverlappedResult(d->file, &o, &ignored, TRUE);
    return 0;
  }
  DWORD moved = 0;
  if (!::GetOverlappedResult(d->file, &o, &moved, FALSE)) return -1;
  return int(moved);
}

int win32_write(void* p, const uint8_t* report, int length, int timeout_ms) {
  device* d = static_cast<device*>(p);
  // Windows takes only whole output reports.
  std::vector<uint8_t> whole(size_t(d->output_length > length ? d->output_length : length), 0);
  std::copy(report, report + length, whole.begin());
  OVERLAPPED o{};
  o.hEvent = d->event;
  ::ResetEvent(d->event);
  const BOOL started = ::WriteFile(d->file, whole.data(), DWORD(whole.size()), nullptr, &o);
  const int n = finish(d, started, o, timeout_ms);
  return n > length ? length : n;
}

int win32_read(void* p, uint8_t* report, int length, int timeout_ms) {
  device* d = static_cast<device*>(p);
  std::vector<uint8_t> whole(size_t(d->input_length > length ? d->input_length : length), 0);
  OVERLAPPED o{};
  o.hEvent = d->event;
  ::ResetEvent(d->event);
  const BOOL started = ::ReadFile(d->file, whole.data(), DWORD(whole.size()), nullptr, &o);
  const int n = finish(d, started, o, timeout_ms);
  if (n <= 0) return n;
  const int stored = n > length ? length : n;
  std::copy(whole.begin(), whole.begin() + stored, report);
  return stored;
}

void win32_close(void* p) {
  device* d = static_cast<device*>(p);
  ::CancelIo(d->file);
  ::CloseHandle(d->file);
  if (d->event) ::CloseHandle(d->event);
  delete d;
}
}  // namespace

const plat_hid_backend plat_hid_system_backend = {win32_enumerate, win32_open,  win32_attributes,
                                                  win32_report_lengths, win32_write, win32_read,
                                                  win32_close};
