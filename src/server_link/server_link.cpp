// The server link: request/reply over one UDP socket, repetition on the
// tick, and the file information and download operations.
#include "server_link/server_link.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/datagram.h"
#include "base/le.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "storage/fs.h"

uint8_t request_buffer[2048];
uint8_t retry_buffer[2048];
uint16_t retry_length = 0;
uint16_t request_sequence = 0;
uint8_t retries_left = 0;
uint8_t awaiting_reply = 0;
uint16_t retry_timer = 0;
uint8_t server_reachable = 0;

uint8_t reply_buffer[server_receive_size];
uint16_t reply_length = 0;
uint8_t reply_received = 0;
uint8_t reply_ready = 0;

char info_revision[7] = {};
uint32_t info_length = 0;
uint32_t download_total = 0;
uint32_t download_remaining = 0;
uint32_t download_received = 0;
uint16_t chunk_size = 0;
uint8_t download_buffer[server_file_max];
uint32_t download_fill = 0;

uint32_t server_peer_address = 0;
uint16_t server_peer_port = 0;

namespace {
plat_udp* link_socket = nullptr;
uint16_t port_in_use = 0;      // the local port another program held at the start
bool download_no_room = false;  // the last download was refused by a full store

// The hand-off between the receive thread and the tick: the thread only
// fills the mailbox under the lock; the tick looks at it under the same lock.
std::mutex mailbox_lock;
std::condition_variable mailbox_filled;
uint8_t mailbox[server_receive_size];
uint16_t mailbox_length = 0;
// Datagrams that have come in so far (placed or not), and how many had come
// at the last transmission (for server_link_wait).
uint32_t arrived_count = 0;
uint32_t arrived_at_send = 0;

enum : uint16_t { op_idle = 0, op_waiting = 1, op_information = 2, op_chunks = 3 };

// A stepping operation's state, its last result and the name it was started
// with, cut as it travels (each request is sent in the step that builds it).
// The name is fixed at the start: the caller's text may change meanwhile.
struct operation {
  uint16_t state = op_idle;
  uint16_t result = 0;
  char name[server_name_field] = {};
};
operation info_op;
operation download_op;

uint16_t sum16(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return uint16_t(s);
}

bool server_send(const uint8_t* payload, uint16_t length) {
  if (length > server_payload_max || !link_socket) return false;
  uint8_t datagram[datagram_tag_size + server_payload_max];
  put_le32(datagram, datagram_tag_assistant);
  std::memcpy(datagram + datagram_tag_size, payload, length);
  {
    std::lock_guard<std::mutex> g(mailbox_lock);
    arrived_at_send = arrived_count;
  }
  if (plat_udp_send_to(link_socket, server_peer_address, server_peer_port, datagram,
                       size_t(length) + datagram_tag_size))
    return true;
  // A socket that cannot send is given up for the rest of the run.
  plat_udp_close(link_socket);
  link_socket = nullptr;
  return false;
}

void receive_callback(void*, const uint8_t* data, size_t length, size_t full_length, plat_ipv4 from,
                      uint16_t port) {
  server_receive(data, length, full_length, from, port);
}

// Whether a reply with status 1 carries every field its request asks for:
// a short one is treated as not matching, so the request is repeated instead
// of being read past its end. An information reply must also name the file
// that was asked about.
bool reply_complete(const uint8_t* reply, uint16_t length) {
  if (retry_length < 5) return true;
  const uint8_t command = retry_buffer[0];
  if (command == server_cmd_info) {
    if (length < server_info_reply + 4) return false;
    return text_compare(reinterpret_cast<const char*>(reply + 1),
                        reinterpret_cast<const char*>(retry_buffer + 1), server_name_field) == 0;
  }
  if (command == server_cmd_chunk && retry_length >= server_chunk_request + 4) {
    const uint16_t count = le16(retry_buffer + 44);
    return length >= 2u + count + 4u;
  }
  return true;
}

// The bounded name field of a request: the name and zeros after it.
void put_name(uint8_t* field, const char* name) {
  std::memset(field, 0, server_name_field);
  text_copy(name, reinterpret_cast<char*>(field), server_name_field);
}

// An operation begins: its name is the one that travels, at most 31
// characters, so the reply's echo and the stored file's header compare
// equal to it.
void begin(operation& op, uint16_t state, const char* name) {
  text_copy(name ? name : "", op.name, sizeof op.name);
  op.result = 0;
  op.state = state;
  reply_ready = 0;
  request_buffer[0] = server_cmd_info;
  put_name(request_buffer + 1, op.name);
  server_request(server_info_request);
}

// A reply the operation does not take leaves its request outstanding: the
// repetitions go on as if it had never come.
void ignore_reply() {
  awaiting_reply = 1;
}

// The operations take a reply in the tick after it has arrived: when the
// tick's own check has not yet seen it, they look for it themselves.
void take_reply() {
  if (!reply_ready) server_reply_check();
}

bool reply_names(const char* name) {
  char echoed[server_name_field] = {};
  text_copy(reinterpret_cast<const char*>(reply_buffer + 1), echoed, sizeof echoed);
  return text_compare(echoed, name, server_name_field) == 0;
}

// An operation that waits must have a request outstanding or a reply to
// take; otherwise nothing could ever end the wait.
bool stranded() { return !awaiting_reply && !reply_ready; }

void copy_stamp() {
  text_copy(reinterpret_cast<const char*>(reply_buffer + 1 + server_name_field), info_revision,
            sizeof info_revision);
}

void request_chunk(const char* name) {
  chunk_size = uint16_t(download_remaining < uint32_t(server_chunk_max) ? download_remaining
                                                                         : uint32_t(server_chunk_max));
  request_buffer[0] = server_cmd_chunk;
  put_name(request_buffer + 1, name);
  std::memset(request_buffer + 33, 0, server_stamp_field);
  text_copy(info_revision, reinterpret_cast<char*>(request_buffer + 33), server_stamp_field);
  put_le32(request_buffer + 40, download_received);
  put_le16(request_buffer + 44, chunk_size);
  server_request(server_chunk_request);
}

// Stores the completed download. The new file is written in full first; only
// then is an older file of the same name removed, so a failed store keeps it.
// Bytes whose header is not valid, or names another file than the one asked
// for, are not stored at all: a server must not replace any other file.
// A store without room for the file is no fault of the server: the caller
// learns it from server_download_no_room and tells the user.
bool store_download(const char* name) {
  char carried[fs_name_size] = {};
  if (fs_header_name(download_buffer, download_fill, carried) == 0 ||
      text_compare(carried, name, fs_name_size) != 0)
    return false;
  fs_run();
  const int created = fs_create(download_fill);
  bool written = created == fs_ok;
  if (created == fs_no_room || created == fs_directory_full) download_no_room = true;
  if (written) {
    fs_run();
    written = fs_append_all(download_buffer, download_fill) == fs_ok;
    fs_run();
  }
  if (!written) return false;
  const int last = int(fs_header.file_count) - 1;
  if (last >= 0) {
    const int16_t older = fs_find(name);
    if (older >= 0 && older < last) {
      fs_delete(older);
      fs_run();
    }
  }
  return true;
}
}  // namespace

void server_receive(const uint8_t* data, size_t length, size_t full_length, uint32_t from_address,
                    uint16_t from_port) {
  std::lock_guard<std::mutex> g(mailbox_lock);
  ++arrived_count;
  mailbox_filled.notify_all();
  // A datagram larger than the buffer arrived cut: it is dropped whole.
  if (full_length > length || length > size_t(server_receive_size)) return;
  if (length < size_t(datagram_tag_size)) return;
  if (le32(data) != datagram_tag_server) return;
  // Only the server's replies are taken, from its address (whatever port it
  // answers from).
  (void)from_port;
  if (from_address != server_peer_address) return;
  mailbox_length = uint16_t(length - datagram_tag_size);
  std::memcpy(mailbox, data + datagram_tag_size, mailbox_length);
  reply_received = 1;
}

bool server_link_start() {
  if (link_socket) return true;
  plat_ipv4 address = 0;
  if (!plat_ipv4_parse(settings.server_address, address)) return false;
  server_peer_address = address;
  server_peer_port = settings.server_port;
  plat_udp* s = plat_udp_create();
  if (!s) return false;
  if (!plat_udp_bind(s, nullptr, settings.server_local_port)) {
    // Remembered, so the user is told what really stands in the way
    // instead of a server that does not answer.
    if (plat_udp_bind_error(s, nullptr, 0) == plat_udp_bind_in_use) port_in_use = settings.server_local_port;
    plat_udp_close(s);
    return false;
  }
  link_socket = s;
  if (!plat_udp_start_receiver(s, server_receive_size, receive_callback, nullptr)) {
    plat_udp_close(s);
    link_socket = nullptr;
    return false;
  }
  return true;
}

bool server_link_open() { return link_socket != nullptr; }

uint16_t server_link_port_in_use() { return link_socket ? 0 : port_in_use; }

bool server_download_no_room() { return download_no_room; }

uint16_t server_link_local_port() { return link_socket ? plat_udp_local_port(link_socket) : 0; }

void server_request(uint16_t length) {
  if (length + 4u > sizeof request_buffer) return;
  ++request_sequence;
  put_le16(request_buffer + length, request_sequence);
  put_le16(request_buffer + length + 2, sum16(request_buffer, size_t(length) + 2));
  retry_length = uint16_t(length + 4);
  std::memcpy(retry_buffer, request_buffer, retry_length);
  server_send(retry_buffer, retry_length);
  retries_left = uint8_t(server_retries);
  awaiting_reply = 1;
  retry_timer = 0;
}

void server_reply_check() {
  std::lock_guard<std::mutex> g(mailbox_lock);
  if (!reply_received || !awaiting_reply) return;
  const uint16_t n = mailbox_length;
  // Status, sequence and sum at the least; anything else is not a reply.
  if (n < 5) return;
  if (le16(mailbox + n - 2) != sum16(mailbox, n - 2u)) return;
  if (le16(mailbox + n - 4) != request_sequence) return;
  if (mailbox[0] == server_status_ok && !reply_complete(mailbox, n)) return;
  std::memcpy(reply_buffer, mailbox, n);
  reply_length = n;
  awaiting_reply = 0;
  reply_ready = 1;
  server_reachable = 1;
  reply_received = 0;
}

void server_retry_step() {
  if (!awaiting_reply) return;
  retry_timer = uint16_t(retry_timer + 10);
  if (retry_timer <= server_retry_ms) return;
  if (retries_left == 0) {
    server_reachable = 0;
    awaiting_reply = 0;
    return;
  }
  server_send(retry_buffer, retry_length);
  --retries_left;
  retry_timer = 0;
}

uint16_t server_file_info(int start, const char* name) {
  operation& op = info_op;
  if (start) {
    begin(op, op_waiting, name);
    return op.result;
  }
  if (op.state != op_waiting) {
    op.result = 0;
    return op.result;
  }
  take_reply();
  if (reply_ready) {
    reply_ready = 0;
    if (reply_buffer[0] == server_status_ok) {
      if (reply_names(op.name)) {
        copy_stamp();
        info_length = le32(reply_buffer + 1 + server_name_field + server_stamp_field);
        op.result = server_step_done;
        op.state = op_idle;
        return op.result;
      }
      ignore_reply();
    } else {
      op.result = server_step_failed;
    }
  }
  // The tenth repetition has gone out: its reply is not waited for.
  if (retries_left == 0 || stranded()) op.result = server_step_failed;
  return op.result;
}

uint16_t server_download(int start, const char* name) {
  operation& op = download_op;
  if (start) {
    download_received = 0;
    download_no_room = false;
    begin(op, op_information, name);
    return op.result;
  }
  if (op.state != op_information && op.state != op_chunks) return op.result;
  take_reply();
  if (reply_ready) {
    reply_ready = 0;
    if (reply_buffer[0] != server_status_ok) {
      op.result = server_step_failed;
    } else if (op.state == op_information) {
      if (!reply_names(op.name)) {
        ignore_reply();
      } else {
        copy_stamp();
        download_total = le32(reply_buffer + 1 + server_name_field + server_stamp_field);
        if (download_total == 0) {
          // Nothing to fetch and nothing to store.
          op.result = server_step_done;
          op.state = op_idle;
          return op.result;
        }
        if (download_total > server_file_max) {
          // Told at once: the file could never fit the buffer.
          plat_message_box("Message", server_too_big_text);
          op.result = server_step_failed;
          op.state = op_idle;
          return op.result;
        }
        download_remaining = download_total;
        download_fill = 0;
        download_received = 0;
        op.state = op_chunks;
        request_chunk(op.name);
      }
    } else {
      if (download_fill + chunk_size > server_file_max) {
        plat_message_box("Message", server_too_big_text);
        op.result = server_step_failed;
        op.state = op_idle;
        return op.result;
      }
      std::memcpy(download_buffer + download_fill, reply_buffer + 2, chunk_size);
      download_fill += chunk_size;
      download_received += chunk_size;
      const uint32_t percent = uint32_t(uint64_t(download_received) * 100u / download_total);
      op.result = uint16_t(percent > 99 ? 99 : percent);
      download_remaining -= chunk_size;
      if (download_remaining > 0) {
        request_chunk(op.name);
      } else {
        op.state = op_idle;
        op.result = store_download(op.name) ? server_step_done : server_step_failed;
        return op.result;
      }
    }
  }
  if ((retries_left == 0 || stranded()) && (op.state == op_information || op.state == op_chunks))
    op.result = server_step_failed;
  return op.result;
}

void server_link_close() {
  if (link_socket) plat_udp_close(link_socket);
  link_socket = nullptr;
}

void server_link_reset() {
  server_link_close();
  port_in_use = 0;
  download_no_room = false;
  std::memset(request_buffer, 0, sizeof request_buffer);
  std::memset(retry_buffer, 0, sizeof retry_buffer);
  retry_length = 0;
  request_sequence = 0;
  retries_left = 0;
  awaiting_reply = 0;
  retry_timer = 0;
  server_reachable = 0;
  reply_length = 0;
  reply_ready = 0;
  {
    std::lock_guard<std::mutex> g(mailbox_lock);
    reply_received = 0;
    mailbox_length = 0;
    arrived_count = 0;
    arrived_at_send = 0;
  }
  info_revision[0] = 0;
  info_length = 0;
  download_total = 0;
  download_remaining = 0;
  download_received = 0;
  chunk_size = 0;
  download_fill = 0;
  info_op = operation{};
  download_op = operation{};
  server_peer_address = 0;
  server_peer_port = 0;
}

bool server_link_wait(uint32_t ms) {
  std::unique_lock<std::mutex> g(mailbox_lock);
  return mailbox_filled.wait_for(g, std::chrono::milliseconds(ms), [] { return arrived_count != arrived_at_send; });
}
