// Placeholder until the controller link lands: the state exists, packets
// are not handled.
#include "controller_link/transfer.h"

selection_entry selection[selection_size];
uint8_t selection_count = 0;
transfer_record transfer_list[transfer_list_size];
uint8_t list_source = 0;
uint8_t list_kind = 0;
uint16_t fetch_requests = 0;
uint16_t transfer_count = 0;
uint32_t transfer_total = 0;
uint16_t files_ready = 0;
uint8_t list_ready = 0;
uint32_t bytes_outstanding = 0;
uint8_t transfer_active = 0;
uint16_t packet_count = 0;
char controller_revision[6] = {};

void clear_selection() {
  selection_count = 0;
  for (selection_entry& e : selection) {
    e.active = 0;
    e.name[0] = 0;
    e.progress = 0;
    e.progress_shown = 0;
  }
}

void build_transfer_list() {}
void count_present_files() {}
void handle_controller_packet(const uint8_t*, int) {}

void transfer_reset() {
  for (selection_entry& e : selection) e = selection_entry{};
  selection_count = 0;
  for (transfer_record& r : transfer_list) r = transfer_record{};
  list_source = 0;
  list_kind = 0;
  fetch_requests = 0;
  transfer_count = 0;
  transfer_total = 0;
  files_ready = 0;
  list_ready = 0;
  bytes_outstanding = 0;
  transfer_active = 0;
  packet_count = 0;
  controller_revision[0] = 0;
}
