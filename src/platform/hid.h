// USB HID devices: walk the present devices, open one by its path, read its
// vendor and product ids and report lengths, write an output report and read
// an input report with a time-out, close it.
//
// The calls go through a backend: the system's (hidapi on its hidraw
// backend) unless a test puts its own fake devices behind the same
// interface with plat_hid_use.
#pragma once
#include <cstdint>

// One open device; it remembers the backend that opened it, so it is always
// closed by that backend.
struct plat_hid;

// Called for each present device with its path; returning true stops the
// walk.
using plat_hid_visitor = bool (*)(void* context, const char* path);

// A backend's operations; `device` is what its open returned (nullptr when
// the open failed).
struct plat_hid_backend {
  void (*enumerate)(plat_hid_visitor visit, void* context);
  void* (*open)(const char* path);
  bool (*attributes)(void* device, uint16_t& vendor, uint16_t& product);
  // Report lengths in bytes, the report id included.
  bool (*report_lengths)(void* device, int& input, int& output);
  // report[0] is the report id. Answers the bytes written, 0 when the wait
  // timed out (the transfer is cancelled), -1 on an error.
  int (*write)(void* device, const uint8_t* report, int length, int timeout_ms);
  // Reads one input report into report[0..length-1], report[0] being its
  // id. Answers the bytes stored, 0 when nothing came within the time-out
  // (the transfer is cancelled), -1 on an error.
  int (*read)(void* device, uint8_t* report, int length, int timeout_ms);
  void (*close)(void* device);
};

// The backend to use from now on; nullptr returns to the system's.
void plat_hid_use(const plat_hid_backend* backend);

void plat_hid_enumerate(plat_hid_visitor visit, void* context);
plat_hid* plat_hid_open(const char* path);
bool plat_hid_attributes(plat_hid* device, uint16_t& vendor, uint16_t& product);
bool plat_hid_report_lengths(plat_hid* device, int& input, int& output);
int plat_hid_write(plat_hid* device, const uint8_t* report, int length, int timeout_ms);
int plat_hid_read(plat_hid* device, uint8_t* report, int length, int timeout_ms);
// Null is allowed.
void plat_hid_close(plat_hid* device);

// The system's backend (hidapi).
extern const plat_hid_backend plat_hid_system_backend;

// The longest a HID write or read waits, whatever time-out it is given.
constexpr int plat_hid_wait_limit_ms = 2000;
// How the system's backend writes a report: to the device node opened
// without blocking, waiting at most timeout_ms (never more than 2000 ms) for
// the device to take it. Answers the bytes written, 0 when it was not taken
// in time, -1 on an error. Open to tests, which hand it a descriptor of
// their own.
int plat_hid_write_descriptor(int descriptor, const uint8_t* report, int length, int timeout_ms);
