#include "codec/block_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <span>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"

namespace spq {
namespace {

constexpr int kPoints = packed::kBlockSize;

struct Encoded {
  std::vector<std::int16_t> values;  // the 512 real parts, then the 512 imaginary parts
  int limited = 0;                   // what encodeBlock returned
};

// The first count of samples through encoder.
Encoded encodeWith(BlockEncoder& encoder, const std::vector<std::int16_t>& samples, int count) {
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  Encoded result;
  result.limited =
      encoder.encodeBlock(std::span(samples.data(), static_cast<std::size_t>(count)), block);
  for (std::size_t i = 0; i < block.size(); i += 2) result.values.push_back(readLE16(&block[i]));
  return result;
}

Encoded encode(const std::vector<std::int16_t>& samples, int count, double redparam,
               double factor) {
  BlockEncoder encoder(redparam, factor);
  return encodeWith(encoder, samples, count);
}

// A block whose real part at index 0 is first and every other value zero.
std::vector<std::int16_t> onlyFirst(std::int16_t first) {
  std::vector<std::int16_t> values(2 * kPoints, 0);
  values[0] = first;
  return values;
}

// Real parts all re, imaginary parts all im.
std::vector<std::int16_t> uniform(std::int16_t re, std::int16_t im) {
  std::vector<std::int16_t> values(2 * kPoints, im);
  std::fill(values.begin(), values.begin() + kPoints, re);
  return values;
}

std::vector<std::int16_t> constant(std::int16_t sample) {
  return std::vector<std::int16_t>(kPoints, sample);
}

// Sample 0 of the block set, the others given by rest.
std::vector<std::int16_t> impulse(std::int16_t sample, std::int16_t rest = 0) {
  std::vector<std::int16_t> samples(kPoints, rest);
  samples[0] = sample;
  return samples;
}

// 32767 at sample 128 alone: coefficient j is (32767/32768) i^j.
std::vector<std::int16_t> quarterTurns() {
  std::vector<std::int16_t> samples(kPoints, 0);
  samples[128] = 32767;
  return samples;
}

// quarterTurns quantised with a step far below 1/32767: one part of each
// coefficient is limited, in turn the real part at +, the imaginary at +,
// the real at - and the imaginary at -.
std::vector<std::int16_t> quarterTurnValues() {
  std::vector<std::int16_t> values(2 * kPoints, 0);
  for (int j = 0; j < kPoints; ++j) {
    const int part = j % 2 == 0 ? j : kPoints + j;
    values[part] = j % 4 < 2 ? 32767 : -32767;
  }
  return values;
}

TEST(EncodeBlock, ExactBlocks) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<std::int16_t> samples;
    int count;
    double redparam, factor;
    std::vector<std::int16_t> expected;
    int limited = 0;  // parts limited to +-32767
  };
  const Case cases[] = {
      // Constant input: coefficient 0 is exactly (512 * sample / 32768, 0), all others 0.
      {"constant 16384, factor 0.5", constant(16384), kPoints, 1, 0.5, onlyFirst(512)},
      {"constant 16384, factor 1/128: limited", constant(16384), kPoints, 1, 0.0078125,
       onlyFirst(32767), 1},
      {"constant -16384, factor 1/128: limited symmetrically", constant(-16384), kPoints, 1,
       0.0078125, onlyFirst(-32767), 1},
      // Coefficient 0 of a block of -32768 is -512, the largest magnitude there is.
      {"constant -32768, factor 1/64: quotient -32768 is limited", constant(-32768), kPoints, 1,
       1.0 / 64, onlyFirst(-32767), 1},
      {"constant -32768, factor 512/32767: nothing limited", constant(-32768), kPoints, 1,
       512.0 / 32767, onlyFirst(-32767), 0},
      {"constant 16384, tiny factor: an infinite quotient is limited", constant(16384), kPoints, 1,
       1e-320, onlyFirst(32767), 1},
      {"constant 16384, factor NaN: a NaN quotient is no limit", constant(16384), kPoints, 1, kNaN,
       onlyFirst(0), 0},
      // Every coefficient j of this impulse is (32767/32768) i^j: one part each is limited.
      {"impulse at sample 128: real and imaginary parts counted apart", quarterTurns(), kPoints,
       1e-6, 1e-5, quarterTurnValues(), kPoints},
      {"constant 16384, threshold 300", constant(16384), kPoints, 30, 0.5, onlyFirst(0)},
      // Coefficient 0 is exactly 10: a magnitude equal to the threshold passes.
      {"magnitude equal to the threshold", constant(640), kPoints, 1, 1, onlyFirst(10)},
      {"magnitude just below the threshold", constant(640), kPoints, 1.0000001, 1, onlyFirst(0)},
      // 0.1 * 10 is rounded to the double 1.0 before the comparison with the exact 1.0.
      {"threshold rounded to a double", constant(64), kPoints, 0.1, 1, onlyFirst(1)},
      // Every coefficient of the impulse is exactly (32767/32768, 0).
      {"impulse, threshold 10", impulse(32767), kPoints, 1, 0.001, onlyFirst(0)},
      {"impulse, threshold 0.5", impulse(32767), kPoints, 0.05, 0.001, uniform(999, 0)},
      {"impulse, threshold 0", impulse(32767), kPoints, 0, 0.001, uniform(999, 0)},
      {"impulse, negative threshold", impulse(32767), kPoints, -3, 0.001, uniform(999, 0)},
      {"impulse, threshold NaN", impulse(32767), kPoints, kNaN, 0.001, onlyFirst(0)},
      {"impulse, threshold -inf", impulse(32767), kPoints, -std::numeric_limits<double>::infinity(),
       0.001, uniform(999, 0)},
      // Samples past count are not read: the block is filled up with zeros.
      {"count 1", impulse(32767, 12345), 1, 0.05, 0.001, uniform(999, 0)},
      {"count 1, negative sample", impulse(-32768, -7), 1, 0, 0.001, uniform(-1000, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Encoded encoded = encode(c.samples, c.count, c.redparam, c.factor);
    EXPECT_EQ(encoded.values, c.expected);
    EXPECT_EQ(encoded.limited, c.limited);
  }
}

// One encoder serves a whole run: a short block after a full one is filled
// up with zeros, not with the samples of the block before.
TEST(EncodeBlock, AnEncoderKeepsNothingFromTheBlockBefore) {
  BlockEncoder encoder(0.05, 0.001);
  const std::vector<std::int16_t> loud = constant(12345);
  encodeWith(encoder, loud, kPoints);
  const Encoded reused = encodeWith(encoder, impulse(32767, 12345), 1);
  EXPECT_EQ(reused.values, uniform(999, 0));
  EXPECT_EQ(encodeWith(encoder, loud, kPoints).values, encode(loud, kPoints, 0.05, 0.001).values);
}

TEST(EncodeBlock, ImaginaryPartsFollowTheRealPartsWithThePositiveKernelSign) {
  // x(m) = 1/32768 for m = 1 only: X(j) = e^(+2 pi i j / 512) / 32768. With
  // the step 1/(32768 * 1000.5) a part of magnitude about 1/32768 is stored
  // as 1000 and one near 0 as 0, whatever the last bits of the transform.
  std::vector<std::int16_t> samples(kPoints, 0);
  samples[1] = 1;
  const Encoded encoded = encode(samples, kPoints, 0, 1.0 / (32768.0 * 1000.5));
  ASSERT_EQ(encoded.values.size(), 2u * kPoints);
  EXPECT_EQ(encoded.values[0], 1000);               // real part of X(0)
  EXPECT_EQ(encoded.values[kPoints], 0);            // imaginary part of X(0)
  EXPECT_EQ(encoded.values[128], 0);                // real part of X(128)
  EXPECT_EQ(encoded.values[kPoints + 128], 1000);   // imaginary part of X(128): +sin
  EXPECT_EQ(encoded.values[kPoints + 384], -1000);  // imaginary part of X(384)
  EXPECT_EQ(encoded.values[256], -1000);            // real part of X(256)
}

}  // namespace
}  // namespace spq
