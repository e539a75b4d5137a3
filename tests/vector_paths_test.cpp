// Each vector path against the scalar path, bit for bit: the transform in
// both directions, the encoder's threshold test and quantisation, the
// decoder's dequantisation and rounding, and whole blocks through
// encodeBlock and decodeBlock. Random blocks of the kinds the programs
// transform, and blocks built to sit on rounding boundaries: sums that carry
// into the next binade (exact ties), values with few significant bits,
// cancellation, subnormals, huge values and the results of damaged steps.
//
// SPQ_VECTOR_BLOCKS sets how many random blocks each case runs (a few
// thousand in the default suite; the build of this file labelled "long"
// runs millions).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "block_runs.h"
#include "codec/coefficient_kernels.h"
#include "codec/dequantize.h"
#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/packed_format.h"
#include "codec/quantize.h"
#include "codec/sample_rounding.h"
#include "kernel_paths.h"

#ifndef SPQ_VECTOR_BLOCKS
// A default only: a build that defines the macro itself keeps its own count.
#define SPQ_VECTOR_BLOCKS 2000
#endif

namespace spq {
namespace {

constexpr int kBlocks = SPQ_VECTOR_BLOCKS;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

using Block = std::vector<Complex>;
using MakeBlock = std::function<Block(std::mt19937_64&, int size)>;

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match a NaN of the same sign and
// payload; == on doubles would do neither.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Takes the block by value, so the caller's input stays intact for the next path. A new FFT is
// built for each call, so nothing carries over between paths or directions. The size must fit in
// 16 bits; the largest used here is 2048.
Block transformed(Block block, int direction, KernelPath path) {
  FFT fft(static_cast<std::int16_t>(block.size()), path);
  for (std::size_t i = 0; i < block.size(); ++i) fft[static_cast<std::int16_t>(i)] = block[i];
  fft.transform(static_cast<std::int16_t>(direction));
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = fft[static_cast<std::int16_t>(i)];
  return block;
}

// Runs blocks made by make through the scalar path and every vector path,
// and stops at the first component whose bits differ.
void expectSameTransform(const std::string& what, const MakeBlock& make, int size, int blocks) {
  // The seed comes from the description and the size, so a failing block number can be reproduced
  // with the same standard library. Cases that share both, such as the damaged steps, draw the
  // same random numbers.
  std::mt19937_64 random(std::hash<std::string>{}(what) + static_cast<std::uint64_t>(size));
  for (int b = 0; b < blocks; ++b) {
    const Block input = make(random, size);
    for (const int direction : {+1, -1}) {
      // The scalar result is computed once per direction and serves as the reference for each
      // path.
      const Block expected = transformed(input, direction, KernelPath::Scalar);
      for (const KernelPath path : vectorPaths()) {
        const Block actual = transformed(input, direction, path);
        for (int i = 0; i < size; ++i) {
          // A failure returns from this helper only; the calling test goes on with its next case.
          ASSERT_TRUE(bits(actual[i].re) == bits(expected[i].re) &&
                      bits(actual[i].im) == bits(expected[i].im))
              << what << ", " << kernelPathName(path) << ", size " << size << ", direction "
              << direction << ", block " << b << ", element " << i << ": (" << actual[i].re << ", "
              << actual[i].im << ") instead of (" << expected[i].re << ", " << expected[i].im
              << ")";
        }
      }
    }
  }
}

// Fills a block by calling value for each part. The braced list is evaluated left to right, so the
// real part is drawn before the imaginary one on every compiler. With real set, the imaginary part
// is 0 and uses no draw.
Block fromValues(std::mt19937_64& random, int size, const std::function<double()>& value,
                 bool real) {
  Block block(size);
  for (Complex& c : block) c = {value(), real ? 0.0 : value()};
  (void)random;
  return block;
}

// What the encoder loads: Samples / 32768, now and then a short last block.
Block scaledSamples(std::mt19937_64& random, int size) {
  std::uniform_int_distribution<int> sample(-32768, 32767);
  // About one block in four holds only 1 to size samples; the rest stays at zero, as does every
  // imaginary part.
  const int valid = random() % 4 == 0 ? static_cast<int>(random() % size) + 1 : size;
  Block block(size, Complex{0.0, 0.0});
  for (int i = 0; i < valid; ++i) block[i].re = sample(random) / 32768.0;
  return block;
}

// What the decoder loads: stored values times a step, many of them zero.
MakeBlock storedTimes(double step) {
  return [step](std::mt19937_64& random, int size) {
    std::uniform_int_distribution<int> stored(-32768, 32767);
    // The share of zeros is drawn once per block, from 0 to 99 percent, so blocks range from dense
    // to nearly empty.
    const int zeroPercent = static_cast<int>(random() % 100);
    // The product is formed in long double and rounded to double once. A zero chosen by
    // zeroPercent skips the multiplication and stays 0.0 even when the step is infinite or NaN.
    auto value = [&] {
      return static_cast<int>(random() % 100) < zeroPercent
                 ? 0.0
                 : static_cast<double>(static_cast<long double>(stored(random)) * step);
    };
    return fromValues(random, size, value, false);
  };
}

Block unitComplex(std::mt19937_64& random, int size) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  return fromValues(
      random, size, [&] { return value(random); }, false);
}

// Few significant bits: sums are exact, carry into the next binade (ties)
// or cancel to zero, and products with the twiddles round near midpoints.
Block fewBits(std::mt19937_64& random, int size) {
  // A part is a whole number from -8 to 8 times a power of two from 1/16 to 16: mantissa 5 with
  // exponent -3 gives 0.625, and the largest magnitude is 128.
  std::uniform_int_distribution<int> mantissa(-8, 8);
  std::uniform_int_distribution<int> exponent(-4, 4);
  return fromValues(
      random, size, [&] { return std::ldexp(mantissa(random), exponent(random)); }, false);
}

// Values one unit in the last place apart, of both signs: butterflies
// whose sums cancel to a few units, or to zero.
Block nearlyCancelling(std::mt19937_64& random, int size) {
  std::uniform_real_distribution<double> base(0.5, 1.0);
  // One x is shared by the whole block. Doubles in [0.5, 1) are 2^-53 apart, so each part lies
  // within three units of x or of -x, and two parts of opposite sign add up to at most about six
  // units.
  const double x = base(random);
  std::uniform_int_distribution<int> step(-3, 3);
  std::uniform_int_distribution<int> sign(0, 1);
  return fromValues(
      random, size,
      [&] {
        const double v = x + step(random) * std::ldexp(1.0, -53);
        return sign(random) != 0 ? v : -v;
      },
      false);
}

// Magnitudes from the subnormal range to near the overflow threshold, with
// zeros of both signs, infinities and NaNs now and then.
Block wideRange(std::mt19937_64& random, int size) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  // Each of the five special values comes up once in 200 draws, which is about five times among
  // the 1024 parts of a 512-element block.
  std::uniform_int_distribution<int> kind(0, 199);
  return fromValues(
      random, size,
      [&] {
        switch (kind(random)) {
          case 0:
            return kInf;
          case 1:
            return -kInf;
          case 2:
            return kNaN;
          case 3:
            return -0.0;
          case 4:
            return kTiny;
          default:
            // The factor is at most 1 in magnitude, so even exponent 1023 stays finite, while the
            // lowest exponents give subnormals or zero.
            return std::ldexp(unit(random), exponent(random));
        }
      },
      false);
}

// One block of a few magnitudes close together: ones that overflow a
// double when squared or summed but not the extended range, ones that
// underflow to subnormals, each with ordinary values.
MakeBlock aroundMagnitude(double scale) {
  // One part in four stays in [-1, 1) and the others are multiplied by scale. With scale kTiny a
  // product can only round to zero or to one smallest subnormal, of either sign.
  return [scale](std::mt19937_64& random, int size) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> ordinary(0, 3);
    return fromValues(
        random, size, [&] { return ordinary(random) == 0 ? unit(random) : unit(random) * scale; },
        false);
  };
}

TEST(VectorPathsTransform, RandomBlocksOfTheProgramsKinds) {
  // If there were no vector path, the comparison loops would run zero times and the test would
  // pass without having compared anything, so this check comes first.
  SKIP_WITHOUT_VECTOR_PATHS();
  expectSameTransform("samples / 32768", scaledSamples, 512, kBlocks);
  expectSameTransform("complex values in [-1, 1)", unitComplex, 512, kBlocks);
  for (const double step : {1.0 / 64, 0.001, 0.5, 3.0, 1000.0}) {
    expectSameTransform("stored times " + std::to_string(step), storedTimes(step), 512,
                        kBlocks / 4);
  }
}

TEST(VectorPathsTransform, BlocksOnRoundingBoundaries) {
  SKIP_WITHOUT_VECTOR_PATHS();
  // The full count goes to the cheapest way of hitting exact ties; the narrower cancellation case
  // gets a quarter of it.
  expectSameTransform("few significant bits", fewBits, 512, kBlocks);
  expectSameTransform("nearly cancelling", nearlyCancelling, 512, kBlocks / 4);
  expectSameTransform(
      "zeros",
      [](std::mt19937_64&, int size) {
        return Block(size, {0, 0});
      },
      512, 1);
  expectSameTransform(
      "signed zeros",
      [](std::mt19937_64& random, int size) {
        Block block(size);
        // The sign of a zero result depends on how it was computed: 0.0 - 0.0 is 0.0, but -(0.0 -
        // 0.0) is -0.0. A path that rearranges a butterfly in that way differs here in the sign
        // bit alone.
        for (Complex& c : block) c = {random() % 2 ? -0.0 : 0.0, random() % 2 ? -0.0 : 0.0};
        return block;
      },
      512, 50);
}

TEST(VectorPathsTransform, ExtremeMagnitudesAndDamagedSteps) {
  SKIP_WITHOUT_VECTOR_PATHS();
  expectSameTransform("wide range", wideRange, 512, kBlocks / 4);
  // The scales straddle the limits of double: 1e-310 is already subnormal, the square of 1e154
  // still fits but the sum of two such squares does not, and 1e200 squared overflows by itself.
  for (const double scale : {1e-300, 1e-305, 1e-310, kTiny, 1e154, 1e200, 1e300, kMax}) {
    // The added 5 keeps some blocks in the case when SPQ_VECTOR_BLOCKS is below 20; the default of
    // 2000 gives 105.
    expectSameTransform("around " + std::to_string(scale), aroundMagnitude(scale), 512,
                        kBlocks / 20 + 5);
  }
  // An infinite step turns a stored 0 into NaN and other stored values into infinities, so both
  // reach the transform.
  for (const double step : {kMax, 1e300, 1e-300, kTiny, kInf, kNaN}) {
    expectSameTransform("stored times a damaged step", storedTimes(step), 512, kBlocks / 20 + 5);
  }
}

TEST(VectorPathsTransform, EverySizeTheVectorPathsTake) {
  SKIP_WITHOUT_VECTOR_PATHS();
  // Size 512 is left out because the tests above use it throughout.
  for (const int size : {2, 4, 8, 16, 32, 64, 128, 256, 1024, 2048}) {
    SCOPED_TRACE(size);
    expectSameTransform("complex values in [-1, 1)", unitComplex, size, kBlocks / 20 + 5);
    expectSameTransform("few significant bits", fewBits, size, kBlocks / 20 + 5);
  }
}

// The encoder's per-coefficient loop, as block_encoder.cpp does it.
struct Quantized {
  std::vector<std::uint8_t> realBytes;
  std::vector<std::uint8_t> imagBytes;
  // Counts parts, not coefficients: one coefficient can add two.
  int limited = 0;
};

// The reference for quantizeCoefficients. A coefficient below the threshold stores two zeros and
// counts nothing; one that reaches it has both parts quantised, however small either of them is.
Quantized quantizedByLoop(const Block& c, double threshold, double step) {
  Quantized result;
  for (const Complex& value : c) {
    std::int16_t re = 0;
    std::int16_t im = 0;
    const long double r = value.re;
    const long double i = value.im;
    // The squares are taken in long double, which where it is wider than double keeps them from
    // overflowing or vanishing. A magnitude equal to the threshold is kept. A NaN on either side
    // makes the comparison false, so the coefficient is zeroed.
    if (std::sqrt(r * r + i * i) >= threshold) {
      re = quantize(value.re, step);
      im = quantize(value.im, step);
      for (const double part : {value.re, value.im}) {
        // The quotient is rounded to double before floor, and that order matters. With a wider
        // long double, 0.5 / 0.1 comes out just under 5, because the double 0.1 is slightly above
        // a tenth; rounding to double makes it 5, where floor alone would give 4.
        const double d =
            static_cast<double>(static_cast<long double>(part > 0 ? part : -part) / step);
        if (std::floor(d) > kQuantizeLimit) ++result.limited;
      }
    }
    for (auto [bytes, v] : {std::pair{&result.realBytes, re}, std::pair{&result.imagBytes, im}}) {
      // Low byte first, so -2 (0xFFFE) becomes FE FF. The cast to unsigned comes before the shift
      // so that no sign bits are involved.
      bytes->push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF));
      bytes->push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
  }
  return result;
}

TEST(VectorPathsCoefficients, ThresholdTestAndQuantisation) {
  SKIP_WITHOUT_VECTOR_PATHS();
  struct Case {
    const char* what;
    MakeBlock make;
    double threshold;
    double step;
  };
  // Magnitudes equal to the threshold, within a few units of it, and
  // quotients within a few units of an integer and of the limit.
  const MakeBlock onThreshold = [](std::mt19937_64& random, int size) {
    Block block(size);
    std::uniform_int_distribution<int> ulps(-3, 3);
    for (Complex& c : block) {
      // 6 and 8 give a magnitude of exactly 10, the threshold of the case that uses this maker.
      // nextafter moves a single step towards its second argument, so only the sign of ulps
      // counts: the real part is 6 or one of its two neighbours.
      c = random() % 2 ? Complex{6.0, 8.0} : Complex{std::nextafter(6.0, 6 + ulps(random)), 8.0};
    }
    return block;
  };
  const MakeBlock nearIntegers = [](std::mt19937_64& random, int size) {
    std::uniform_int_distribution<int> whole(-33000, 33000);
    std::uniform_int_distribution<int> ulps(-2, 2);
    Block block(size);
    for (Complex& c : block) {
      // Divided by the case's step of 0.1 this lands on or beside a whole number, and the range of
      // 33000 passes the 16-bit limits at both ends.
      const double w = whole(random) * 0.1;
      // The offset is a few units in the last place at most. Adding 1 to the magnitude keeps it
      // from vanishing when w is 0. The imaginary part is the unshifted value with its sign
      // reversed.
      c = {w + ulps(random) * std::ldexp(std::fabs(w) + 1, -52), -w};
    }
    return block;
  };
  const Case cases[] = {
      {"forward transforms of samples", {}, 20.0, 0.5},
      {"complex values, small step", unitComplex, 0.5, 1e-5},
      {"on the threshold 10", onThreshold, 10.0, 1.0},
      {"quotients near integers", nearIntegers, 0.0, 0.1},
      {"zero threshold", unitComplex, 0.0, 0.001},
      {"negative threshold", wideRange, -1.0, 0.001},
      {"NaN threshold", unitComplex, kNaN, 1.0},
      {"huge threshold", unitComplex, 1e300, 1.0},
      {"tiny threshold", wideRange, 1e-310, 1.0},
      {"wide range", wideRange, 0.01, 1.0},
      {"tiny step", unitComplex, 0.0, 1e-300},
      {"infinite step", unitComplex, 0.0, kInf},
      {"NaN step", unitComplex, 0.0, kNaN},
      {"negative step", unitComplex, 0.0, -0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the same seed, so adding or reordering cases does not change the
    // blocks of the others.
    std::mt19937_64 random(11);
    for (int b = 0; b < kBlocks / 10 + 5; ++b) {
      // An empty maker stands for the real input of the encoder: the scalar forward transform of
      // scaled samples.
      Block block = c.make ? c.make(random, 512)
                           : transformed(scaledSamples(random, 512), +1, KernelPath::Scalar);
      const Quantized expected = quantizedByLoop(block, c.threshold, c.step);
      for (const KernelPath path : vectorPaths()) {
        Quantized actual;
        actual.realBytes.resize(1024);
        actual.imagBytes.resize(1024);
        const auto limited = quantizeCoefficients(path, block.data(), 512, c.threshold, c.step,
                                                  actual.realBytes.data(), actual.imagBytes.data());
        // Only a missing result is skipped; a returned count of 0 is still compared.
        if (!limited) continue;  // left to the scalar loop
        ASSERT_EQ(actual.realBytes, expected.realBytes) << kernelPathName(path) << " block " << b;
        ASSERT_EQ(actual.imagBytes, expected.imagBytes) << kernelPathName(path) << " block " << b;
        ASSERT_EQ(*limited, expected.limited) << kernelPathName(path) << " block " << b;
      }
    }
  }
}

TEST(VectorPathsCoefficients, DequantisationAndRounding) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> stored(-32768, 32767);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const double factor : {1.0 / 64, 0.1, 1.0 / 3, 1.0, 7.77, 1e-5, 1e10, 0.0, -0.5, 1e-300,
                              kTiny, 1e300, kMax, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(factor);
    for (int b = 0; b < kBlocks / 20 + 5; ++b) {
      std::vector<std::int16_t> values(1024);
      for (std::int16_t& v : values) v = static_cast<std::int16_t>(stored(random));
      // The midpoint's values beside its edges: 0, +-1, +-32766, +-32767.
      for (int i = 0; i < 16; ++i) {
        // Even i writes 0, -2 or -32766 and odd i writes 1, 3 or 32767, at random places. A later
        // write may land on an earlier one, so a block need not hold all sixteen.
        values[random() % 1024] = static_cast<std::int16_t>(i % 2 ? 1 : -1) *
                                  static_cast<std::int16_t>(i < 8 ? i % 4 : 32766 + i % 2);
      }
      for (const Restore restore : {Restore::Standard, Restore::Midpoint}) {
        Block expected(512);
        for (int i = 0; i < 512; ++i) {
          // The 512 real parts come first and the imaginary parts follow: element 3 is made from
          // values[3] and values[515].
          expected[i] = {dequantize(values[i], factor, restore),
                         dequantize(values[512 + i], factor, restore)};
        }
        for (const KernelPath path : vectorPaths()) {
          Block actual(512);
          // False means that the path declines this factor or restore, so there is nothing to
          // compare.
          if (!dequantizeCoefficients(path, values.data(), 512, factor, restore, actual.data())) {
            continue;
          }
          for (int i = 0; i < 512; ++i) {
            ASSERT_TRUE(bits(actual[i].re) == bits(expected[i].re) &&
                        bits(actual[i].im) == bits(expected[i].im))
                << kernelPathName(path) << " element " << i
                << (restore == Restore::Midpoint ? " midpoint" : "");
          }
        }
      }
    }
  }
  // Rounding: halves, values beside the saturation limits, huge and non-finite.
  const double specials[] = {0.5 / 32768,
                             -0.5 / 32768,
                             32767.5 / 32768,
                             -32768.5 / 32768,
                             -32768.6 / 32768,
                             1.0,
                             -1.0,
                             1e300,
                             -1e300,
                             kInf,
                             -kInf,
                             kNaN,
                             kTiny,
                             -0.0,
                             kMax,
                             -kMax};
  for (int b = 0; b < kBlocks / 10 + 5; ++b) {
    Block block(512);
    for (Complex& c : block) {
      // A quarter of the real parts are special values. Half of the others are stretched to 1.2,
      // which scales to about 39321 and so passes the sample range.
      c.re = random() % 4 == 0 ? specials[random() % std::size(specials)]
                               : unit(random) * (random() % 2 ? 1.0 : 1.2);
      // Only real parts become samples. A random imaginary part shows up a path that mixes the
      // two.
      c.im = unit(random);
    }
    // All 512 samples are converted and compared, but only those before limit may count as
    // saturated.
    const int limit = static_cast<int>(random() % 512) + 1;
    std::vector<std::uint8_t> expected;
    int saturated = 0;
    for (int i = 0; i < 512; ++i) {
      const std::int16_t s = roundToSample(block[i].re);
      expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
      expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
      // Saturation is judged after rounding. 32767.5 / 32768 gives floor(32768) and counts;
      // -32768.5 / 32768 gives exactly -32768 and does not; -32768.6 / 32768 gives -32769 and
      // does. NaN fails both comparisons and is not counted.
      const long double t = static_cast<long double>(block[i].re) * 32768 + 0.5L;
      if (i < limit && (std::floor(t) > 32767 || std::floor(t) < -32768)) ++saturated;
    }
    for (const KernelPath path : vectorPaths()) {
      std::vector<std::uint8_t> actual(1024);
      const auto count = roundToSamples(path, block.data(), 512, limit, actual.data());
      if (!count) continue;
      ASSERT_EQ(actual, expected) << kernelPathName(path) << " block " << b;
      ASSERT_EQ(*count, saturated) << kernelPathName(path) << " block " << b;
    }
  }
}

TEST(VectorPathsBlocks, EncodeAndDecodeGiveTheScalarBytes) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::mt19937_64 random(9);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  struct Parameters {
    double redparam;
    double factor;
  };
  // Beside ordinary settings, these pairs include a negative, a NaN and a huge redparam, and
  // factors that are tiny, infinite or the largest double.
  const Parameters parameters[] = {{2, 0.5},    {0, 0.015625}, {0.1, 0.015625}, {1, 1},
                                   {-1, 0.001}, {30, 2},       {kNaN, 1},       {1e300, 1},
                                   {0, 1e-300}, {0.5, kInf},   {0, kMax},       {0.01, 1e-6}};
  for (const Parameters& p : parameters) {
    SCOPED_TRACE(testing::Message() << p.redparam << " " << p.factor);
    for (int b = 0; b < kBlocks / 20 + 5; ++b) {
      std::vector<std::int16_t> samples(512);
      // A power of two from 1 to 32768. The remainder below keeps each sample's magnitude under
      // it, so loudness 1 gives pure silence and 256 gives samples from -255 to 255.
      const int loudness = 1 << (random() % 16);
      for (std::int16_t& s : samples) {
        s = static_cast<std::int16_t>(sample(random) % loudness);
      }
      // About one block in eight is short, with 1 to 512 valid samples; the vector still holds 512
      // values.
      const int count = random() % 8 == 0 ? static_cast<int>(random() % 512) + 1 : 512;
      const BlockResult expected =
          encoded(samples, count, p.redparam, p.factor, KernelPath::Scalar);
      std::vector<std::int16_t> stored(1024);
      for (int i = 0; i < 1024; ++i) {
        // Joins the low and high byte again: FE FF becomes 0xFFFE, which is -2 as a 16-bit value.
        // Every path thus decodes the values that the scalar encoder produced for this block.
        stored[i] =
            static_cast<std::int16_t>(expected.bytes[2 * i] | expected.bytes[2 * i + 1] << 8);
      }
      for (const KernelPath path : vectorPaths()) {
        ASSERT_TRUE(encoded(samples, count, p.redparam, p.factor, path) == expected)
            << kernelPathName(path) << " block " << b;
      }
      for (const Restore restore : {Restore::Standard, Restore::Midpoint}) {
        const BlockResult expectedSamples =
            decoded(stored, count, p.factor, KernelPath::Scalar, restore);
        for (const KernelPath path : vectorPaths()) {
          ASSERT_TRUE(decoded(stored, count, p.factor, path, restore) == expectedSamples)
              << kernelPathName(path) << " block " << b
              << (restore == Restore::Midpoint ? " midpoint" : "");
        }
      }
    }
  }
}

TEST(KernelPath, BestAndNamed) {
  EXPECT_TRUE(kernelPathSupported(KernelPath::Scalar));
  EXPECT_TRUE(kernelPathSupported(bestKernelPath()));
  EXPECT_TRUE(kernelPathSupported(defaultKernelPath()));
  for (const KernelPath path : {KernelPath::Scalar, KernelPath::Portable, KernelPath::Avx2,
                                KernelPath::Avx512, KernelPath::Neon}) {
    // Names must map back to their path even for paths that this machine cannot run.
    EXPECT_EQ(kernelPathNamed(kernelPathName(path)), path);
    if (!kernelPathSupported(path)) {
      // Asking for an unsupported path has to fail in the constructor, before any of its
      // instructions could run.
      EXPECT_THROW(FFT(512, path), std::invalid_argument) << kernelPathName(path);
      EXPECT_THROW(BlockEncoder(1, 1, path), std::invalid_argument) << kernelPathName(path);
    }
  }
  EXPECT_FALSE(kernelPathNamed("sse2"));
}

}  // namespace
}  // namespace spq
