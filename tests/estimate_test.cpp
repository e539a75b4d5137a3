// The estimate of the transform and the stored values read off it, on each
// vector path: the estimate lies within its bound of the stored transform
// (the scalar path's) for blocks of every kind the bound covers; every
// value that the per-coefficient decisions settle is the one that each
// value within the bound gives, ends and interior alike; and blocks whose
// stored values sit exactly on a step are left to the stored transform,
// which the block operations then use.
//
// SPQ_ESTIMATE_BLOCKS sets how many random blocks or value sets each case
// runs (thousands here, millions in the build labelled "long").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "block_runs.h"
#include "codec/coefficient_kernels.h"
#include "codec/estimate_bound.h"
#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/quantize.h"
#include "codec/sample_rounding.h"
#include "kernel_paths.h"

#ifndef SPQ_ESTIMATE_BLOCKS
#define SPQ_ESTIMATE_BLOCKS 2000
#endif

namespace spq {
namespace {

constexpr int kBlocks = SPQ_ESTIMATE_BLOCKS;
constexpr int kPoints = packed::kBlockSize;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Block = std::vector<Complex>;

struct Estimate {
  std::vector<double> re = std::vector<double>(kPoints);
  std::vector<double> im = std::vector<double>(kPoints);
  std::optional<double> bound;
};

Estimate estimateOf(const Block& block, int direction, KernelPath path) {
  FFT fft(kPoints, path);
  fft.setComplex(block.data());
  Estimate estimate;
  estimate.bound = fft.estimateWithBound(static_cast<std::int16_t>(direction), estimate.re.data(),
                                         estimate.im.data());
  return estimate;
}

Block storedTransform(const Block& block, int direction) {
  FFT fft(kPoints, KernelPath::Scalar);
  fft.setComplex(block.data());
  fft.transform(static_cast<std::int16_t>(direction));
  return Block(fft.data(), fft.data() + kPoints);
}

// Blocks of the kinds the block operations transform, over the range the
// bound covers.
struct BlockKind {
  std::string name;
  int direction;
  std::function<Block(std::mt19937_64&)> make;
};

std::vector<BlockKind> blockKinds() {
  const auto samples = [](std::mt19937_64& random) {
    const int loudness = 1 << (random() % 16);
    Block block(kPoints, Complex{0.0, 0.0});
    for (Complex& c : block)
      c.re = static_cast<double>(random() % (2 * loudness) - loudness) / 32768;
    return block;
  };
  const auto storedTimes = [](double factor) {
    return [factor](std::mt19937_64& random) {
      Block block(kPoints);
      const int largest = 1 << (random() % 16);
      for (Complex& c : block) {
        c.re = static_cast<double>(static_cast<int>(random() % (2 * largest)) - largest) * factor;
        c.im = static_cast<double>(static_cast<int>(random() % (2 * largest)) - largest) * factor;
      }
      return block;
    };
  };
  const auto wideRange = [](std::mt19937_64& random) {
    // Parts from 2^-900 to 2^400 in one block, and zeros.
    std::uniform_real_distribution<double> exponent(-900, 400);
    Block block(kPoints);
    const double scale = std::ldexp(1.0, static_cast<int>(exponent(random)));
    std::uniform_real_distribution<double> unit(-1, 1);
    for (Complex& c : block) {
      c.re = random() % 5 == 0 ? 0.0 : unit(random) * scale;
      c.im = random() % 5 == 0 ? 0.0 : unit(random) * scale * 0x1p-20;
    }
    return block;
  };
  return {{"samples / 32768", +1, samples},
          {"stored times 2^-6", -1, storedTimes(0.015625)},
          {"stored times 0.001", -1, storedTimes(0.001)},
          {"stored times 3.7", -1, storedTimes(3.7)},
          {"wide range, forward", +1, wideRange},
          {"wide range, inverse", -1, wideRange}};
}

TEST(Estimate, LiesWithinItsBoundOfTheStoredTransform) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::mt19937_64 random(11);
  for (const BlockKind& kind : blockKinds()) {
    SCOPED_TRACE(kind.name);
    double closest = kInf;
    for (int b = 0; b < kBlocks / 4 + 5; ++b) {
      const Block block = kind.make(random);
      const Block stored = storedTransform(block, kind.direction);
      for (const KernelPath path : vectorPaths()) {
        const Estimate estimate = estimateOf(block, kind.direction, path);
        ASSERT_TRUE(estimate.bound) << kernelPathName(path) << " block " << b;
        const double bound = *estimate.bound;
        for (int i = 0; i < kPoints; ++i) {
          const double offRe = std::fabs(estimate.re[i] - stored[i].re);
          const double offIm = std::fabs(estimate.im[i] - stored[i].im);
          ASSERT_LE(offRe, bound) << kernelPathName(path) << " block " << b << " re " << i;
          ASSERT_LE(offIm, bound) << kernelPathName(path) << " block " << b << " im " << i;
          if (offRe > 0) closest = std::fmin(closest, bound / offRe);
        }
      }
    }
    // Not so loose that it settles nothing: a few thousand times the errors seen.
    EXPECT_LT(closest, 1e5);
  }
}

TEST(Estimate, RefusesBlocksOutsideTheBoundsRange) {
  SKIP_WITHOUT_VECTOR_PATHS();
  // One part not a number or too large, in an ordinary block.
  for (const double part : {kNaN, kInf, -kInf, kLargestEstimatePart * 2}) {
    for (const bool imaginary : {false, true}) {
      Block block(kPoints, Complex{0.25, -0.5});
      (imaginary ? block[37].im : block[37].re) = part;
      for (const KernelPath path : vectorPaths()) {
        EXPECT_FALSE(estimateOf(block, +1, path).bound)
            << part << (imaginary ? " imaginary " : " real ") << kernelPathName(path);
        EXPECT_FALSE(estimateOf(block, -1, path).bound)
            << part << (imaginary ? " imaginary " : " real ") << kernelPathName(path);
      }
    }
  }
  // A block whose largest part is too small (a tiny part beside larger
  // ones is covered).
  for (const double part : {kSmallestEstimatePart / 2, std::numeric_limits<double>::denorm_min()}) {
    Block block(kPoints, Complex{0.0, 0.0});
    block[37].im = part;
    block[38].re = -part;
    for (const KernelPath path : vectorPaths()) {
      EXPECT_FALSE(estimateOf(block, +1, path).bound) << part << " " << kernelPathName(path);
      block[0].re = 1.0;
      EXPECT_TRUE(estimateOf(block, +1, path).bound) << part << " " << kernelPathName(path);
      block[0].re = 0.0;
    }
  }
  // All zeros: the estimate is exact.
  for (const KernelPath path : vectorPaths()) {
    EXPECT_EQ(estimateOf(Block(kPoints, Complex{0.0, 0.0}), +1, path).bound, 0.0);
  }
  // The scalar path has no estimate.
  EXPECT_FALSE(estimateOf(Block(kPoints, Complex{1.0, 0.0}), +1, KernelPath::Scalar).bound);
}

// The encoder's stored parts of one coefficient, as the scalar loop gives them.
struct StoredCoefficient {
  std::int16_t re = 0;
  std::int16_t im = 0;
  int limited = 0;
  bool operator==(const StoredCoefficient&) const = default;
};

StoredCoefficient storedOf(Complex c, double threshold, double step) {
  StoredCoefficient s;
  s.limited = quantizeCoefficient(c, threshold, step, s.re, s.im);
  return s;
}

// Values within reach of value: both ends, their neighbours inside, and a
// few points between.
std::vector<double> within(double value, double reach, std::mt19937_64& random) {
  const double low = value - reach;
  const double high = value + reach;
  std::vector<double> points{low, high, std::nextafter(low, high), std::nextafter(high, low),
                             value};
  std::uniform_real_distribution<double> between(low, high);
  for (int i = 0; i < 4; ++i) points.push_back(between(random));
  return points;
}

// Coefficients placed near the quantiser's steps and near the threshold,
// with bounds from none to several steps.
TEST(Estimate, SettledCoefficientsAreThoseOfEveryValueWithinTheBound) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::mt19937_64 random(12);
  struct Parameters {
    double threshold;
    double step;
  };
  const Parameters parameters[] = {{0, 0.015625}, {1, 0.015625}, {0.3, 0.001},
                                   {-1, 2},       {5, 1e-3},     {1e-3, 7}};
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const Parameters& p : parameters) {
    SCOPED_TRACE(testing::Message() << p.threshold << " " << p.step);
    int settledBlocks = 0;
    for (int b = 0; b < kBlocks / 10 + 5; ++b) {
      const double bound =
          std::ldexp(unit(random) + 1, -10 - static_cast<int>(random() % 35)) * p.step;
      std::vector<double> re(kPoints);
      std::vector<double> im(kPoints);
      for (int i = 0; i < kPoints; ++i) {
        const double along = static_cast<double>(random() % 65536) - 32768;
        // A step, just off it on either side by 2^-40 to 2^-20 of a step,
        // in a few parts of each block.
        const auto nearStep = [&](double whole) {
          const double off =
              std::ldexp(1 + std::fabs(unit(random)), -20 - static_cast<int>(random() % 21));
          return (whole + (random() % 2 ? off : -off)) * p.step;
        };
        switch (random() % 64) {
          case 0:
            re[i] = nearStep(static_cast<double>(static_cast<int>(random() % 128) - 64));
            im[i] = unit(random) * 3 * p.step;
            break;
          case 1:
            re[i] = unit(random) * 3 * p.step;
            im[i] = nearStep(static_cast<double>(static_cast<int>(random() % 128) - 64));
            break;
          case 2:  // the limit, just off it
            re[i] = nearStep(random() % 2 ? 32767 : -32768);
            im[i] = unit(random) * p.step;
            break;
          case 3:
          case 4:
          case 5:
          case 6: {  // the threshold, just off it
            const double angle = unit(random) * 3.14159;
            const double radius = p.threshold * (1 + unit(random) * 0x1p-30);
            re[i] = radius * std::cos(angle);
            im[i] = radius * std::sin(angle);
            break;
          }
          case 7:
          case 8:  // far beyond the limit
            re[i] = (along * 4 + 0.5) * p.step;
            im[i] = unit(random) * 1e6 * p.step;
            break;
          default:
            re[i] = unit(random) * 100 * p.step;
            im[i] = unit(random) * p.step;
        }
      }
      for (const KernelPath path : vectorPaths()) {
        std::vector<std::uint8_t> bytes(packed::kBlockBytes);
        const std::optional<int> limited =
            quantizeEstimates(path, re.data(), im.data(), kPoints, bound, p.threshold, p.step,
                              bytes.data(), bytes.data() + 2 * kPoints);
        if (!limited) continue;
        ++settledBlocks;
        int expectedLimited = 0;
        for (int i = 0; i < kPoints; ++i) {
          const StoredCoefficient settled{readLE16(&bytes[2 * i]),
                                          readLE16(&bytes[2 * (kPoints + i)]), -1};
          const StoredCoefficient middle = storedOf({re[i], im[i]}, p.threshold, p.step);
          expectedLimited += middle.limited;
          for (const double r : within(re[i], bound, random)) {
            for (const double m : within(im[i], bound, random)) {
              StoredCoefficient at = storedOf({r, m}, p.threshold, p.step);
              ASSERT_EQ(at.limited, middle.limited) << r << " " << m;
              at.limited = -1;
              ASSERT_EQ(settled, at) << kernelPathName(path) << " " << r << " " << m;
            }
          }
        }
        ASSERT_EQ(*limited, expectedLimited) << kernelPathName(path);
      }
    }
    // Small bounds settle some of these blocks.
    EXPECT_GT(settledBlocks, 0);
  }
}

TEST(Estimate, SettledSamplesAreThoseOfEveryValueWithinTheBound) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> unit(-1, 1);
  int settledBlocks = 0;
  for (int b = 0; b < kBlocks / 10 + 5; ++b) {
    const double bound = std::ldexp(unit(random) + 1, -15 - static_cast<int>(random() % 40));
    std::vector<double> re(kPoints);
    for (double& r : re) {
      const double whole = static_cast<double>(static_cast<int>(random() % 80000) - 40000);
      // Near a half (a rounding boundary), or anywhere.
      r = random() % 2 ? (whole + 0.5 + unit(random) * 0x1p-25) / 32768 : unit(random) * 1.3;
    }
    const int limit = static_cast<int>(random() % kPoints) + 1;
    for (const KernelPath path : vectorPaths()) {
      std::vector<std::uint8_t> bytes(2 * kPoints);
      const std::optional<int> saturated =
          roundEstimates(path, re.data(), kPoints, bound, limit, bytes.data());
      if (!saturated) continue;
      ++settledBlocks;
      int expectedSaturated = 0;
      for (int i = 0; i < kPoints; ++i) {
        const RoundedSample middle = roundSample(re[i]);
        if (i < limit && middle.saturated) ++expectedSaturated;
        for (const double r : within(re[i], bound, random)) {
          const RoundedSample at = roundSample(r);
          ASSERT_EQ(readLE16(&bytes[2 * i]), at.value) << kernelPathName(path) << " " << r;
          ASSERT_EQ(at.saturated, middle.saturated) << r;
        }
      }
      ASSERT_EQ(*saturated, expectedSaturated) << kernelPathName(path);
    }
  }
  EXPECT_GT(settledBlocks, 0);
}

// One value whose range crosses a boundary, by a little on either side,
// among values far from any: the decision must leave the block undecided.
TEST(Estimate, RefusesAValueWhoseRangeCrossesABoundary) {
  SKIP_WITHOUT_VECTOR_PATHS();
  constexpr double kStep = 0x1p-6;
  constexpr double kThreshold = 0.05;  // 3.2 steps
  constexpr double kBound = 0x1p-30;
  struct Crossing {
    const char* name;
    Complex value;  // of the lane, or with its parts exchanged
  };
  const Crossing crossings[] = {
      {"just below a step", {7 * kStep - kBound / 2, 0.5 * kStep}},
      {"just above a step", {7 * kStep + kBound / 2, 0.5 * kStep}},
      {"just below a negative step", {-7 * kStep + kBound / 2, 0.5 * kStep}},
      {"just above a negative step", {-7 * kStep - kBound / 2, 0.5 * kStep}},
      {"just below the threshold", {kThreshold - kBound / 2, 0}},
      {"just above the threshold", {kThreshold + kBound / 2, 0}},
      {"just below the limit", {32768 * kStep - kBound / 2, 0}},
  };
  for (const Crossing& c : crossings) {
    for (const bool exchanged : {false, true}) {
      // Far from every boundary: 3.5 and 0.5 steps, above the threshold.
      std::vector<double> re(kPoints, 3.5 * kStep);
      std::vector<double> im(kPoints, 0.5 * kStep);
      const int lane = 13;
      re[lane] = exchanged ? c.value.im : c.value.re;
      im[lane] = exchanged ? c.value.re : c.value.im;
      for (const KernelPath path : vectorPaths()) {
        std::vector<std::uint8_t> bytes(packed::kBlockBytes);
        EXPECT_FALSE(quantizeEstimates(path, re.data(), im.data(), kPoints, kBound, kThreshold,
                                       kStep, bytes.data(), bytes.data() + 2 * kPoints))
            << c.name << (exchanged ? " (imaginary) " : " (real) ") << kernelPathName(path);
        // With a bound that does not reach it, the block is settled.
        EXPECT_TRUE(quantizeEstimates(path, re.data(), im.data(), kPoints, kBound / 4, kThreshold,
                                      kStep, bytes.data(), bytes.data() + 2 * kPoints))
            << c.name << (exchanged ? " (imaginary) " : " (real) ") << kernelPathName(path);
      }
    }
  }
  // Samples: r * 32768 + 0.5 just below and just above a whole number, and
  // just inside the saturation limits.
  for (const double scaled : {41.5 - 0x1p-20, 41.5 + 0x1p-20, -41.5 - 0x1p-20, -41.5 + 0x1p-20,
                              32767.5 - 0x1p-20, -32768.5 + 0x1p-20}) {
    std::vector<double> re(kPoints, 0.25);
    re[29] = scaled / 32768;
    for (const KernelPath path : vectorPaths()) {
      std::vector<std::uint8_t> bytes(2 * kPoints);
      EXPECT_FALSE(roundEstimates(path, re.data(), kPoints, 0x1p-34, kPoints, bytes.data()))
          << scaled << " " << kernelPathName(path);
      EXPECT_TRUE(roundEstimates(path, re.data(), kPoints, 0x1p-38, kPoints, bytes.data()))
          << scaled << " " << kernelPathName(path);
    }
  }
}

// Blocks whose stored values sit exactly on a rounding boundary: an
// impulse of 512 n makes every coefficient exactly n steps of 2^-6; a
// stored DC of 1 times 2^-7 makes every Sample's r * 32768 + 0.5 exactly 1.
// The estimate leaves them to the stored transform, and the block
// operations still give the scalar bytes.
TEST(Estimate, BlocksOnARoundingBoundaryAreLeftToTheStoredTransform) {
  SKIP_WITHOUT_VECTOR_PATHS();
  constexpr double kStep = 0x1p-6;
  constexpr double kFactor = 0x1p-7;
  std::vector<std::int16_t> impulse(kPoints, 0);
  impulse[0] = 512 * 5;
  Block impulseBlock(kPoints, Complex{0.0, 0.0});
  impulseBlock[0].re = impulse[0] / 32768.0;
  std::vector<std::int16_t> stored(packed::kBlockValues, 0);
  stored[0] = 1;
  Block storedBlock(kPoints, Complex{0.0, 0.0});
  storedBlock[0].re = kFactor;
  for (const KernelPath path : vectorPaths()) {
    const Estimate coefficients = estimateOf(impulseBlock, +1, path);
    ASSERT_TRUE(coefficients.bound);
    std::vector<std::uint8_t> bytes(packed::kBlockBytes);
    EXPECT_FALSE(quantizeEstimates(path, coefficients.re.data(), coefficients.im.data(), kPoints,
                                   *coefficients.bound, 0, kStep, bytes.data(),
                                   bytes.data() + 2 * kPoints))
        << kernelPathName(path);
    const Estimate samples = estimateOf(storedBlock, -1, path);
    ASSERT_TRUE(samples.bound);
    EXPECT_FALSE(
        roundEstimates(path, samples.re.data(), kPoints, *samples.bound, kPoints, bytes.data()))
        << kernelPathName(path);
  }
  const BlockResult expectedCoefficients = encoded(impulse, kPoints, 0, kStep, KernelPath::Scalar);
  EXPECT_EQ(readLE16(&expectedCoefficients.bytes[0]), 5);
  const BlockResult expectedSamples = decoded(stored, kPoints, kFactor, KernelPath::Scalar);
  EXPECT_EQ(readLE16(&expectedSamples.bytes[0]), 1);
  for (const KernelPath path : vectorPaths()) {
    EXPECT_EQ(encoded(impulse, kPoints, 0, kStep, path), expectedCoefficients)
        << kernelPathName(path);
    EXPECT_EQ(decoded(stored, kPoints, kFactor, path), expectedSamples) << kernelPathName(path);
  }
}

// Random blocks whose sum and alternating sum (the coefficients at 0 and at
// half the size) are whole multiples of a step of 2^-6, with some beyond
// the limit: the encoder stores those two by the scalar step and the rest
// from the estimate, and gives the scalar bytes and count.
TEST(Estimate, CoefficientsOnAStepAtZeroAndHalfTheSize) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::mt19937_64 random(14);
  for (int b = 0; b < kBlocks / 20 + 20; ++b) {
    std::vector<std::int16_t> samples(kPoints);
    const int loudness = b % 2 == 0 ? 32768 : 512;
    for (std::int16_t& x : samples) {
      x = static_cast<std::int16_t>(static_cast<int>(random() % (2 * loudness)) - loudness);
    }
    // Even and odd sums each to a multiple of 512 (in Samples): then the
    // sum and the alternating sum are too.
    for (int parity = 0; parity < 2; ++parity) {
      int sum = 0;
      for (int i = parity; i < kPoints; i += 2) sum += samples[i];
      const int off = ((sum % 512) + 512) % 512;
      samples[parity] = static_cast<std::int16_t>(samples[parity] - off +
                                                  (samples[parity] - off < -32768 ? 512 : 0));
    }
    const double redparam = b % 3 == 0 ? 0 : 0.1;
    const BlockResult expected = encoded(samples, kPoints, redparam, 0x1p-6, KernelPath::Scalar);
    for (const KernelPath path : vectorPaths()) {
      ASSERT_EQ(encoded(samples, kPoints, redparam, 0x1p-6, path), expected)
          << kernelPathName(path) << " block " << b;
    }
  }
}

}  // namespace
}  // namespace spq
