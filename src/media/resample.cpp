#include "media/resample.h"

#include <cmath>
#include <cstdint>

namespace {

// The modified Bessel function of the first kind, order 0, by its series.
double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 200; ++k) {
    term *= q / (double(k) * double(k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

uint64_t gcd(uint64_t a, uint64_t b) {
  while (b) {
    const uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Taps are summed eight at a time into eight partial sums, so the compiler
// can keep them in one vector register without reordering a single sum.
constexpr int lanes = 8;

}  // namespace

uint64_t resample_length(uint64_t count, uint32_t rate_in, uint32_t rate_out) {
  if (rate_in == 0) return 0;
  return (count * rate_out + rate_in - 1) / rate_in;
}

void resample(const float* in, size_t count, uint32_t rate_in, uint32_t rate_out, std::vector<float>& out) {
  out.clear();
  if (count == 0 || rate_in == 0 || rate_out == 0) return;
  if (rate_in == rate_out) {
    out.assign(in, in + count);
    return;
  }
  const uint64_t g = gcd(rate_in, rate_out);
  const uint64_t exact_phases = rate_out / g;
  const uint32_t phases = exact_phases <= resample_max_phases ? uint32_t(exact_phases) : resample_max_phases;
  // Going down, the filter is stretched over more input samples so that its
  // cutoff follows the output's Nyquist frequency.
  const double scale = rate_out < rate_in ? double(rate_out) / double(rate_in) : 1.0;
  const double cutoff = resample_cutoff * scale;  // of the input's Nyquist frequency
  const double span = resample_taps_per_side / scale;  // half the filter, in input samples
  const int half = int(std::ceil(span));
  const int taps = 2 * half;  // input samples ipos - half + 1 .. ipos + half
  const int stride = (taps + lanes - 1) / lanes * lanes;

  // One row of taps per phase (fractional position between two input
  // samples), each row scaled to a sum of 1 so a constant stays exact.
  std::vector<float> table(size_t(phases) * size_t(stride), 0.0f);
  const double window_norm = 1.0 / bessel_i0(resample_kaiser_beta);
  constexpr double pi = 3.14159265358979323846;
  std::vector<double> row(size_t(taps), 0.0);
  for (uint32_t p = 0; p < phases; ++p) {
    const double phi = double(p) / double(phases);
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      const double tau = phi - double(j - half + 1);  // output time minus input time
      double h = 0.0;
      if (std::fabs(tau) < span) {
        const double r = tau / span;
        const double w = bessel_i0(resample_kaiser_beta * std::sqrt(1.0 - r * r)) * window_norm;
        const double x = pi * cutoff * tau;
        h = cutoff * (x == 0.0 ? 1.0 : std::sin(x) / x) * w;
      }
      row[j] = h;
      sum += h;
    }
    float* t = table.data() + size_t(p) * size_t(stride);
    for (int j = 0; j < taps; ++j) t[j] = float(row[j] / sum);
  }

  const uint64_t length = resample_length(count, rate_in, rate_out);
  out.resize(size_t(length));
  const int64_t last = int64_t(count);
  // Output sample n lies at n * rate_in / rate_out input samples: whole
  // part `base` and remainder `rest`, stepped along instead of divided out
  // for every sample; the phase takes one division, of 32-bit numbers
  // wherever rest * phases fits them (every rate the program takes).
  const int64_t step_whole = int64_t(rate_in / rate_out);
  const uint32_t step_rest = rate_in % rate_out;
  const bool narrow = uint64_t(rate_out) * phases + rate_out / 2 <= UINT32_MAX;
  int64_t base = 0;
  uint32_t rest = 0;
  for (uint64_t n = 0; n < length; ++n) {
    int64_t ipos = base;
    uint64_t phase = narrow ? uint64_t((rest * phases + rate_out / 2) / rate_out)
                            : (uint64_t(rest) * phases + rate_out / 2) / rate_out;
    base += step_whole;
    rest += step_rest;
    if (rest >= rate_out) {
      rest -= rate_out;
      ++base;
    }
    if (phase == phases) {
      phase = 0;
      ++ipos;
    }
    const float* h = table.data() + size_t(phase) * size_t(stride);
    const int64_t first = ipos - half + 1;
    if (first >= 0 && first + stride <= last) {
      const float* x = in + first;
      float acc[lanes] = {};
      for (int j = 0; j < stride; j += lanes)
        for (int u = 0; u < lanes; ++u) acc[u] += x[j + u] * h[j + u];
      float s = 0.0f;
      for (int u = 0; u < lanes; ++u) s += acc[u];
      out[size_t(n)] = s;
    } else {
      // Near either end: the samples beyond the recording count as silence.
      double s = 0.0;
      for (int j = 0; j < taps; ++j) {
        const int64_t i = first + j;
        if (i >= 0 && i < last) s += double(in[i]) * double(h[j]);
      }
      out[size_t(n)] = float(s);
    }
  }
}
