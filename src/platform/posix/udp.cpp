// UDP sockets on POSIX: one datagram socket per plat_udp and, once started,
// one thread blocked in recvfrom.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

// closing is written by plat_udp_close and read by receive_loop on the receiver thread, so it is
// atomic.
struct plat_udp {
  int fd = -1;
  int bind_errno = 0;  // errno of the last bind that failed, 0 when it did not
  std::thread thread;
  std::atomic<bool> closing{false};
};

namespace {
// Takes the address and port in host byte order and stores them in network order.
sockaddr_in make_address(plat_ipv4 address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

// Runs on the receiver thread until closing is set or recvfrom fails with an error other than an
// interrupt, a spurious wake or a refusal left by an earlier send. A buffer size of zero still
// gets one byte.
void receive_loop(plat_udp* s, size_t buffer_size, plat_udp_receiver receiver, void* context) {
  std::vector<uint8_t> buffer(buffer_size ? buffer_size : 1);
  while (!s->closing.load()) {
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    // MSG_TRUNC makes the call report the datagram's real length, so a
    // datagram larger than the buffer is seen as such instead of silently
    // arriving cut.
    const ssize_t n = ::recvfrom(s->fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED) continue;
      break;
    }
    // The flag is checked again because the wake-up caused by plat_udp_close must not reach the
    // receiver.
    if (s->closing.load()) break;
    if (from.sin_family != AF_INET) continue;
    // The receiver gets the stored length and the full length. For example, with a 512-byte buffer
    // and a 1500-byte datagram it gets 512 bytes, with 1500 as the full length.
    const size_t full = size_t(n);
    receiver(context, buffer.data(), full < buffer.size() ? full : buffer.size(), full,
             ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
  }
}
}  // namespace

plat_udp* plat_udp_create() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  plat_udp* s = new plat_udp;
  s->fd = fd;
  return s;
}

// A null or empty address binds to every interface. An address that does not parse returns false
// and leaves bind_errno as it was.
bool plat_udp_bind(plat_udp* s, const char* address, uint16_t port) {
  if (!s) return false;
  plat_ipv4 a = 0;  // INADDR_ANY
  if (address && *address && !plat_ipv4_parse(address, a)) return false;
  const sockaddr_in sa = make_address(a, port);
  const bool bound = ::bind(s->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
  s->bind_errno = bound ? 0 : errno;
  return bound;
}

// reason is emptied first so that it is empty whenever the result is ok.
int plat_udp_bind_error(const plat_udp* s, char* reason, size_t size) {
  if (reason && size > 0) reason[0] = 0;
  if (!s || s->bind_errno == 0) return plat_udp_bind_ok;
  if (reason && size > 0) std::snprintf(reason, size, "%s", std::strerror(s->bind_errno));
  return s->bind_errno == EADDRINUSE ? plat_udp_bind_in_use : plat_udp_bind_other;
}

// After binding to port 0, this reports the port the system chose. It returns 0 when getsockname
// fails.
uint16_t plat_udp_local_port(const plat_udp* s) {
  if (!s) return 0;
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  if (::getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
  return ntohs(sa.sin_port);
}

// MSG_NOSIGNAL keeps a failed send from raising SIGPIPE. The send counts only if the whole
// datagram went out.
bool plat_udp_send_to(plat_udp* s, plat_ipv4 address, uint16_t port, const void* data, size_t length) {
  if (!s) return false;
  const sockaddr_in sa = make_address(address, port);
  const ssize_t n = ::sendto(s->fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return n == ssize_t(length);
}

// Each socket allows only one receiver thread. A failure to create the thread is returned as false
// instead of being thrown.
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
  // shutdown wakes a thread blocked in recvfrom on Linux; the close follows
  // once the thread is gone, so its descriptor cannot be reused under it.
  ::shutdown(s->fd, SHUT_RDWR);
  if (s->thread.joinable()) s->thread.join();
  ::close(s->fd);
  delete s;
}

// Writes the first IPv4 address that the host's own name resolves to. It returns false when there
// is none.
bool plat_local_host_address(char* text, size_t size) {
  if (!text || size == 0) return false;
  text[0] = 0;
  char name[1024] = {};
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
