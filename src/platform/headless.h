// What the headless backend offers tests and the harness: a scripted event
// queue, the message boxes shown, and the last frame presented.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

struct plat_message_record {
  std::string caption;
  std::string text;
};

void headless_push_event(const plat_event& event);
// When true (the program's own --headless run), timer events come every
// 10 ms of real time; when false (the test harness) none come by themselves.
void headless_set_real_time(bool on);
const std::vector<plat_message_record>& headless_messages();
void headless_clear_messages();
// The last frame presented: 800 * 600 pixels of blue, green, red, 0.
const std::vector<uint8_t>& headless_presented();
// Forget every event, message and frame (each harness boot starts clean).
void headless_reset();

// Sound output: every plat_audio_play is recorded with its samples and rate;
// a recorded sound counts as playing until it is stopped or replaced, or
// until headless_audio_finish says its last sample has been played.
struct plat_audio_record {
  std::vector<int16_t> samples;
  uint32_t rate = 0;
};
const std::vector<plat_audio_record>& headless_audio_played();
void headless_audio_finish();
// Number of plat_audio_stop calls that stopped a playing sound.
int headless_audio_stops();
