// The link to the maker's content server: one UDP socket, requests repeated
// once a second until a matching reply arrives (ten repetitions at most),
// and two stepping operations on top: a file's information, and a whole
// file downloaded into the store.
//
// Datagrams: a 4-byte tag (base/datagram.h), then the payload. A request
// payload is the command byte and its fields, the 16-bit sequence number and
// the 16-bit sum of everything before it; a reply payload is the status byte
// (1 = ok) and its fields, the echoed sequence number and the sum.
#pragma once
#include <cstddef>
#include <cstdint>

// Protocol sizes and codes.
constexpr int server_payload_max = 508;       // the largest payload sent
constexpr int server_receive_size = 512;      // the receive buffer: tag and payload
constexpr int server_chunk_max = 400;         // file bytes asked for at once
constexpr uint32_t server_file_max = 4194304;  // the largest file a download takes
constexpr uint8_t server_cmd_info = 20;       // file information: name -> stamp, length
constexpr uint8_t server_cmd_chunk = 21;      // file chunk: name, stamp, offset, count -> bytes
constexpr uint8_t server_status_ok = 1;
constexpr int server_name_field = 32;         // name field of both commands
constexpr int server_stamp_field = 7;         // revision stamp field
constexpr int server_info_request = 33;       // command and name
constexpr int server_chunk_request = 46;      // command, name, stamp, offset, count
constexpr int server_info_reply = 44;         // status, name, stamp, length (before sequence and sum)
constexpr uint16_t server_retries = 10;       // repetitions after the first transmission
constexpr uint16_t server_retry_ms = 1000;    // a repetition once the timer exceeds this
constexpr uint16_t server_step_done = 100;
constexpr uint16_t server_step_failed = 0xFFFF;

// What the user is told.
constexpr const char* server_too_big_text = "Received File is too big";

// Request side (one request outstanding at a time).
extern uint8_t request_buffer[2048];  // payload being built: command and fields
extern uint8_t retry_buffer[2048];    // the last payload sent, for repetition
extern uint16_t retry_length;
extern uint16_t request_sequence;     // raised (wrapping) before each new request
extern uint8_t retries_left;          // repetitions still allowed
extern uint8_t awaiting_reply;        // 1 while a request waits for its reply
extern uint16_t retry_timer;          // ms since the last transmission, 10 per tick
// 1 after a valid reply, 0 when a request was given up (the Main page's
// server indicator).
extern uint8_t server_reachable;

// Reply side. The receive thread fills a mailbox of its own; the reply check
// copies a matching reply out of it into reply_buffer, so what the stepping
// operations read cannot change under them when another datagram arrives.
extern uint8_t reply_buffer[server_receive_size];
extern uint16_t reply_length;
extern uint8_t reply_received;  // the mailbox holds a datagram not yet matched
extern uint8_t reply_ready;     // reply_buffer holds the reply to the request

// File transfer state (one transfer at a time).
extern char info_revision[7];  // stamp of the last information reply
extern uint32_t info_length;   // length from the last reply of server_file_info
extern uint32_t download_total;
extern uint32_t download_remaining;
extern uint32_t download_received;
extern uint16_t chunk_size;
extern uint8_t download_buffer[server_file_max];
extern uint32_t download_fill;

// Opens the socket (the local port from the settings) and starts the
// receive thread. Once per run, at the first tick. false leaves the link
// closed: requests are then never answered and fail after their repetitions.
bool server_link_start();
// Whether the socket is open (started and not closed by a failed send).
bool server_link_open();
// The local port the link could not bind because another program (a
// content server on this PC, say) holds it; 0 when that is not why the
// link is closed.
uint16_t server_link_port_in_use();
// The local port the socket is bound to (0 when closed).
uint16_t server_link_local_port();
// Appends the sequence number and the sum to request_buffer[0..length-1],
// keeps a copy for repetition, sends it and arms the repetition.
void server_request(uint16_t length);
// Every tick, after the controller connection manager, in this order.
void server_reply_check();
void server_retry_step();
// Stepping operations: call once with start != 0, then once per tick with
// start = 0 and the same name until 100 (done) or 0xFFFF (failed);
// server_download answers its progress 0..99 in between.
uint16_t server_file_info(int start, const char* name);
uint16_t server_download(int start, const char* name);
// Whether the last download failed only because the store had no room for
// the file (or no directory entry left): the server sent it whole, and its
// bytes are still in download_buffer[0 .. download_fill). Nothing was
// stored and an older copy of the file stays. Cleared by the next start.
bool server_download_no_room();

// The end sequence closes the socket.
void server_link_close();
// Back to a link that was never started (start-up of the core and tests).
void server_link_reset();

// The receive thread's handling of one datagram (`data` holds `length` of
// its `full_length` bytes), open to tests and the fuzz target so they can
// hand the link datagrams without a socket.
void server_receive(const uint8_t* data, size_t length, size_t full_length, uint32_t from_address,
                    uint16_t from_port);
// The server's address and port as the link checks senders against them
// (set by server_link_start; tests feeding server_receive set them too).
extern uint32_t server_peer_address;
extern uint16_t server_peer_port;
// For tests and benchmarks that drive the ticks faster than real time:
// waits up to `ms` milliseconds until a datagram (taken or not) has come in
// since the last transmission; true when one has.
bool server_link_wait(uint32_t ms);
