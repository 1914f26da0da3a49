// UDP sockets for the two links (controller simulator and content server):
// create, bind, send to an IPv4 address, and one blocking receive thread per
// socket that hands every datagram to a callback. The callback runs on the
// receive thread; it must only copy the datagram into its owner's mailbox
// under the owner's lock.
#pragma once
#include <cstddef>
#include <cstdint>

struct plat_udp;

// An IPv4 address in host order: 127.0.0.1 is 0x7F000001.
using plat_ipv4 = uint32_t;

// Called for each datagram: `data` holds min(full_length, buffer size) bytes;
// full_length larger than `length` means the datagram did not fit the
// receive buffer and was cut.
using plat_udp_receiver = void (*)(void* context, const uint8_t* data, size_t length, size_t full_length,
                                   plat_ipv4 from_address, uint16_t from_port);

// A new socket, or nullptr when the system refuses one.
plat_udp* plat_udp_create();
// Binds to `address` (nullptr or "" = any local address) and `port`
// (0 = any free port). false when the address is malformed or taken.
bool plat_udp_bind(plat_udp* socket, const char* address, uint16_t port);
// Why the socket's last bind failed: plat_udp_bind_ok when it did not,
// plat_udp_bind_in_use when another socket (of this or another program)
// holds the port, plat_udp_bind_other for any other reason. `reason` (may be
// nullptr) gets the system's own words for it, at most size - 1 characters.
enum : int { plat_udp_bind_ok = 0, plat_udp_bind_in_use = 1, plat_udp_bind_other = 2 };
int plat_udp_bind_error(const plat_udp* socket, char* reason, size_t size);
// The port the socket is bound to (0 when not bound).
uint16_t plat_udp_local_port(const plat_udp* socket);
// Sends one datagram; false when the address is malformed or the system
// refuses the send.
bool plat_udp_send(plat_udp* socket, const char* address, uint16_t port, const void* data, size_t length);
bool plat_udp_send_to(plat_udp* socket, plat_ipv4 address, uint16_t port, const void* data, size_t length);
// Starts the receive thread with a buffer of `buffer_size` bytes. The thread
// ends when the socket is closed or the receive fails for good.
bool plat_udp_start_receiver(plat_udp* socket, size_t buffer_size, plat_udp_receiver receiver, void* context);
// Closes the socket and waits for its receive thread to end. Null is allowed.
void plat_udp_close(plat_udp* socket);

// "a.b.c.d" -> address; false for anything else.
bool plat_ipv4_parse(const char* text, plat_ipv4& address);
// Writes "a.b.c.d" (at most 15 characters and a NUL) into `text`.
void plat_ipv4_format(plat_ipv4 address, char* text, size_t size);
// The PC's own IPv4 address as the host name resolves it (the first address
// of the lookup), written as "a.b.c.d"; false and an empty text when the
// name cannot be found or resolved.
bool plat_local_host_address(char* text, size_t size);
