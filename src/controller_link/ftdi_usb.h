// The wrapper around the serial USB bridge's driver library, which older
// controllers sit behind. Only the flags the pages watch exist so far; the
// driver is not loaded yet, so `loaded` stays 0.
#pragma once
#include <cstdint>

class CFtdiUsb {
 public:
  CFtdiUsb() = default;
  virtual ~CFtdiUsb() = default;

  // Loads the bridge's library and finds its entry points; sets `loaded`
  // when all are found. Nothing is loaded yet.
  virtual void LoadDriver();
  // Back to a bridge that has not been loaded (start-up and tests).
  void Reset();

  uint32_t loaded = 0;
  uint32_t open = 0;
  uint32_t message_shown = 0;  // a missing-entry message was shown; no more
  int32_t frame_length = 0;
  int32_t device_count = 0;
};

// The one bridge of the program.
extern CFtdiUsb ftdi_usb;
