#include "support/reply_pacer.h"

#include <fstream>

#include "platform/system.h"
#include "server_link/server_link.h"
#include "support/content_server_process.h"

namespace {
// Whether a line of the content server's --verbose log notes a request it
// received (every request gets one, answered or dropped); the other lines
// list its catalogue or say where it listens.
bool notes_a_request(const std::string& line) {
  for (const char* start : {"info", "chunk", "command", "ignored"})
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

reply_pacer::reply_pacer(uint32_t patience_ms, const content_server_process* server)
    : patience_ms_(patience_ms),
      server_(server),
      first_sequence_(request_sequence),
      last_sequence_(request_sequence),
      last_retries_(retries_left) {
  if (server_) {
    read_notes();
    notes_before_ = notes_.size();
  }
}

uint32_t reply_pacer::sent() {
  // Every request raises the sequence number and goes out once; each
  // repetition lowers retries_left. A repetition is made by the tick and a
  // new request by the step before the next tick, so a pacer called before
  // every tick sees each repetition before the next request comes.
  if (request_sequence != last_sequence_) {
    last_sequence_ = request_sequence;
    last_retries_ = uint8_t(server_retries);
  }
  if (retries_left < last_retries_) {
    repetitions_ += uint32_t(last_retries_ - retries_left);
    last_retries_ = retries_left;
  }
  return uint32_t(uint16_t(request_sequence - first_sequence_)) + repetitions_;
}

void reply_pacer::read_notes() {
  std::ifstream in(server_->log_path(), std::ios::binary);
  if (!in) return;
  in.seekg(std::streamoff(log_read_));
  std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  log_read_ += more.size();
  partial_ += more;
  size_t start = 0;
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = partial_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (notes_a_request(line)) notes_.push_back(ends_with(line, "[dropped]"));
  }
  partial_.erase(0, start);
}

void reply_pacer::before_tick() {
  const uint32_t n = sent();
  if (!awaiting_reply || n == settled_) return;  // this transmission was waited for already
  settled_ = n;
  if (patience_ms_ == 0) return;
  if (!server_) {
    server_link_wait(patience_ms_);
    return;
  }
  // Every earlier transmission was settled before the ticks went on, so
  // what comes in now is the reply to this one.
  const size_t note = notes_before_ + n - 1;
  const uint64_t deadline = plat_now_ms() + patience_ms_;
  while (plat_now_ms() < deadline) {
    if (server_link_wait(2)) return;
    read_notes();
    if (notes_.size() > note && notes_[note]) {
      ++dropped_;
      return;
    }
  }
}
