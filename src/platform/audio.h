// Sound output for previews: one mono sound of 16-bit signed samples at a
// time, played in the background while the tick goes on. The desktop backend
// plays through the sound device (SDL audio on Linux, waveOut on Windows);
// the headless backend records what it would play.
#pragma once
#include <cstddef>
#include <cstdint>

// Starts `count` samples at `rate` samples per second, replacing whatever
// plays. The samples are copied. false when there is no sound device (or it
// cannot take the rate): nothing plays then.
bool plat_audio_play(const int16_t* samples, size_t count, uint32_t rate);
// Stops at once; nothing happens when nothing plays.
void plat_audio_stop();
// Whether a sound started with plat_audio_play is still playing (false
// after its last sample was played, and after plat_audio_stop).
bool plat_audio_playing();
