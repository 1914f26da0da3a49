// A test double of the serial bridge's driver library: the twelve entry
// points the assistant looks up, emulating one bridge with a controller
// behind it, and the controls that tests call. Built once whole and once
// without each entry point named by FAKE_D2XX_WITHOUT_<name>.
#include "fake_d2xx.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {
using status = uint32_t;
// The only status values the entry points return; the forced failures set through fake_d2xx_fail
// always come back as io_error.
constexpr status ok = 0;
constexpr status invalid_handle = 1;
constexpr status device_not_found = 2;
constexpr status io_error = 4;

// All emulated bridge state lives in the single instance `state`, which `lock` guards;
// fake_d2xx_reset rebuilds it, carrying only the generation forward.
struct bridge {
  // The count that FT_ListDevices reports. A negative value makes listing fail, and FT_Open
  // accepts indexes 0 to devices-1 only.
  int devices = 1;
  // Each plug-in makes a new handle value; a handle of an earlier one is
  // stale.
  uintptr_t generation = 1;
  // Set by FT_Open and cleared by FT_Close or by an unplug; valid() requires it.
  bool opened = false;
  // Bytes waiting for FT_Read, filled by fake_d2xx_send and fake_d2xx_request and emptied by purge
  // bit 1 or an unplug.
  std::deque<uint8_t> queued;
  std::vector<uint8_t> written;
  // Index in `written` of the next frame that fake_d2xx_take_reply parses; fake_d2xx_take_written
  // starts here, so frames already taken are not returned twice.
  size_t reply_position = 0;
  // A one-shot reduction that the next FT_Read to pass its checks applies.
  int short_read = 0;
  // The remaining forced failures, keyed by entry point name.
  std::map<std::string, int> failures;
  std::string log;
};

// Every entry point and control holds this mutex for its whole body.
std::mutex lock;
bridge state;

// The handle follows the generation: generation 1 gives 0x1001, and after an unplug generation 2
// gives 0x1002, so the old handle no longer matches.
void* current_handle() { return reinterpret_cast<void*>(0x1000 + state.generation); }

bool valid(void* handle) { return state.opened && state.devices > 0 && handle == current_handle(); }

// Each call uses up one forced failure. After fake_d2xx_fail("FT_Read", 2), two reads return
// io_error and the third goes on; a count of zero or less forces nothing.
bool failing(const char* name) {
  auto it = state.failures.find(name);
  if (it == state.failures.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

// Joins entries with single spaces and no leading space, for example "FT_Open(0) FT_ResetDevice".
void note(const char* text) {
  if (!state.log.empty()) state.log += ' ';
  state.log += text;
}

// Out-values are written as 32-bit numbers, as the library's word is.
void put32(void* where, uint32_t value) { std::memcpy(where, &value, 4); }
}  // namespace

extern "C" {

#ifndef FAKE_D2XX_WITHOUT_FT_Open
// The call is logged before the fault check, so failed attempts still appear. A forced failure
// wins over a bad index, and reopening returns the same handle.
status FT_Open(int device, void** handle) {
  std::lock_guard<std::mutex> g(lock);
  char text[32];
  std::snprintf(text, sizeof text, "FT_Open(%d)", device);
  note(text);
  if (failing("FT_Open")) return io_error;
  if (device < 0 || device >= state.devices) return device_not_found;
  state.opened = true;
  *handle = current_handle();
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_OpenEx
status FT_OpenEx(void*, unsigned long, void**) {
  std::lock_guard<std::mutex> g(lock);
  note("FT_OpenEx");
  return device_not_found;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_ListDevices
// This call is not logged, and it reports io_error while devices is -1.
status FT_ListDevices(void* argument1, void*, unsigned long flags) {
  std::lock_guard<std::mutex> g(lock);
  if (failing("FT_ListDevices") || state.devices < 0) return io_error;
  // Only calls with the top bit of flags set and a non-null first argument are answered.
  if ((flags & 0x80000000u) == 0 || !argument1) return io_error;  // only the count is emulated
  put32(argument1, uint32_t(state.devices));
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_Close
// The handle is not checked. Queued and written bytes survive a close.
status FT_Close(void*) {
  std::lock_guard<std::mutex> g(lock);
  note("FT_Close");
  state.opened = false;
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_Read
// `done` is zeroed first, so every failure path reports 0 bytes. With count 10, 10 bytes queued
// and short_read 3, 7 bytes are delivered and 3 stay queued. A reduction larger than n delivers
// nothing.
status FT_Read(void* handle, void* buffer, unsigned long count, void* done) {
  std::lock_guard<std::mutex> g(lock);
  put32(done, 0);
  if (failing("FT_Read")) return io_error;
  if (!valid(handle)) return invalid_handle;
  size_t n = count < state.queued.size() ? count : state.queued.size();
  if (state.short_read > 0) {
    n = n > size_t(state.short_read) ? n - size_t(state.short_read) : 0;
    state.short_read = 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < n; ++i) {
    out[i] = state.queued.front();
    state.queued.pop_front();
  }
  put32(done, uint32_t(n));
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_Write
// Every byte is accepted; a write never completes partially.
status FT_Write(void* handle, const void* buffer, unsigned long count, void* done) {
  std::lock_guard<std::mutex> g(lock);
  put32(done, 0);
  if (failing("FT_Write")) return io_error;
  if (!valid(handle)) return invalid_handle;
  const auto* in = static_cast<const uint8_t*>(buffer);
  state.written.insert(state.written.end(), in, in + count);
  put32(done, uint32_t(count));
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_ResetDevice
status FT_ResetDevice(void* handle) {
  std::lock_guard<std::mutex> g(lock);
  note("FT_ResetDevice");
  if (failing("FT_ResetDevice")) return io_error;
  return valid(handle) ? ok : invalid_handle;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_Purge
// Only bit 1 clears the receive queue; written bytes are kept.
status FT_Purge(void* handle, unsigned long mask) {
  std::lock_guard<std::mutex> g(lock);
  char text[32];
  std::snprintf(text, sizeof text, "FT_Purge(%lu)", mask);
  note(text);
  if (failing("FT_Purge")) return io_error;
  if (!valid(handle)) return invalid_handle;
  if (mask & 1) state.queued.clear();
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_SetTimeouts
// The values are logged but not applied, and reads never wait.
status FT_SetTimeouts(void* handle, unsigned long read_ms, unsigned long write_ms) {
  std::lock_guard<std::mutex> g(lock);
  char text[48];
  std::snprintf(text, sizeof text, "FT_SetTimeouts(%lu,%lu)", read_ms, write_ms);
  note(text);
  if (failing("FT_SetTimeouts")) return io_error;
  return valid(handle) ? ok : invalid_handle;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_GetQueueStatus
status FT_GetQueueStatus(void* handle, void* queued) {
  std::lock_guard<std::mutex> g(lock);
  put32(queued, 0);
  if (failing("FT_GetQueueStatus")) return io_error;
  if (!valid(handle)) return invalid_handle;
  put32(queued, uint32_t(state.queued.size()));
  return ok;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_SetBaudRate
status FT_SetBaudRate(void* handle, unsigned long baud) {
  std::lock_guard<std::mutex> g(lock);
  char text[40];
  std::snprintf(text, sizeof text, "FT_SetBaudRate(%lu)", baud);
  note(text);
  if (failing("FT_SetBaudRate")) return io_error;
  return valid(handle) ? ok : invalid_handle;
}
#endif

#ifndef FAKE_D2XX_WITHOUT_FT_SetDataCharacteristics
status FT_SetDataCharacteristics(void* handle, uint8_t bits, uint8_t stop_bits, uint8_t parity) {
  std::lock_guard<std::mutex> g(lock);
  char text[48];
  std::snprintf(text, sizeof text, "FT_SetDataCharacteristics(%u,%u,%u)", bits, stop_bits, parity);
  note(text);
  if (failing("FT_SetDataCharacteristics")) return io_error;
  return valid(handle) ? ok : invalid_handle;
}
#endif

// The generation still advances, so a handle from before the reset is stale: generation 3 becomes
// a fresh bridge with generation 4.
void fake_d2xx_reset() {
  std::lock_guard<std::mutex> g(lock);
  const uintptr_t next = state.generation + 1;
  state = bridge{};
  state.generation = next;
}

// Only the change from plugged in to unplugged bumps the generation. Plugging back in leaves
// opened false, so FT_Open must be called again and gives a new handle.
void fake_d2xx_set_devices(int count) {
  std::lock_guard<std::mutex> g(lock);
  if (count <= 0 && state.devices > 0) {
    // Unplugged: the open handle is gone with the device.
    ++state.generation;
    state.opened = false;
    state.queued.clear();
  }
  state.devices = count;
}

void fake_d2xx_send(const uint8_t* bytes, int count) {
  std::lock_guard<std::mutex> g(lock);
  for (int i = 0; i < count; ++i) state.queued.push_back(bytes[i]);
}

// A 3-byte packet queues [4][0x00][p0 p1 p2]; the count covers the zero byte and the packet.
void fake_d2xx_request(const uint8_t* packet, int length) {
  std::lock_guard<std::mutex> g(lock);
  state.queued.push_back(uint8_t(length + 1));
  state.queued.push_back(0x00);
  for (int i = 0; i < length; ++i) state.queued.push_back(packet[i]);
}

// A value of zero or less sets no reduction.
void fake_d2xx_short_read(int fewer) {
  std::lock_guard<std::mutex> g(lock);
  state.short_read = fewer;
}

// This replaces any earlier count for the name rather than adding to it.
void fake_d2xx_fail(const char* function, int times) {
  std::lock_guard<std::mutex> g(lock);
  state.failures[function] = times;
}

// With 10 bytes written, reply_position 4 and max 3, bytes 4 to 6 are returned. Every written byte
// is discarded either way.
int fake_d2xx_take_written(uint8_t* out, int max) {
  std::lock_guard<std::mutex> g(lock);
  int n = 0;
  for (size_t i = state.reply_position; i < state.written.size() && n < max; ++i) out[n++] = state.written[i];
  state.written.clear();
  state.reply_position = 0;
  return n;
}

// Given written bytes [2, a, b, ...], this returns a and b and moves to index 3. An incomplete
// frame returns -1 and leaves the position unchanged. When max is smaller than the frame, the tail
// is dropped but the position still skips the whole frame.
int fake_d2xx_take_reply(uint8_t* out, int max) {
  std::lock_guard<std::mutex> g(lock);
  const size_t at = state.reply_position;
  if (at >= state.written.size()) return -1;
  const size_t total = state.written[at];
  if (at + 1 + total > state.written.size()) return -1;  // not whole yet
  int n = 0;
  for (size_t i = 0; i < total && n < max; ++i) out[n++] = state.written[at + 1 + i];
  state.reply_position = at + 1 + total;
  return n;
}

// snprintf returns the full log length even when `size` truncates the copy, and the log is cleared
// regardless.
int fake_d2xx_take_log(char* out, int size) {
  std::lock_guard<std::mutex> g(lock);
  const int n = std::snprintf(out, size_t(size), "%s", state.log.c_str());
  state.log.clear();
  return n;
}
}
