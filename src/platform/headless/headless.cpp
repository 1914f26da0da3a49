// The headless backend: no window; events come from a script (tests) or, in
// the program's own headless run, timer events at the real 10 ms pace.
#include "platform/headless.h"

#include <deque>

#include "platform/backend.h"
#include "platform/system.h"

namespace {
std::deque<plat_event> queue;
std::vector<plat_message_record> messages;
std::vector<uint8_t> presented;
bool real_time = false;
bool timer_running = false;
uint32_t timer_interval = 10;
uint64_t next_timer_ms = 0;
bool open_flag = false;
int scale = 1;
std::vector<plat_audio_record> audio_played;
bool audio_is_playing = false;
int audio_stop_count = 0;
headless_counters counts;

// No window, so no enlargement: the frame is kept as it is. A factor asked
// for is still reported, so the program's handling of it can be followed.
bool open(const char*, int width, int height, int asked_scale, std::string&) {
  presented.assign(size_t(width) * size_t(height) * 4, 0);
  open_flag = true;
  scale = asked_scale >= 1 ? asked_scale : 1;
  return true;
}

int current_scale() { return open_flag ? scale : 1; }

void timer_start(uint32_t interval_ms) {
  timer_running = true;
  timer_interval = interval_ms ? interval_ms : 1;
  next_timer_ms = plat_now_ms() + timer_interval;
}

void timer_stop() { timer_running = false; }

bool next_event(plat_event& event) {
  if (!open_flag) return false;
  if (plat_session_end_take()) {
    event = plat_event{};
    event.kind = plat_event_kind::end_session;
    return true;
  }
  if (!queue.empty()) {
    event = queue.front();
    queue.pop_front();
    return true;
  }
  if (!real_time || !timer_running) return false;
  // One look at the clock per tick: sleep to the deadline, or, when the
  // tick is late, fire at once. A late timer does not queue up: like the
  // window timer, it fires once and the grid moves on past it.
  const uint64_t now = plat_now_ms();
  if (now < next_timer_ms) {
    plat_sleep_ms(uint32_t(next_timer_ms - now));
    next_timer_ms += timer_interval;
  } else {
    next_timer_ms += timer_interval;
    if (next_timer_ms <= now) next_timer_ms = now + timer_interval;
  }
  event = plat_event{};
  event.kind = plat_event_kind::timer;
  return true;
}

void present(const uint8_t* bgr0, int width, int height, int top, int bottom) {
  const size_t row = size_t(width) * 4;
  if (presented.size() != row * size_t(height)) presented.assign(row * size_t(height), 0);
  if (top < 0) top = 0;
  if (bottom > height) bottom = height;
  ++counts.presents;
  if (bottom > top) counts.rows += uint64_t(bottom - top);
  for (int y = top; y < bottom; ++y)
    std::copy(bgr0 + row * size_t(y), bgr0 + row * size_t(y + 1), presented.begin() + long(row * size_t(y)));
}

void message_box(const char* caption, const char* text) {
  messages.push_back({caption ? caption : "", text ? text : ""});
}

void close() {
  open_flag = false;
  timer_running = false;
}

bool audio_play(const int16_t* samples, size_t count, uint32_t rate) {
  if (!samples || count == 0 || rate == 0) return false;
  audio_played.push_back({std::vector<int16_t>(samples, samples + count), rate});
  audio_is_playing = true;
  return true;
}

void audio_stop() {
  if (audio_is_playing) ++audio_stop_count;
  audio_is_playing = false;
}

bool audio_playing() { return audio_is_playing; }

void audio_close() { audio_is_playing = false; }
}  // namespace

const plat_window_backend headless_window_backend = {open, current_scale, timer_start, timer_stop, next_event,
                                                     present, message_box, close};
const plat_audio_backend headless_audio_backend = {audio_play, audio_stop, audio_playing, audio_close};

const std::vector<plat_audio_record>& headless_audio_played() { return audio_played; }
void headless_audio_finish() { audio_is_playing = false; }
int headless_audio_stops() { return audio_stop_count; }

void headless_push_event(const plat_event& event) { queue.push_back(event); }
void headless_set_real_time(bool on) { real_time = on; }
const std::vector<plat_message_record>& headless_messages() { return messages; }
void headless_clear_messages() { messages.clear(); }
const std::vector<uint8_t>& headless_presented() { return presented; }
const headless_counters& headless_counts() { return counts; }

void headless_reset() {
  queue.clear();
  messages.clear();
  presented.clear();
  counts = headless_counters{};
  real_time = false;
  timer_running = false;
  audio_played.clear();
  audio_is_playing = false;
  audio_stop_count = 0;
}
