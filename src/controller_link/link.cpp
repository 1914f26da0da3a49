// The connection manager and the three transports. Everything here runs on
// the tick, except the simulator link's receive thread, which only puts the
// latest accepted datagram into a one-entry mailbox under its lock.
#include "controller_link/link.h"

#include <atomic>
#include <mutex>

#include "base/datagram.h"
#include "base/le.h"
#include "base/settings.h"
#include "base/text.h"
#include "controller_link/ftdi_usb.h"
#include "controller_link/transfer.h"
#include "platform/hid.h"
#include "platform/process.h"
#include "platform/udp.h"

int32_t link_connected = 0;
uint8_t link_transport = 0;
int32_t hid_state = hid_failed;
int32_t poll_counter = 0;
int32_t link_status_shown = 0;
uint8_t tx_packet[256] = {};
char local_host_address[17] = {};
bool (*link_bridge_option)() = nullptr;
void (*link_send_tap)(const uint8_t* packet, int length) = nullptr;

namespace {
constexpr int attempt_interval = 50;  // an attempt when the counter has passed this
constexpr size_t receive_buffer = 256;

// The simulator mailbox: the receive thread fills it, the tick empties it.
std::mutex mailbox_lock;
uint8_t mailbox[receive_buffer];
uint16_t mailbox_length = 0;

plat_udp* sim_send_socket = nullptr;
plat_udp* sim_receive_socket = nullptr;
// Senders besides the loopback range whose datagrams count as this PC's:
// the address the host name resolves to and the configured simulator host.
std::atomic<uint32_t> own_address{0};
std::atomic<uint32_t> sim_host_address{0};
int32_t sim_process_id = 0;
bool sim_started = false;  // the link is started once per run, even if it failed
bool sim_port_taken = false;  // its receive port was held by another program

plat_hid* hid_device = nullptr;
int hid_input_length = 0;
int hid_output_length = 0;

// The packet being handled, copied out of the mailbox.
uint8_t rx_packet[receive_buffer];

bool bridge_option() { return link_bridge_option && link_bridge_option(); }

void hid_close() {
  plat_hid_close(hid_device);
  hid_device = nullptr;
}

bool sender_allowed(uint32_t from) {
  if ((from >> 24) == 127) return true;
  const uint32_t own = own_address.load();
  const uint32_t host = sim_host_address.load();
  return (own != 0 && from == own) || (host != 0 && from == host);
}

void receive_thunk(void*, const uint8_t* data, size_t length, size_t full_length, plat_ipv4 from, uint16_t) {
  sim_receive_datagram(data, length, full_length, from);
}

uint16_t mailbox_take(uint8_t* out) {
  std::lock_guard<std::mutex> g(mailbox_lock);
  const uint16_t n = mailbox_length;
  if (n) bytes_copy(mailbox, out, n);
  mailbox_length = 0;
  return n;
}

void close_sim_sockets() {
  plat_udp_close(sim_receive_socket);
  plat_udp_close(sim_send_socket);
  sim_receive_socket = nullptr;
  sim_send_socket = nullptr;
  std::lock_guard<std::mutex> g(mailbox_lock);
  mailbox_length = 0;
}

// Every 51 ticks while no controller is connected: HID first, then the
// simulator, then the serial bridge.
void connection_attempt() {
  // A bridge count that failed (-1) is "not connected" like 0: it must not
  // shut out the other transports for the rest of the run.
  if (link_connected <= 0) {
    bool found = false;
    if (hid_state == hid_failed) {
      hid_state = hid_find();
      if (hid_state == hid_ok) {
        link_connected = 1;
        link_transport = link_transport_hid;
        found = true;
      }
    }
    if (!found && sim_process_running()) {
      link_connected = 1;
      link_transport = link_transport_sim;
    }
  }
  if (link_connected <= 0 || link_transport == link_transport_bridge) {
    // With the option off the value stays as it is, so a bridge counted as
    // connected is kept until the option is on and the bridge counted anew.
    if (bridge_option()) {
      link_connected = ftdi_usb.device_count;
      if (link_connected > 0) link_transport = link_transport_bridge;
    }
  }
  link_status_shown = link_connected;
}

struct hid_search {
  plat_hid* found = nullptr;
};

bool hid_visit(void* context, const char* path) {
  auto* search = static_cast<hid_search*>(context);
  plat_hid* device = plat_hid_open(path);
  if (!device) return false;
  uint16_t vendor = 0, product = 0;
  if (plat_hid_attributes(device, vendor, product) && vendor == hid_vendor_id && product == hid_product_id) {
    search->found = device;
    return true;
  }
  plat_hid_close(device);
  return false;
}
}  // namespace

int hid_find() {
  hid_search search;
  plat_hid_enumerate(hid_visit, &search);
  if (!search.found) return hid_failed;
  hid_close();
  hid_device = search.found;
  int input = 0, output = 0;
  if (!plat_hid_report_lengths(hid_device, input, output)) input = output = 0;
  // Reports are at most the report id and 64 bytes.
  hid_input_length = input < 2 ? 65 : input > 65 ? 65 : input;
  hid_output_length = output < 2 ? 65 : output > 65 ? 65 : output;
  return hid_ok;
}

int hid_exchange(uint8_t* buf) {
  if (!hid_device) return hid_failed;
  // The poll report: id 0, 0x01; the other bytes mean nothing and are 0.
  uint8_t report[65] = {};
  report[1] = 0x01;
  if (plat_hid_write(hid_device, report, hid_output_length, hid_wait_ms) <= 0) return hid_failed;
  uint8_t input[65] = {};
  const int got = plat_hid_read(hid_device, input, hid_input_length, hid_wait_ms);
  if (got <= 0) return hid_failed;
  for (int i = 0; i < 65; ++i) buf[i] = 0;
  // The input report without its id: the packet length, then the packet.
  for (int i = 1; i < got && i < 65; ++i) buf[i - 1] = input[i];
  return hid_ok;
}

int hid_write(const uint8_t* buf) {
  if (!hid_device) return hid_failed;
  uint8_t report[65] = {};
  report[1] = 0x02;
  for (int i = 0; i < 63; ++i) report[2 + i] = buf[i];
  return plat_hid_write(hid_device, report, hid_output_length, hid_wait_ms) > 0 ? hid_ok : hid_failed;
}

bool sim_process_running() {
  sim_process_id = plat_process_find(sim_process_name);
  return sim_process_id != 0;
}

bool sim_process_check() {
  if (sim_process_id == 0) return false;
  if (plat_process_is(sim_process_id, sim_process_name)) return true;
  // The simulator found last has ended; another may run.
  return sim_process_running();
}

bool sim_link_start() {
  if (sim_started) return false;
  sim_started = true;
  plat_ipv4 host = 0;
  sim_host_address.store(settings.sim_host[0] && plat_ipv4_parse(settings.sim_host, host) ? host : 0);
  sim_send_socket = plat_udp_create();
  sim_receive_socket = plat_udp_create();
  if (!sim_send_socket || !sim_receive_socket) {
    close_sim_sockets();
    return false;
  }
  if (!plat_udp_bind(sim_receive_socket, nullptr, settings.sim_in_port)) {
    sim_port_taken = true;
    return false;
  }
  return plat_udp_start_receiver(sim_receive_socket, receive_buffer, receive_thunk, nullptr);
}

void sim_receive_datagram(const uint8_t* data, size_t length, size_t full_length, uint32_t from_address) {
  // A datagram larger than the buffer arrives cut: it is dropped, and the
  // receive loop goes on.
  if (!data || full_length != length || length > receive_buffer) return;
  if (length <= size_t(datagram_tag_size)) return;  // no payload behind the tag
  if (!sender_allowed(from_address)) return;
  if (le32(data) != datagram_tag_simulator) return;
  const uint16_t payload = uint16_t(length - datagram_tag_size);
  std::lock_guard<std::mutex> g(mailbox_lock);
  bytes_copy(data + datagram_tag_size, mailbox, payload);
  mailbox_length = payload;
}

uint16_t sim_link_port() { return plat_udp_local_port(sim_receive_socket); }

bool sim_link_port_taken() { return sim_port_taken; }

bool sim_send(int length) {
  if (length < 0 || length > sim_max_packet) return false;
  if (!sim_send_socket) return false;  // never opened, or closed after a failed send
  uint8_t datagram[datagram_tag_size + sim_max_packet];
  put_le32(datagram, datagram_tag_assistant);
  bytes_copy(tx_packet, datagram + datagram_tag_size, uint16_t(length));
  // The simulator runs on this PC: the configured host, else the address the
  // host name resolves to, else the loopback address when that lookup failed.
  const char* to = settings.sim_host[0] ? settings.sim_host : local_host_address[0] ? local_host_address : "127.0.0.1";
  plat_ipv4 address = 0;
  if (!plat_ipv4_parse(to, address)) return false;  // a host setting that is no address: nothing to close
  if (plat_udp_send_to(sim_send_socket, address, settings.sim_out_port, datagram,
                       size_t(datagram_tag_size + length)))
    return true;
  // The link is dead until the program starts again.
  close_sim_sockets();
  return false;
}

void local_host_lookup() {
  plat_local_host_address(local_host_address, sizeof local_host_address);
  plat_ipv4 a = 0;
  own_address.store(local_host_address[0] && plat_ipv4_parse(local_host_address, a) ? a : 0);
}

void link_poll() {
  if (poll_counter > attempt_interval) {
    poll_counter = 0;
    connection_attempt();
  }
  ++poll_counter;
  const int n = bridge_option() ? ftdi_usb.Poll() : 0;
  const uint16_t m = mailbox_take(rx_packet);
  switch (link_transport) {
    case link_transport_bridge:
      // [count][a byte not interpreted][packet]: shorter frames carry none.
      if (n >= 3) {
        uint8_t frame[256];
        if (ftdi_usb.CopyFrame(frame)) handle_controller_packet(frame + 2, n - 2);
      }
      break;
    case link_transport_hid:
      if (link_connected > 0) {
        uint8_t buf[65] = {};
        const int r = hid_exchange(buf);
        hid_state = r;
        if (r == hid_ok) {
          const uint8_t length = buf[0];
          // Up to 63 packet bytes fit a report; a larger length is invalid.
          if (length > 0 && length <= 63) handle_controller_packet(buf + 1, length);
        } else {
          hid_state = hid_failed;
          link_connected = 0;
          hid_close();
        }
      }
      break;
    case link_transport_sim:
      if (m > 0) handle_controller_packet(rx_packet, m);
      if (!sim_process_check()) link_connected = 0;
      break;
    default:
      break;
  }
  controller_write_watch(10);
}

void link_send(int length) {
  const int total = AddCheckSum(length) & 0xFF;
  if (link_send_tap) link_send_tap(tx_packet, total);
  switch (link_transport) {
    case link_transport_bridge: {
      uint8_t frame[257];
      frame[0] = uint8_t(total);
      bytes_copy(tx_packet, frame + 1, uint16_t(total));
      ftdi_usb.Write(frame, total + 1);
      break;
    }
    case link_transport_hid:
      // A report carries the length and 62 packet bytes; a longer reply
      // than 64 bytes is not sent at all.
      if (total <= 64 && hid_state == hid_ok) {
        uint8_t buf[65] = {};
        buf[0] = uint8_t(total);
        bytes_copy(tx_packet, buf + 1, uint16_t(total));
        hid_state = hid_write(buf);
      }
      break;
    case link_transport_sim:
      sim_send(total);
      break;
    default:
      break;
  }
}

void sim_link_close() { close_sim_sockets(); }

void link_reset() {
  close_sim_sockets();
  hid_close();
  link_connected = 0;
  link_transport = 0;
  hid_state = hid_failed;
  poll_counter = 0;
  link_status_shown = 0;
  local_host_address[0] = 0;
  own_address.store(0);
  sim_host_address.store(0);
  sim_process_id = 0;
  sim_started = false;
  sim_port_taken = false;
  hid_input_length = 0;
  hid_output_length = 0;
}
