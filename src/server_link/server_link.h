// The link to the maker's content server: one UDP socket, requests repeated
// once a second until a matching reply arrives (ten repetitions at most),
// and two stepping operations on top: a file's information, and a whole
// file downloaded into the store.
#pragma once
#include <cstdint>

// 1 after a valid reply, 0 when a request was given up (the Main page's
// server indicator).
extern uint8_t server_reachable;
// The revision stamp and the length of the last information reply.
extern char info_revision[7];
extern uint32_t info_length;

// Opens the socket (the local port from the settings) and starts the
// receive thread. Once per run, at the first tick.
bool server_link_start();
// Every tick, after the controller connection manager, in this order.
void server_reply_check();
void server_retry_step();
// Stepping operations: call once with start != 0, then once per tick with
// start = 0 and the same name until 100 (done) or 0xFFFF (failed);
// server_download answers its progress 0..99 in between.
uint16_t server_file_info(int start, const char* name);
uint16_t server_download(int start, const char* name);

// The end sequence closes the socket.
void server_link_close();
// Back to a link that was never started (start-up of the core and tests).
void server_link_reset();
