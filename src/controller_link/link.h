// The connection manager: finds a controller on USB HID, as the simulator
// program, or behind the serial bridge, reads its request packets on the
// current transport and sends the replies the command handler composes.
#pragma once
#include <cstdint>

extern int32_t link_connected;     // > 0 while a controller is connected
extern uint8_t link_transport;     // 0 serial bridge, 1 HID, 2 simulator
extern int32_t hid_state;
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
