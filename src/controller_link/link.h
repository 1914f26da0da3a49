// The connection manager: finds a controller on USB HID, as the simulator
// program, or behind the serial bridge, reads its request packets on the
// current transport and sends the replies the command handler composes.
#pragma once
#include <cstddef>
#include <cstdint>

extern int32_t link_connected;     // > 0 while a controller is connected
extern uint8_t link_transport;     // 0 serial bridge, 1 HID, 2 simulator
extern int32_t hid_state;          // hid_ok while the HID device is open and works
extern int32_t poll_counter;
extern int32_t link_status_shown;  // the Main page's controller indicator
// The reply being composed (content from byte 0; the checksum goes after it).
extern uint8_t tx_packet[256];
// This PC's own address as dotted text; the simulator's datagrams go there.
extern char local_host_address[17];

// First tick, in this order after the server link: the simulator link's
// sockets and receive thread, then the local address.
bool sim_link_start();
void local_host_lookup();
// Every tick after the first.
void link_poll();
// Appends the checksum to tx_packet[0..length-1] and sends it on the
// current transport.
void link_send(int length);

// The end sequence closes the simulator link's sockets.
void sim_link_close();
// Back to a link that was never started (start-up of the core and tests).
void link_reset();

enum : uint8_t {
  link_transport_bridge = 0,
  link_transport_hid = 1,
  link_transport_sim = 2,
};

// Whether the setup asks for the older (serial bridge) drivers. The pages
// register the query; without one the bridge is never polled.
extern bool (*link_bridge_option)();

// The controller's USB ids and the simulator program's executable name.
constexpr uint16_t hid_vendor_id = 0x04D8;
constexpr uint16_t hid_product_id = 0xF320;
constexpr int hid_wait_ms = 2000;
constexpr const char* sim_process_name = "ZA Vivazedev.exe";
// The largest packet (with its checksum) one simulator datagram carries.
constexpr int sim_max_packet = 252;

// The transports' own steps, open to the tests. The HID steps answer
// hid_ok (the controller found, the exchange or the write done) or
// hid_failed, and hid_state keeps the last answer: hid_ok while the device
// is open and its last exchange succeeded.
enum : int32_t { hid_failed = 0, hid_ok = 1 };
int hid_find();
int hid_exchange(uint8_t* buf);  // 65 bytes
int hid_write(const uint8_t* buf);  // 63 bytes: the reply length and 62 packet bytes
// Looks through every process for the simulator and remembers the one found.
bool sim_process_running();
// The per-tick check: whether the simulator found last still runs; only
// when it has gone are the other processes looked through again.
bool sim_process_check();
bool sim_send(int length);
// What the simulator link's receive thread does with one datagram: a
// datagram cut by the receive buffer, shorter than its tag, carrying
// another tag or sent from another machine is dropped; the payload of any
// other replaces the mailbox's.
void sim_receive_datagram(const uint8_t* data, size_t length, size_t full_length, uint32_t from_address);
// The port the simulator link receives on (0 when it is not open).
uint16_t sim_link_port();
// Whether the simulator link could not have its receive port (another
// program holds it): a simulator then counts as connected but is never
// heard.
bool sim_link_port_taken();
// Called with every packet link_send sends (checksum included), before it
// is framed; tests watch the replies through it.
extern void (*link_send_tap)(const uint8_t* packet, int length);
