// What the server link tests share: a scripted server on a real UDP socket
// of the loopback address (in this process), and a driver that runs a
// stepping operation the way the Main page does, one step per tick.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/datagram.h"
#include "base/le.h"
#include "base/settings.h"
#include "platform/udp.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "support/harness.h"
#include "support/reply_pacer.h"

using byte_vector = std::vector<uint8_t>;

inline uint16_t test_sum16(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return uint16_t(s);
}

// A reply payload: the fields, the sequence number and the sum.
inline byte_vector reply_payload(byte_vector fields, uint16_t sequence) {
  fields.push_back(uint8_t(sequence));
  fields.push_back(uint8_t(sequence >> 8));
  const uint16_t s = test_sum16(fields.data(), fields.size());
  fields.push_back(uint8_t(s));
  fields.push_back(uint8_t(s >> 8));
  return fields;
}

// A store file: header and data.
inline byte_vector store_bytes(const std::string& name, const byte_vector& data, const char* category = "Picture") {
  byte_vector out(256);
  const int h = fs_make_header(out.data(), name.c_str(), "", category, "1.00");
  out.resize(size_t(h));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline byte_vector pattern(size_t n, uint32_t seed = 1) {
  byte_vector b(n);
  uint32_t x = seed * 2654435761u + 7;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    b[i] = uint8_t(x >> 24);
  }
  return b;
}

struct seen_request {
  uint8_t command = 0;
  std::string name;
  std::string stamp;
  uint32_t offset = 0;
  uint16_t count = 0;
  uint16_t sequence = 0;
};

// Serves files from memory; `script` may replace the datagrams it sends for
// a request (each a whole datagram, tag included), e.g. a spoiled reply the
// first time and the right one at the repetition.
class fake_server {
 public:
  using script_fn = std::function<std::vector<byte_vector>(const seen_request&, int times_seen,
                                                           const byte_vector& datagram)>;
  fake_server() {
    socket_ = plat_udp_create();
    EXPECT_TRUE(socket_ && plat_udp_bind(socket_, "127.0.0.1", 0));
    port_ = plat_udp_local_port(socket_);
    EXPECT_TRUE(plat_udp_start_receiver(socket_, 2048, &fake_server::take, this));
  }
  ~fake_server() { plat_udp_close(socket_); }
  uint16_t port() const { return port_; }
  plat_udp* socket() { return socket_; }

  void put(const std::string& name, byte_vector bytes, const std::string& stamp = "R0042") {
    std::lock_guard<std::mutex> g(lock_);
    files_[name] = {std::move(bytes), stamp};
  }
  void set_script(script_fn f) {
    std::lock_guard<std::mutex> g(lock_);
    script_ = std::move(f);
  }
  // Never answers (a server that is gone).
  void silence() {
    set_script([](const seen_request&, int, const byte_vector&) { return std::vector<byte_vector>{}; });
  }
  std::vector<seen_request> requests() {
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
  }
  // Waits (10 s at most) until `n` requests have come in.
  bool wait_requests(size_t n) {
    std::unique_lock<std::mutex> g(lock_);
    return arrived_.wait_for(g, std::chrono::seconds(10), [&] { return seen_.size() >= n; });
  }

  static byte_vector datagram(uint32_t tag, const byte_vector& payload) {
    byte_vector d(4);
    put_le32(d.data(), tag);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
  }

 private:
  struct file {
    byte_vector bytes;
    std::string stamp;
  };

  static void take(void* context, const uint8_t* data, size_t length, size_t, plat_ipv4 from, uint16_t port) {
    static_cast<fake_server*>(context)->answer(byte_vector(data, data + length), from, port);
  }

  void answer(const byte_vector& d, plat_ipv4 from, uint16_t port) {
    if (d.size() < 9 || le32(d.data()) != datagram_tag_assistant) return;
    const uint8_t* p = d.data() + 4;
    const size_t n = d.size() - 4;
    if (le16(p + n - 2) != test_sum16(p, n - 2)) return;
    seen_request r;
    r.command = p[0];
    r.sequence = le16(p + n - 4);
    if (n >= 37) r.name = std::string(reinterpret_cast<const char*>(p + 1), strnlen(reinterpret_cast<const char*>(p + 1), 32));
    byte_vector fields;
    std::vector<byte_vector> out;
    {
      std::lock_guard<std::mutex> g(lock_);
      auto it = files_.find(r.name);
      if (r.command == server_cmd_info) {
        fields.assign(44, 0);
        std::memcpy(&fields[1], p + 1, 32);
        if (it == files_.end()) {
          fields[0] = 2;
        } else {
          fields[0] = 1;
          std::memcpy(&fields[33], it->second.stamp.c_str(), std::min<size_t>(it->second.stamp.size(), 7));
          put_le32(&fields[40], uint32_t(it->second.bytes.size()));
        }
      } else if (r.command == server_cmd_chunk && n >= 50) {
        r.stamp = std::string(reinterpret_cast<const char*>(p + 33), strnlen(reinterpret_cast<const char*>(p + 33), 7));
        r.offset = le32(p + 40);
        r.count = le16(p + 44);
        fields = {1, 0};
        if (it == files_.end() || uint64_t(r.offset) + r.count > it->second.bytes.size())
          fields[0] = 4;
        else
          fields.insert(fields.end(), it->second.bytes.begin() + r.offset,
                        it->second.bytes.begin() + r.offset + r.count);
      } else {
        fields = {5};
      }
      seen_.push_back(r);
      int times = 0;
      for (const seen_request& s : seen_)
        if (s.sequence == r.sequence && s.command == r.command) ++times;
      const byte_vector good = datagram(datagram_tag_server, reply_payload(fields, r.sequence));
      out = script_ ? script_(r, times, good) : std::vector<byte_vector>{good};
      arrived_.notify_all();
    }
    for (const byte_vector& o : out) plat_udp_send_to(socket_, from, port, o.data(), o.size());
  }

  plat_udp* socket_ = nullptr;
  uint16_t port_ = 0;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::map<std::string, file> files_;
  std::vector<seen_request> seen_;
  script_fn script_;
};

struct op_run {
  uint16_t result = 0;
  int ticks = 0;                   // ticks from the start to the final result
  std::vector<uint16_t> progress;  // each result that differed from the one before
  uint32_t transmissions = 0;      // requests and repetitions sent (as the pacer counted them)
  uint32_t dropped = 0;            // of those, the ones the server said it dropped
};

using step_fn = uint16_t (*)(int, const char*);

// Runs a stepping operation to its end as the Main page's tick does: the
// step first, then the rest of the tick (reply check, repetition). The
// ticks run faster than real time: `pacer` gives each transmission the real
// time its reply needs (see support/reply_pacer.h); make it before the call.
inline op_run run_operation(harness& h, step_fn op, const char* name, int max_ticks,
                            reply_pacer pacer = reply_pacer::patient()) {
  op_run run;
  run.result = op(1, name);
  run.progress.push_back(run.result);
  while (run.ticks < max_ticks) {
    pacer.before_tick();
    const uint16_t r = op(0, name);
    if (r != run.result) run.progress.push_back(r);
    run.result = r;
    if (r == server_step_done || r == server_step_failed) break;
    h.tick();
    ++run.ticks;
  }
  run.transmissions = pacer.transmissions();
  run.dropped = pacer.dropped();
  return run;
}

// The bytes of a stored file (header and data); empty when it is missing.
inline byte_vector stored(const std::string& name) {
  const int16_t i = fs_find(name.c_str());
  if (i < 0) return {};
  byte_vector b(fs_length(i));
  fs_read(i, 0, b.data(), uint32_t(b.size()));
  return b;
}

// A harness whose server link talks to `port` on the loopback address; the
// first tick starts the link.
inline void point_at(harness& h, uint16_t port) {
  std::snprintf(settings.server_address, sizeof settings.server_address, "127.0.0.1");
  settings.server_port = port;
  settings.server_local_port = 0;
  h.tick();
  ASSERT_TRUE(server_link_open());
}
