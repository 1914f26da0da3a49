// The wrapper around the serial USB bridge's driver library, which older
// controllers sit behind. The library is loaded at run time, only when the
// setup asks for the older drivers; its twelve entry points are found by
// name. The bridge runs at 57600 baud, 8 data bits, no parity, 1 stop bit,
// and carries frames of a count byte followed by that many bytes.
#pragma once
#include <cstdint>

#include "platform/names.h"

struct plat_library;

// Our own declarations of the library's entry points. Every status is 0 for
// success. Numbers the library writes back land in an 8-byte slot of which
// only the low 32 bits are read, and numbers passed in are widened to the
// machine word, so the calls hold whether the library's own word types are
// 4 or 8 bytes wide.
using ft_handle = void*;
using ft_status = uint32_t;
using ft_word = unsigned long;
using ft_open_fn = ft_status (*)(int device, ft_handle* handle);
using ft_open_ex_fn = ft_status (*)(void* argument, ft_word flags, ft_handle* handle);
using ft_list_devices_fn = ft_status (*)(void* argument1, void* argument2, ft_word flags);
using ft_close_fn = ft_status (*)(ft_handle handle);
using ft_read_fn = ft_status (*)(ft_handle handle, void* buffer, ft_word count, uint64_t* done);
using ft_write_fn = ft_status (*)(ft_handle handle, const void* buffer, ft_word count, uint64_t* done);
using ft_reset_device_fn = ft_status (*)(ft_handle handle);
using ft_purge_fn = ft_status (*)(ft_handle handle, ft_word mask);
using ft_set_timeouts_fn = ft_status (*)(ft_handle handle, ft_word read_ms, ft_word write_ms);
using ft_get_queue_status_fn = ft_status (*)(ft_handle handle, uint64_t* queued);
using ft_set_baud_rate_fn = ft_status (*)(ft_handle handle, ft_word baud);
using ft_set_data_characteristics_fn = ft_status (*)(ft_handle handle, uint8_t bits, uint8_t stop_bits,
                                                     uint8_t parity);

constexpr ft_status ft_ok = 0;
constexpr ft_status ft_missing = 1;  // what a wrapper answers for a missing entry point
constexpr ft_word ft_list_number_only = 0x80000000;
constexpr ft_word ft_purge_rx = 1;
constexpr ft_word ft_purge_tx = 2;
constexpr uint8_t ft_bits_8 = 8;
constexpr uint8_t ft_stop_bits_1 = 0;
constexpr uint8_t ft_parity_none = 0;
constexpr ft_word ft_baud = 57600;
constexpr ft_word ft_timeout_ms = 5000;

// The library's name when the settings name none.
constexpr const char* ftdi_default_library = plat_name_d2xx;

class CFtdiUsb {
 public:
  CFtdiUsb() = default;
  virtual ~CFtdiUsb() = default;
  CFtdiUsb(const CFtdiUsb&) = delete;
  CFtdiUsb& operator=(const CFtdiUsb&) = delete;

  // Loads the bridge's library (the settings' d2xx path, or the default
  // name) and finds its twelve entry points; `loaded` = 1 when all are
  // found. A library that cannot be loaded is passed over in silence; the
  // first missing entry point is named in "Error: Can't Find " + its name.
  void LoadDriver();
  // Opens and configures the first bridge: 1, or 0 at the first call that
  // fails.
  int Open();
  // Once per tick while the setup asks for the older drivers: counts the
  // bridges, opens one lazily, reads the bytes already queued (at most 256)
  // and assembles a frame. Returns the length of a frame completed in this
  // call, otherwise 0.
  int Poll();
  // Copies the last complete frame into `dest` (256 bytes); false when it
  // was longer than that.
  bool CopyFrame(uint8_t* dest);
  // Writes `count` bytes: 1 when all of them went out, otherwise 0.
  int Write(const uint8_t* buffer, int count);

  // The wrappers: each checks its entry point first, shows the function's
  // name with " is not valid!" once when it is missing and then fails.
  ft_status ft_open(int device, ft_handle* handle);
  ft_status ft_list_devices_count(int32_t& count);
  ft_status ft_read(void* buffer, uint32_t count, uint32_t& done);
  ft_status ft_write(const void* buffer, uint32_t count, uint32_t& done);
  ft_status ft_reset_device();
  ft_status ft_purge(ft_word mask);
  ft_status ft_set_timeouts(ft_word read_ms, ft_word write_ms);
  ft_status ft_get_queue_status(uint32_t& queued);
  ft_status ft_set_baud_rate(ft_word baud);
  ft_status ft_set_data_characteristics(uint8_t bits, uint8_t stop_bits, uint8_t parity);

  // Back to a bridge that has not been loaded (start-up and tests); the
  // library is let go.
  void Reset();

  uint32_t loaded = 0;
  uint32_t open = 0;           // opened (even if the open failed); 0 after an unplug
  uint32_t message_shown = 0;  // a missing-entry message was shown; no more
  int32_t frame_length = 0;
  int32_t device_count = 0;    // the last count: bridges, or -1 when counting failed

  ft_open_fn FT_Open = nullptr;
  ft_open_ex_fn FT_OpenEx = nullptr;
  ft_list_devices_fn FT_ListDevices = nullptr;
  ft_close_fn FT_Close = nullptr;
  ft_read_fn FT_Read = nullptr;
  ft_write_fn FT_Write = nullptr;
  ft_reset_device_fn FT_ResetDevice = nullptr;
  ft_purge_fn FT_Purge = nullptr;
  ft_set_timeouts_fn FT_SetTimeouts = nullptr;
  ft_get_queue_status_fn FT_GetQueueStatus = nullptr;
  ft_set_baud_rate_fn FT_SetBaudRate = nullptr;
  ft_set_data_characteristics_fn FT_SetDataCharacteristics = nullptr;

  plat_library* library = nullptr;
  ft_handle handle = nullptr;
  uint8_t frame[256] = {};
  uint32_t frame_index = 0;

 private:
  bool present(const void* entry, const char* name);
};

// The one bridge of the program.
extern CFtdiUsb ftdi_usb;
