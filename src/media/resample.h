// Band-limited sample-rate conversion of one channel: a Kaiser-windowed
// sinc filter laid out as a polyphase table. Written here because no
// resampling library builds for both systems from the distribution's
// packages.
//
// Output sample n stands for input time n * rate_in / rate_out (sample 0 on
// sample 0, no delay). The filter's cutoff lies just below the Nyquist
// frequency of the lower of the two rates, so nothing above the output's
// Nyquist frequency folds back into the band when the rate goes down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The filter, in units of the lower rate's sample period: the passband runs
// flat to 0.83 of its Nyquist frequency, the stopband (at least 75 dB down)
// starts at its Nyquist frequency.
constexpr int resample_taps_per_side = 28;
constexpr double resample_cutoff = 0.915;  // of the lower rate's Nyquist frequency
constexpr double resample_kaiser_beta = 7.3;
// Rates whose reduced ratio needs more phases than this use the nearest of
// this many (a timing error below 1/8192 of an input sample).
constexpr uint32_t resample_max_phases = 4096;

// The number of output samples `count` input samples give: enough to cover
// the input's whole length, ceil(count * rate_out / rate_in).
uint64_t resample_length(uint64_t count, uint32_t rate_in, uint32_t rate_out);

// Converts `count` samples at rate_in into `out` (replaced) at rate_out.
// Equal rates copy the samples unchanged. Both rates must be above 0.
void resample(const float* in, size_t count, uint32_t rate_in, uint32_t rate_out, std::vector<float>& out);
