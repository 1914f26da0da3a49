#include "controller_link/ftdi_usb.h"

#include "base/settings.h"
#include "base/text.h"
#include "platform/dynlib.h"
#include "platform/window.h"

CFtdiUsb ftdi_usb;

namespace {
void show(const char* text) { plat_message_box("Message", text); }

// The order in which the library's entry points are looked up; the first
// missing one is the one the user is told about.
constexpr const char* entry_names[12] = {
    "FT_Write",       "FT_Read",  "FT_Open",        "FT_OpenEx",         "FT_ListDevices",  "FT_Close",
    "FT_ResetDevice", "FT_Purge", "FT_SetTimeouts", "FT_GetQueueStatus", "FT_SetBaudRate", "FT_SetDataCharacteristics"};

template <typename F>
void take(F& target, void* address) {
  target = reinterpret_cast<F>(address);
}
}  // namespace

void CFtdiUsb::LoadDriver() {
  const char* path = settings.d2xx_path[0] ? settings.d2xx_path : ftdi_default_library;
  plat_library* lib = plat_library_load(path);
  if (!lib) return;  // no bridge driver on this PC: nothing to say
  // A second load (the option switched on again) holds the same library;
  // the earlier hold is let go only after the new one is taken.
  plat_library* old = library;
  library = lib;
  if (old) plat_library_unload(old);
  loaded = 0;

  void* found[12] = {};
  for (int i = 0; i < 12; ++i) {
    found[i] = plat_library_symbol(library, entry_names[i]);
    if (!found[i]) {
      char text[64] = "Error: Can't Find ";
      text_append(entry_names[i], text);
      show(text);
      break;
    }
  }
  // Entry points found before a missing one are kept, as the lookup had
  // them; the missing one and those after it stay empty.
  take(FT_Write, found[0]);
  take(FT_Read, found[1]);
  take(FT_Open, found[2]);
  take(FT_OpenEx, found[3]);
  take(FT_ListDevices, found[4]);
  take(FT_Close, found[5]);
  take(FT_ResetDevice, found[6]);
  take(FT_Purge, found[7]);
  take(FT_SetTimeouts, found[8]);
  take(FT_GetQueueStatus, found[9]);
  take(FT_SetBaudRate, found[10]);
  take(FT_SetDataCharacteristics, found[11]);
  if (found[11]) loaded = 1;
}

bool CFtdiUsb::present(const void* entry, const char* name) {
  if (entry) return true;
  if (!message_shown) {
    message_shown = 1;
    char text[64] = {};
    text_copy(name, text, sizeof text);
    text_append(" is not valid!", text);
    show(text);
  }
  return false;
}

ft_status CFtdiUsb::ft_open(int device, ft_handle* h) {
  if (!present(reinterpret_cast<const void*>(FT_Open), "FT_Open")) return ft_missing;
  return FT_Open(device, h);
}

ft_status CFtdiUsb::ft_list_devices_count(int32_t& count) {
  if (!present(reinterpret_cast<const void*>(FT_ListDevices), "FT_ListDevices")) return ft_missing;
  uint64_t slot = 0;
  const ft_status s = FT_ListDevices(&slot, nullptr, ft_list_number_only);
  count = int32_t(uint32_t(slot));
  return s;
}

ft_status CFtdiUsb::ft_read(void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!present(reinterpret_cast<const void*>(FT_Read), "FT_Read")) return ft_missing;
  uint64_t slot = 0;
  const ft_status s = FT_Read(handle, buffer, count, &slot);
  done = uint32_t(slot);
  return s;
}

ft_status CFtdiUsb::ft_write(const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!present(reinterpret_cast<const void*>(FT_Write), "FT_Write")) return ft_missing;
  uint64_t slot = 0;
  const ft_status s = FT_Write(handle, buffer, count, &slot);
  done = uint32_t(slot);
  return s;
}

ft_status CFtdiUsb::ft_reset_device() {
  if (!present(reinterpret_cast<const void*>(FT_ResetDevice), "FT_ResetDevice")) return ft_missing;
  return FT_ResetDevice(handle);
}

ft_status CFtdiUsb::ft_purge(ft_word mask) {
  if (!present(reinterpret_cast<const void*>(FT_Purge), "FT_Purge")) return ft_missing;
  return FT_Purge(handle, mask);
}

ft_status CFtdiUsb::ft_set_timeouts(ft_word read_ms, ft_word write_ms) {
  if (!present(reinterpret_cast<const void*>(FT_SetTimeouts), "FT_SetTimeouts")) return ft_missing;
  return FT_SetTimeouts(handle, read_ms, write_ms);
}

ft_status CFtdiUsb::ft_get_queue_status(uint32_t& queued) {
  queued = 0;
  if (!present(reinterpret_cast<const void*>(FT_GetQueueStatus), "FT_GetQueueStatus")) return ft_missing;
  uint64_t slot = 0;
  const ft_status s = FT_GetQueueStatus(handle, &slot);
  queued = uint32_t(slot);
  return s;
}

ft_status CFtdiUsb::ft_set_baud_rate(ft_word baud) {
  if (!present(reinterpret_cast<const void*>(FT_SetBaudRate), "FT_SetBaudRate")) return ft_missing;
  return FT_SetBaudRate(handle, baud);
}

ft_status CFtdiUsb::ft_set_data_characteristics(uint8_t bits, uint8_t stop_bits, uint8_t parity) {
  if (!present(reinterpret_cast<const void*>(FT_SetDataCharacteristics), "FT_SetDataCharacteristics"))
    return ft_missing;
  return FT_SetDataCharacteristics(handle, bits, stop_bits, parity);
}

int CFtdiUsb::Open() {
  if (ft_open(0, &handle) != ft_ok) return 0;
  if (ft_reset_device() != ft_ok) return 0;
  if (ft_purge(ft_purge_tx) != ft_ok) return 0;
  if (ft_purge(ft_purge_rx) != ft_ok) return 0;
  if (ft_set_baud_rate(ft_baud) != ft_ok) return 0;
  if (ft_set_data_characteristics(ft_bits_8, ft_stop_bits_1, ft_parity_none) != ft_ok) return 0;
  if (ft_set_timeouts(ft_timeout_ms, ft_timeout_ms) != ft_ok) return 0;
  frame_index = 0;
  return 1;
}

int CFtdiUsb::Poll() {
  if (!loaded) return 0;
  int32_t n = 0;
  if (ft_list_devices_count(n) == ft_ok && n == 0) open = 0;  // the bridge was unplugged
  if (ft_list_devices_count(n) == ft_ok)
    device_count = n;
  else
    device_count = -1;
  if (device_count <= 0) return 0;
  if (!open) {
    Open();
    open = 1;
  }
  uint32_t queued = 0;
  if (ft_get_queue_status(queued) != ft_ok) {
    Open();
    return 0;
  }
  if (queued == 0) return 0;
  // Only what is already queued is read, so the tick never waits for the
  // bridge.
  uint8_t bytes[256];
  const uint32_t wanted = queued < sizeof bytes ? queued : uint32_t(sizeof bytes);
  uint32_t got = 0;
  if (ft_read(bytes, wanted, got) != ft_ok) return 0;
  if (got != wanted) {
    show("ERROR - \tBytesReceived != BytesRead\n");
    // A library that claims more than was asked for has filled no more
    // than the buffer.
    if (got > wanted) got = wanted;
  }
  for (uint32_t i = 0; i < got; ++i) {
    frame[frame_index] = bytes[i];
    // The first byte of a frame is its count C; the frame is whole once the
    // byte at position C is in. Whatever follows in this read is dropped.
    if (frame_index == frame[0]) {
      frame_length = int32_t(frame[0]) + 1;
      frame_index = 0;
      return frame_length;
    }
    ++frame_index;
  }
  return 0;
}

bool CFtdiUsb::CopyFrame(uint8_t* dest) {
  if (!dest || frame_length < 0 || frame_length > int32_t(sizeof frame)) return false;
  bytes_copy(frame, dest, uint16_t(frame_length));
  return true;
}

int CFtdiUsb::Write(const uint8_t* buffer, int count) {
  if (!buffer || count < 0) return 0;
  uint32_t done = 0;
  if (ft_write(buffer, uint32_t(count), done) != ft_ok) return 0;
  return done == uint32_t(count) ? 1 : 0;
}

void CFtdiUsb::Reset() {
  loaded = 0;
  open = 0;
  message_shown = 0;
  frame_length = 0;
  device_count = 0;
  FT_Open = nullptr;
  FT_OpenEx = nullptr;
  FT_ListDevices = nullptr;
  FT_Close = nullptr;
  FT_Read = nullptr;
  FT_Write = nullptr;
  FT_ResetDevice = nullptr;
  FT_Purge = nullptr;
  FT_SetTimeouts = nullptr;
  FT_GetQueueStatus = nullptr;
  FT_SetBaudRate = nullptr;
  FT_SetDataCharacteristics = nullptr;
  plat_library_unload(library);
  library = nullptr;
  handle = nullptr;
  for (uint8_t& b : frame) b = 0;
  frame_index = 0;
}
