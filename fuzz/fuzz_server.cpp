// Feeds the server link arbitrary replies: the receive thread's handling, the
// reply check, the repetition and both stepping operations (a file's
// information and a download into the store) must never read or write out of
// bounds, whatever arrives.
//
// Input: byte 0 picks the operation and the name; then records, each a
// control byte, a length byte pair and that many payload bytes. Control
// bits: 0 give the payload the outstanding request's sequence number and a
// right sum (else it is sent as it is), 1 let the repetition time run out
// first, 2 announce a larger datagram than arrives (cut by the socket),
// 3 send it from another port, 4 the payload brings its own tag, 5 start the
// operation afresh first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/datagram.h"
#include "base/le.h"
#include "platform/headless.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {
constexpr uint32_t peer = 0x7F000001;
constexpr uint16_t peer_port = 4608;
const char* const names[] = {"Horn", "TW Pictures Categories List", "", "A name of exactly thirty-one ch"};

void fix(std::vector<uint8_t>& payload) {
  if (payload.size() < 4) payload.resize(4);
  const size_t n = payload.size();
  put_le16(&payload[n - 4], request_sequence);
  uint32_t s = 0;
  for (size_t i = 0; i + 2 < n; ++i) s += payload[i];
  put_le16(&payload[n - 2], uint16_t(s));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    storage_reset();
    ready = true;
  }
  storage_format();
  fs_run();
  headless_clear_messages();
  server_link_reset();
  server_peer_address = peer;
  server_peer_port = peer_port;
  if (size < 1) return 0;
  const bool download = data[0] & 1;
  const char* name = names[(data[0] >> 1) & 3];
  auto step = download ? server_download : server_file_info;
  ++data;
  --size;
  step(1, name);
  while (size >= 3) {
    const uint8_t control = data[0];
    size_t length = le16(data + 1) % 600;
    data += 3;
    size -= 3;
    if (length > size) length = size;
    std::vector<uint8_t> payload(data, data + length);
    data += length;
    size -= length;
    if (control & 32) step(1, name);
    if (control & 2)
      for (int i = 0; i < 102; ++i) server_retry_step();
    if (control & 1) fix(payload);
    std::vector<uint8_t> datagram;
    if (!(control & 16)) {
      datagram.resize(4);
      put_le32(datagram.data(), datagram_tag_server);
    }
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    const size_t cut = datagram.size() < size_t(server_receive_size) ? datagram.size() : size_t(server_receive_size);
    server_receive(datagram.data(), cut, (control & 4) ? datagram.size() + 1 : datagram.size(),
                   peer, (control & 8) ? uint16_t(peer_port + 1) : peer_port);
    server_reply_check();
    const uint16_t r = step(0, name);
    if (r != 0xFFFF && r > 100) __builtin_trap();  // progress is 0..100
    server_retry_step();
  }
  server_link_reset();
  return 0;
}
