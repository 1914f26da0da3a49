// UDP sockets with Winsock 2: one datagram socket per plat_udp and, once
// started, one thread blocked in recvfrom. Winsock is started with the first
// socket and stays up for the life of the process.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/udp.h"

struct plat_udp {
  SOCKET fd = INVALID_SOCKET;
  int bind_error = 0;  // WSAGetLastError of the last bind that failed, 0 when it did not
  std::thread thread;
  std::atomic<bool> closing{false};
};

namespace {
bool winsock_ready() {
  static const bool ok = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

sockaddr_in make_address(plat_ipv4 address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

void receive_loop(plat_udp* s, size_t buffer_size, plat_udp_receiver receiver, void* context) {
  std::vector<uint8_t> buffer(buffer_size ? buffer_size : 1);
  while (!s->closing.load()) {
    sockaddr_in from{};
    int from_length = sizeof from;
    const int n = ::recvfrom(s->fd, reinterpret_cast<char*>(buffer.data()), int(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &from_length);
    if (s->closing.load()) break;
    if (n == SOCKET_ERROR) {
      const int e = ::WSAGetLastError();
      // A datagram larger than the buffer arrives cut with WSAEMSGSIZE and
      // its real length is lost: it cannot be what a peer meant, so it is
      // dropped. An ICMP "port unreachable" for an earlier send shows up as
      // WSAECONNRESET on the next receive; the socket itself is fine.
      if (e == WSAEMSGSIZE || e == WSAECONNRESET || e == WSAEINTR || e == WSAEWOULDBLOCK ||
          e == WSAENETRESET)
        continue;
      break;
    }
    if (from.sin_family != AF_INET) continue;
    receiver(context, buffer.data(), size_t(n), size_t(n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
  }
}
}  // namespace

plat_udp* plat_udp_create() {
  if (!winsock_ready()) return nullptr;
  const SOCKET fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd == INVALID_SOCKET) return nullptr;
  // Sockets are not inherited by the programs this one starts.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(fd), HANDLE_FLAG_INHERIT, 0);
  // Two programs must never share a port, as on Linux (Windows would let
  // a second bind steal the first one's datagrams with SO_REUSEADDR).
  BOOL exclusive = TRUE;
  ::setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  plat_udp* s = new plat_udp;
  s->fd = fd;
  return s;
}

bool plat_udp_bind(plat_udp* s, const char* address, uint16_t port) {
  if (!s) return false;
  plat_ipv4 a = 0;
  if (address && *address && !plat_ipv4_parse(address, a)) return false;
  const sockaddr_in sa = make_address(a, port);
  const bool bound = ::bind(s->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
  s->bind_error = bound ? 0 : ::WSAGetLastError();
  return bound;
}

int plat_udp_bind_error(const plat_udp* s, char* reason, size_t size) {
  if (reason && size > 0) reason[0] = 0;
  if (!s || s->bind_error == 0) return plat_udp_bind_ok;
  if (reason && size > 0) {
    char text[256] = {};
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     DWORD(s->bind_error), 0, text, sizeof text, nullptr);
    // The system's text ends with a line break; a code it has no text for
    // is given as its number.
    size_t length = n;
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.'))
      --length;
    text[length] = 0;
    if (length > 0)
      std::snprintf(reason, size, "%s (error %d)", text, s->bind_error);
    else
      std::snprintf(reason, size, "Winsock error %d", s->bind_error);
  }
  // A port held by another program: WSAEADDRINUSE, or WSAEACCES where
  // that program holds it for its exclusive use.
  return s->bind_error == WSAEADDRINUSE || s->bind_error == WSAEACCES ? plat_udp_bind_in_use
                                                                       : plat_udp_bind_other;
}

uint16_t plat_udp_local_port(const plat_udp* s) {
  if (!s) return 0;
  sockaddr_in sa{};
  int length = sizeof sa;
  if (::getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
  return ntohs(sa.sin_port);
}

bool plat_udp_send_to(plat_udp* s, plat_ipv4 address, uint16_t port, const void* data, size_t length) {
  if (!s || length > 65507) return false;
  const sockaddr_in sa = make_address(address, port);
  const int n = ::sendto(s->fd, static_cast<const char*>(data), int(length), 0,
                         reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return n == int(length);
}

bool plat_udp_start_receiver(plat_udp* s, size_t buffer_size, plat_udp_receiver receiver, void* context) {
  if (!s || !receiver || s->thread.joinable()) return false;
  try {
    s->thread = std::thread(receive_loop, s, buffer_size, receiver, context);
  } catch (...) {
    return false;
  }
  return true;
}

void plat_udp_close(plat_udp* s) {
  if (!s) return;
  s->closing.store(true);
  // closesocket wakes a thread blocked in recvfrom on Windows (shutdown does
  // not); the handle value cannot be reused before the thread has seen the
  // error, since nothing else here opens sockets meanwhile.
  ::closesocket(s->fd);
  if (s->thread.joinable()) s->thread.join();
  delete s;
}

bool plat_local_host_address(char* text, size_t size) {
  if (!text || size == 0) return false;
  text[0] = 0;
  if (!winsock_ready()) return false;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
  bool ok = false;
  for (addrinfo* r = result; r; r = r->ai_next) {
    if (r->ai_family != AF_INET || !r->ai_addr) continue;
    const auto* sa = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
    plat_ipv4_format(ntohl(sa->sin_addr.s_addr), text, size);
    ok = true;
    break;
  }
  ::freeaddrinfo(result);
  return ok;
}
