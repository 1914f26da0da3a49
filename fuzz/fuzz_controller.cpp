// Feeds arbitrary controller packets to the command handler and arbitrary
// datagrams to the simulator link's receive path, over a small store of two
// files. Whatever arrives, every handled packet gets exactly one reply, the
// reply fits its buffer and carries a correct sum, and nothing is read or
// written outside what arrived.
//
// Input: byte 0 chooses the transfer state (source, kind, list ready, page),
// byte 1 the number of selected files; then records of [kind][length]
// [bytes]: an even kind is a packet for the handler, an odd kind a datagram
// for the receive path (bit 1: from another machine, bit 2: cut by the
// buffer), taken up by one tick of the connection manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/datagram.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "platform/hid.h"
#include "platform/process.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {
int replies = 0;
uint32_t page = 1;

void check_reply(const uint8_t* packet, int length) {
  ++replies;
  if (length < 0 || length > 255) std::abort();
  if (length == 0) return;  // an over-long reply goes out empty
  uint8_t sum = 0;
  for (int i = 0; i + 1 < length; ++i) sum = uint8_t(sum + packet[i]);
  if (packet[length - 1] != sum) std::abort();
}

const plat_process_backend simulator_running = {
    [](const char*) -> int32_t { return 1; },
    [](int32_t, const char*) { return true; },
};

const plat_hid_backend no_hid_devices = {
    [](plat_hid_visitor, void*) {},
    [](const char*) -> void* { return nullptr; },
    [](void*, uint16_t&, uint16_t&) { return false; },
    [](void*, int&, int&) { return false; },
    [](void*, const uint8_t*, int, int) { return -1; },
    [](void*, uint8_t*, int, int) { return -1; },
    [](void*) {},
};

void fresh_store() {
  storage_format();
  fs_run();
  static const uint8_t data[600] = {1, 2, 3};
  fs_write_file("Blue Engine~", "", "Picture", "1.00", data, sizeof data);
  fs_write_file("Red Wagon~", "", "Sound", "2.00", data, 17);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    storage_reset();
    ready = true;
  }
  if (size < 2) return 0;
  fresh_store();
  transfer_reset();
  link_reset();
  plat_process_use(&simulator_running);
  plat_hid_use(&no_hid_devices);
  link_send_tap = check_reply;
  handler_current_page = [] { return page; };

  const uint8_t options = data[0];
  list_source = options & 1;
  list_kind = (options & 2) ? 11 : 1;
  list_ready = (options >> 2) & 1;
  page = (options & 8) ? 1 : 6;
  transfer_count = uint16_t(options >> 4);
  transfer_total = uint32_t(options) * 1000u;
  static const char* names[] = {"Blue Engine~", "Red Wagon~", "Missing", "PX-5b Rev2.01"};
  selection_count = uint8_t(data[1] % 9);
  for (int i = 0; i < selection_count; ++i) {
    std::strcpy(selection[i].name, names[(data[1] / 9 + i) % 4]);
    selection[i].active = 1;
  }
  std::strcpy(transfer_list[0].name, "Red Wagon~");
  std::strcpy(transfer_list[31].name, "Blue Engine~");
  link_transport = link_transport_sim;
  link_connected = 1;

  size_t at = 2;
  while (at + 2 <= size) {
    const uint8_t kind = data[at];
    const size_t length = data[at + 1] + ((kind & 8) ? 256u : 0u);
    at += 2;
    const size_t n = length < size - at ? length : size - at;
    // A copy of exactly the bytes that arrived, so a read past them is seen.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    std::memcpy(bytes, data + at, n);
    at += n;
    const int before = replies;
    if ((kind & 1) == 0) {
      handle_controller_packet(bytes, int(n));
      if (replies != before + 1) std::abort();
    } else {
      const uint32_t from = (kind & 2) ? 0x0A000001u : 0x7F000001u;
      const size_t full = (kind & 4) ? n + 100 : n;
      sim_receive_datagram(bytes, n, full, from);
      const uint16_t handled = packet_count;
      link_poll();
      if (replies != before + (packet_count != handled ? 1 : 0)) std::abort();
    }
    std::free(bytes);
  }
  link_send_tap = nullptr;
  plat_process_use(nullptr);
  plat_hid_use(nullptr);
  return 0;
}
