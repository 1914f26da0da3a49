// Placeholder until the controller link lands: no controller is ever found.
#include "controller_link/link.h"

int32_t link_connected = 0;
uint8_t link_transport = 0;
int32_t hid_state = 0;
int32_t poll_counter = 0;
int32_t link_status_shown = 0;
uint8_t tx_packet[256] = {};
char local_host_address[17] = {};

bool sim_link_start() { return false; }
void local_host_lookup() {}
void link_poll() {}
void link_send(int) {}
void sim_link_close() {}
void link_reset() {
  link_connected = 0;
  link_transport = 0;
  hid_state = 0;
  poll_counter = 0;
  link_status_shown = 0;
  local_host_address[0] = 0;
}
