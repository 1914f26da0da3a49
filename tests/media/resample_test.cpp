// The resampler against sines worked out here: a tone in the band comes out
// as the same tone at the new rate, a tone above the output's Nyquist
// frequency does not come out at all (no folding back), a constant stays
// exact, and the length covers the input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "media/resample.h"

namespace {

constexpr double pi = 3.14159265358979323846;

std::vector<float> sine(uint32_t rate, double frequency, double seconds, double amplitude = 0.5) {
  std::vector<float> v(size_t(rate * seconds));
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(amplitude * std::sin(2 * pi * frequency * double(i) / rate));
  return v;
}

// Power of `got` against the ideal tone sampled at the output's times, in
// dB below the tone, over the middle (the filter's reach at either end
// meets silence there).
double error_db(const std::vector<float>& got, uint32_t rate, double frequency, double amplitude = 0.5) {
  double signal = 0, error = 0;
  const size_t margin = got.size() / 10;
  for (size_t i = margin; i + margin < got.size(); ++i) {
    const double want = amplitude * std::sin(2 * pi * frequency * double(i) / rate);
    signal += want * want;
    error += (got[i] - want) * (got[i] - want);
  }
  return 10 * std::log10(signal / (error > 0 ? error : 1e-30));
}

double level_db(const std::vector<float>& got) {
  double power = 0;
  const size_t margin = got.size() / 10;
  for (size_t i = margin; i + margin < got.size(); ++i) power += double(got[i]) * got[i];
  power /= double(got.size() - 2 * margin);
  return 10 * std::log10(power > 0 ? power : 1e-30);
}

TEST(resample, tones_in_the_band_keep_their_level_and_phase_at_every_rate) {
  // From every common rate, and from one whose ratio to 44.1 kHz reduces to
  // no small fraction (44,056 Hz: 11,014 / 11,025), to 44.1 kHz and back.
  const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44056, 48000, 88200, 96000, 176400, 192000};
  for (const uint32_t rate : rates) {
    for (const bool to_44k : {true, false}) {
      const uint32_t from = to_44k ? rate : 44100, to = to_44k ? 44100 : rate;
      // A low tone and one at 80 % of the lower rate's Nyquist frequency.
      const double top = 0.8 * 0.5 * (from < to ? from : to);
      for (const double f : {440.0, top}) {
        SCOPED_TRACE(std::to_string(from) + " Hz to " + std::to_string(to) + " Hz, tone " + std::to_string(f));
        const std::vector<float> in = sine(from, f, 0.2);
        std::vector<float> out;
        resample(in.data(), in.size(), from, to, out);
        ASSERT_EQ(out.size(), resample_length(in.size(), from, to));
        EXPECT_GT(error_db(out, to, f), 70.0);
      }
    }
  }
}

TEST(resample, tones_above_the_new_nyquist_frequency_are_removed_not_folded_back) {
  // A linear interpolation or dropping samples would bring each of these
  // back as a tone within the band, a few dB below its level.
  struct tone_case {
    uint32_t from;
    double frequency;
  } cases[] = {{48000, 22500}, {48000, 23500}, {96000, 30000}, {96000, 44000}, {192000, 60000}, {192000, 90000}};
  for (const tone_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " Hz, tone " + std::to_string(c.frequency));
    const std::vector<float> in = sine(c.from, c.frequency, 0.2);
    std::vector<float> out;
    resample(in.data(), in.size(), c.from, 44100, out);
    // The tone's level is 20 log10(0.5 / sqrt 2) = -9 dB.
    EXPECT_LT(level_db(out), -9.0 - 70.0);
  }
}

TEST(resample, a_constant_stays_exact_and_equal_rates_copy) {
  for (const uint32_t from : {8000u, 22050u, 44056u, 48000u, 192000u}) {
    SCOPED_TRACE(from);
    const std::vector<float> in(from / 10, 0.25f);
    std::vector<float> out;
    resample(in.data(), in.size(), from, 44100, out);
    for (size_t i = out.size() / 10; i + out.size() / 10 < out.size(); ++i) ASSERT_NEAR(out[i], 0.25f, 1e-6) << i;
  }
  const std::vector<float> in = {0.1f, -0.7f, 0.3f};
  std::vector<float> out = {9};
  resample(in.data(), in.size(), 44100, 44100, out);
  EXPECT_EQ(out, in);
  resample(in.data(), 0, 48000, 44100, out);
  EXPECT_TRUE(out.empty());
  // The length covers the input: ceil(count * to / from).
  EXPECT_EQ(resample_length(48000, 48000, 44100), 44100u);
  EXPECT_EQ(resample_length(1, 48000, 44100), 1u);
  EXPECT_EQ(resample_length(1, 22050, 44100), 2u);
  EXPECT_EQ(resample_length(7, 96000, 44100), 4u);
}

}  // namespace
