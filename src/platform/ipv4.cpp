// Dotted IPv4 addresses, read and written the same way on every system,
// and sending to one given in that form.
#include <cstdio>

#include "platform/udp.h"

bool plat_ipv4_parse(const char* text, plat_ipv4& address) {
  if (!text) return false;
  uint32_t parts[4];
  int count = 0;
  const char* p = text;
  while (count < 4) {
    if (*p < '0' || *p > '9') return false;
    uint32_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + uint32_t(*p - '0');
      if (++digits > 3 || v > 255) return false;
      ++p;
    }
    parts[count++] = v;
    if (count < 4) {
      if (*p != '.') return false;
      ++p;
    }
  }
  if (*p) return false;
  // The first part lands in the highest byte, so the value reads in the text's order.
  address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  return true;
}

void plat_ipv4_format(plat_ipv4 address, char* text, size_t size) {
  if (!text || size == 0) return;
  std::snprintf(text, size, "%u.%u.%u.%u", (address >> 24) & 255u, (address >> 16) & 255u, (address >> 8) & 255u,
                address & 255u);
}

bool plat_udp_send(plat_udp* s, const char* address, uint16_t port, const void* data, size_t length) {
  plat_ipv4 a = 0;
  // Text that does not parse fails without sending anything.
  if (!address || !plat_ipv4_parse(address, a)) return false;
  return plat_udp_send_to(s, a, port, data, length);
}
