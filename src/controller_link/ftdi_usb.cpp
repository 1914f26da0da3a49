#include "controller_link/ftdi_usb.h"

CFtdiUsb ftdi_usb;

void CFtdiUsb::LoadDriver() {
  // The serial bridge is not built yet: no library is looked for, so the
  // driver counts as not loaded and no message is shown.
}

void CFtdiUsb::Reset() {
  loaded = 0;
  open = 0;
  message_shown = 0;
  frame_length = 0;
  device_count = 0;
}
