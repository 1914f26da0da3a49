// Lets real time pass for the server link's replies in tests and benchmarks
// that drive the ticks faster than real time. Called before each tick: when
// a request (or a repetition of it) has gone out since the last call, it
// waits until that transmission is settled before the ticks go on.
//
//   reply_pacer::none()       never waits: the ticks alone count (a server
//                             that is gone, or ticks paced by the caller)
//   reply_pacer::patient(ms)  waits up to `ms` for something to come back: for
//                             a server that answers every request
//   reply_pacer::told_by(s)   a content server started with --verbose, which
//                             may drop requests (--loss) or spoil replies
//                             (--corrupt): waits until the reply to this very
//                             transmission has come in, or the server's log
//                             says it dropped the request
//
// With told_by nothing is ever left in flight when the ticks go on: a
// request is repeated only because it was lost or its reply was spoiled,
// never because a busy machine made its reply slower than the ticks (which
// would let repetitions pile up faster than the server answers them).
// A pacer counts the transmissions from its making: make it while no
// request is out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class content_server_process;

class reply_pacer {
 public:
  static reply_pacer none() { return reply_pacer(0, nullptr); }
  static reply_pacer patient(uint32_t ms = 10000) { return reply_pacer(ms, nullptr); }
  static reply_pacer told_by(const content_server_process& server) { return reply_pacer(10000, &server); }

  // Before a tick.
  void before_tick();
  // Transmissions settled so far and, with told_by, how many of them the
  // server dropped (for messages when a test fails).
  uint32_t transmissions() const { return settled_; }
  uint32_t dropped() const { return dropped_; }

 private:
  reply_pacer(uint32_t patience_ms, const content_server_process* server);
  // The transmissions the link has made since the pacer was made.
  uint32_t sent();
  // Reads the server's log on from where it stopped; notes each request.
  void read_notes();

  uint32_t patience_ms_;
  const content_server_process* server_;
  uint16_t first_sequence_;
  uint16_t last_sequence_;
  uint8_t last_retries_;
  uint32_t repetitions_ = 0;
  uint32_t settled_ = 0;
  uint32_t dropped_ = 0;
  // The server's log: how far it was read, the line not yet ended, and for
  // each request noted since the pacer was made, whether it was dropped.
  uint64_t log_read_ = 0;
  std::string partial_;
  std::vector<bool> notes_;
  size_t notes_before_ = 0;  // requests the server had noted when the pacer was made
};
