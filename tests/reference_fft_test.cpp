// The optimised FFT against the plain reference transform: every component
// of every result must have the same bit pattern, for the kinds of blocks
// that the two programs transform and for the other sizes and directions,
// on every kernel path that this processor has.
#include "reference_fft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "codec/fft.h"
#include "codec/kernel_path.h"

namespace spq::test {
namespace {

using Block = std::vector<Complex>;
using MakeBlock = std::function<Block(std::mt19937_64&, int size)>;

// Transforms block with a fresh FFT, as each block operation does, loading
// a block without imaginary parts through setReal (as the encoder does) and
// any other through operator[] (as the decoder does).
Block optimised(const Block& block, int direction, KernelPath path) {
  const auto size = static_cast<std::int16_t>(block.size());
  FFT fft(size, path);
  bool real = true;
  for (const Complex& c : block) real = real && std::bit_cast<std::uint64_t>(c.im) == 0;
  if (real) {
    std::vector<double> values;
    for (const Complex& c : block) values.push_back(c.re);
    fft.setReal(values.data());
  } else {
    for (std::int16_t i = 0; i < size; ++i) fft[i] = block[i];
  }
  fft.transform(static_cast<std::int16_t>(direction));
  Block result;
  for (std::int16_t i = 0; i < size; ++i) result.push_back(fft[i]);
  return result;
}

Block reference(Block block, int direction) {
  referenceTransform(block.data(), static_cast<std::int16_t>(block.size()),
                     static_cast<std::int16_t>(direction));
  return block;
}

// Runs blocks blocks of the given size made by make through both transforms
// and stops at the first component whose bits differ.
void expectSameBitsOnPath(const char* what, const MakeBlock& make, int size, int direction,
                          int blocks, KernelPath path) {
  std::mt19937_64 random(static_cast<std::uint64_t>(size) * 1000 +
                         static_cast<std::uint64_t>(direction + 10));
  for (int b = 0; b < blocks; ++b) {
    const Block input = make(random, size);
    const Block expected = reference(input, direction);
    const Block actual = optimised(input, direction, path);
    for (int i = 0; i < size; ++i) {
      const bool same = std::bit_cast<std::uint64_t>(actual[i].re) ==
                            std::bit_cast<std::uint64_t>(expected[i].re) &&
                        std::bit_cast<std::uint64_t>(actual[i].im) ==
                            std::bit_cast<std::uint64_t>(expected[i].im);
      ASSERT_TRUE(same) << kernelPathName(path) << ", " << what << ", size " << size
                        << ", direction " << direction << ", block " << b << ", element " << i
                        << ": (" << actual[i].re << ", " << actual[i].im << ") instead of ("
                        << expected[i].re << ", " << expected[i].im << ")";
    }
  }
}

// expectSameBitsOnPath on the scalar path and on every vector path.
void expectSameBits(const char* what, const MakeBlock& make, int size, int direction, int blocks) {
  for (const KernelPath path : {KernelPath::Scalar, KernelPath::Portable, KernelPath::Avx2,
                                KernelPath::Avx512, KernelPath::Neon}) {
    if (kernelPathSupported(path)) expectSameBitsOnPath(what, make, size, direction, blocks, path);
  }
}

Block unitReals(std::mt19937_64& random, int size) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Block block(size);
  for (Complex& c : block) c = {value(random), 0.0};
  return block;
}

// What the encoder loads: samples / 32768, the last block filled up with zeros.
Block scaledSamples(std::mt19937_64& random, int size) {
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_int_distribution<int> count(1, size);
  const int valid = random() % 4 == 0 ? count(random) : size;
  Block block(size, Complex{0.0, 0.0});
  for (int i = 0; i < valid; ++i) block[i].re = sample(random) / 32768.0;
  return block;
}

Block unitComplex(std::mt19937_64& random, int size) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Block block(size);
  for (Complex& c : block) c = {value(random), value(random)};
  return block;
}

// What the decoder loads: stored 16-bit values times a step, many of them
// zero as the encoder's threshold leaves them.
MakeBlock storedCoefficients(double step) {
  return [step](std::mt19937_64& random, int size) {
    std::uniform_int_distribution<int> stored(-32768, 32767);
    const int zeroPercent = static_cast<int>(random() % 100);
    auto value = [&] {
      return static_cast<int>(random() % 100) < zeroPercent ? 0.0 : stored(random) * step;
    };
    Block block(size);
    for (Complex& c : block) {
      c.re = value();
      c.im = value();
    }
    return block;
  };
}

Block zeros(std::mt19937_64&, int size) { return Block(size, Complex{0.0, 0.0}); }

// Zeros of both signs, where the order of additions decides the sign of a result.
Block signedZeros(std::mt19937_64& random, int size) {
  Block block(size);
  for (Complex& c : block) c = {random() % 2 ? -0.0 : 0.0, random() % 2 ? -0.0 : 0.0};
  if (random() % 2) block[random() % size] = {-1.0, 0.5};
  return block;
}

TEST(FFTMatchesReference, RandomUnitValues) {
  for (const int direction : {+1, -1}) {
    expectSameBits("reals in [-1, 1)", unitReals, 512, direction, 1000);
    expectSameBits("samples / 32768", scaledSamples, 512, direction, 1000);
    expectSameBits("complex values in [-1, 1)", unitComplex, 512, direction, 1000);
  }
}

TEST(FFTMatchesReference, StoredCoefficientsTimesSteps) {
  for (const double step : {1.0 / 64, 0.5, 1.0, 10.0}) {
    SCOPED_TRACE(step);
    for (const int direction : {-1, +1}) {
      expectSameBits("stored values times the step", storedCoefficients(step), 512, direction,
                     direction == -1 ? 1000 : 250);
    }
  }
}

TEST(FFTMatchesReference, ZerosOfBothSigns) {
  for (const int direction : {+1, -1}) {
    expectSameBits("zeros", zeros, 512, direction, 1);
    expectSameBits("signed zeros", signedZeros, 512, direction, 200);
  }
}

// Sizes and directions that the programs never use still share one code
// path per size, so each is checked, in an order that switches between
// sizes from block to block.
TEST(FFTMatchesReference, OtherSizesAndDirections) {
  for (int round = 0; round < 3; ++round) {
    for (const int size : {1, 2, 4, 8, 16, 64, 256, 1024, 4096}) {
      for (const int direction : {+1, -1, 0, 2, -3}) {
        expectSameBits("complex values in [-1, 1)", unitComplex, size, direction,
                       size <= 64 ? 50 : 3);
        expectSameBits("stored values times the step", storedCoefficients(0.5), size, direction,
                       size <= 64 ? 20 : 2);
      }
    }
  }
}

TEST(FFTMatchesReference, RepeatedTransformOfOneObject) {
  std::mt19937_64 random(3);
  Block block = unitComplex(random, 512);
  FFT fft(512);
  for (std::int16_t i = 0; i < 512; ++i) fft[i] = block[i];
  for (const int direction : {+1, +1, -1, 0, -1}) {
    block = reference(block, direction);
    fft.transform(static_cast<std::int16_t>(direction));
    for (std::int16_t i = 0; i < 512; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fft[i].re), std::bit_cast<std::uint64_t>(block[i].re))
          << i;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fft[i].im), std::bit_cast<std::uint64_t>(block[i].im))
          << i;
    }
  }
}

}  // namespace
}  // namespace spq::test
