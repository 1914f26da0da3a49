// The tags that open every UDP datagram of the assistant's two links, as
// little-endian 32-bit values. The peers see the bytes, and the bytes form
// one family: 81 74 23 91 for what the assistant sends (to the simulator and
// to the server alike), 82 74 23 91 for the simulator's datagrams and
// 83 74 23 91 for the server's replies. (Older notes print other hex values
// beside these bytes; the bytes are what goes over the wire.)
#pragma once
#include <cstdint>

constexpr uint32_t datagram_tag_assistant = 0x91237481;
constexpr uint32_t datagram_tag_simulator = 0x91237482;
constexpr uint32_t datagram_tag_server = 0x91237483;
constexpr int datagram_tag_size = 4;
