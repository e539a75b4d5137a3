/*
 * Checks the signal and noise energies that SignalToNoise sums over pairs of samples, and the
 * decibels it derives from them, on inputs small enough to work out by hand.
 */
#include "signal_to_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace spq {
namespace {

// Only the length of original is passed on, so restored must hold at least as many samples.
SignalToNoise compare(const std::vector<std::int16_t>& original,
                      const std::vector<std::int16_t>& restored) {
  SignalToNoise snr;
  snr.add(original.data(), restored.data(), static_cast<int>(original.size()));
  return snr;
}

TEST(SignalToNoiseTest, RatioInDecibelsOnKnownSignals) {
  // A constant 1000 with a noise of +-10: 10 log10(1000^2 / 10^2) = 40 dB.
  std::vector<std::int16_t> constant(512, 1000);
  std::vector<std::int16_t> noisy(constant);
  for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] += i % 2 == 0 ? 10 : -10;
  const SignalToNoise snr = compare(constant, noisy);
  EXPECT_EQ(snr.signalEnergy(), 512u * 1000000u);
  EXPECT_EQ(snr.noiseEnergy(), 512u * 100u);
  EXPECT_DOUBLE_EQ(snr.decibels(), 40.0);

  // Everything lost: noise as strong as the signal, 0 dB.
  EXPECT_DOUBLE_EQ(compare({3, 4}, {0, 0}).decibels(), 0.0);
  // Half the amplitude lost: 10 log10(4) dB.
  EXPECT_DOUBLE_EQ(compare({-200, 200}, {-100, 100}).decibels(), 10.0 * std::log10(4.0));
}

TEST(SignalToNoiseTest, InfiniteWithoutNoiseAndMinusInfiniteForSilenceTurnedToNoise) {
  EXPECT_EQ(compare({5, -32768, 32767}, {5, -32768, 32767}).decibels(), INFINITY);
  // No noise outranks no signal: 0 / 0 counts as infinity, not NaN.
  EXPECT_EQ(compare({0, 0, 0}, {0, 0, 0}).decibels(), INFINITY);
  EXPECT_EQ(compare({}, {}).decibels(), INFINITY);
  EXPECT_EQ(compare({0, 0}, {0, 1}).decibels(), -INFINITY);
}

TEST(SignalToNoiseTest, SumsStayExactAtTheExtremes) {
  const SignalToNoise snr = compare({-32768, -32768}, {32767, 32767});
  EXPECT_EQ(snr.signalEnergy(), 2ull * 32768 * 32768);
  // Each difference is -65535, too wide for 16 bits; its square, 4294836225, overflows a signed
  // 32-bit integer, and the sum of two an unsigned one.
  EXPECT_EQ(snr.noiseEnergy(), 2ull * 65535 * 65535);
}

TEST(SignalToNoiseTest, MergeAddsTheSums) {
  SignalToNoise total = compare({3, 4}, {0, 0});
  total.merge(compare({10}, {10}));
  // Signal 9 + 16 + 100 against noise 9 + 16 is a ratio of 5, which the parts' own decibels, 0 and
  // infinity, could not give.
  EXPECT_EQ(total.signalEnergy(), 125u);
  EXPECT_EQ(total.noiseEnergy(), 25u);
  EXPECT_DOUBLE_EQ(total.decibels(), 10.0 * std::log10(5.0));
}

}  // namespace
}  // namespace spq
