/*
 * Checks the transform's numeric contract: a positive exponent forward, a negative one inverse,
 * and division by the size only when the direction is -1. Most numeric cases go through run, which
 * loads points into a fresh FFT, transforms them in place and copies them out. Expected values
 * come from small exact cases, from a slow direct sum and from a round trip. The last test
 * compares an FFT that owns its elements with one working on the caller's buffers, on several
 * kernel paths.
 */
#include "codec/fft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kernel_paths.h"

namespace spq {
namespace {

struct Point {
  double re, im;
};

// Sizes and indexes are narrowed to int16_t, so an input must stay below 32768 points, and its
// length must be zero or a power of two or the constructor throws.
std::vector<Point> run(const std::vector<Point>& input, int direction) {
  FFT fft(static_cast<std::int16_t>(input.size()));
  for (std::size_t i = 0; i < input.size(); ++i) {
    fft[static_cast<std::int16_t>(i)] = {input[i].re, input[i].im};
  }
  fft.transform(static_cast<std::int16_t>(direction));
  std::vector<Point> output;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const Complex c = fft[static_cast<std::int16_t>(i)];
    output.push_back({c.re, c.im});
  }
  return output;
}

std::vector<Point> real(std::initializer_list<double> values) {
  std::vector<Point> points;
  for (const double v : values) points.push_back({v, 0.0});
  return points;
}

TEST(FFT, BitCountFollowsTheSize) {
  struct Case {
    std::int16_t size, bits;
  };
  // The bit count is the base-2 logarithm of the size, so 512 = 2^9 gives 9. Size 0 has no
  // logarithm and reports -1.
  for (const Case c : {Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{8, 3}, Case{512, 9}}) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(FFT(c.size).bits(), c.bits);
  }
}

TEST(FFT, BitReverse) {
  const FFT eight(8);
  // With three bits, index 1 is 001 and reverses to 100, which is 4; index 3 is 011 and becomes
  // 110, which is 6.
  const std::int16_t expected[] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (std::int16_t i = 0; i < 8; ++i) EXPECT_EQ(eight.bitReverse(i), expected[i]) << i;
  const FFT big(512);
  EXPECT_EQ(big.bitReverse(1), 256);
  EXPECT_EQ(big.bitReverse(256), 1);
  EXPECT_EQ(big.bitReverse(511), 511);
  EXPECT_EQ(big.bitReverse(512 + 1), 256);  // bits above the lowest nine have no effect
  // Size 1 has zero index bits, so nothing of the argument is kept.
  EXPECT_EQ(FFT(1).bitReverse(1), 0);
}

TEST(FFT, IndexOutsideTheBlockThrowsRangeError) {
  FFT fft(8);
  EXPECT_THROW(fft[-1], FFT::RangeError);
  EXPECT_THROW(fft[8], FFT::RangeError);
  fft[7] = {2.5, -1.0};
  EXPECT_EQ(fft[7].re, 2.5);
  EXPECT_EQ(fft[7].im, -1.0);
  // An empty transform has no valid index, so even 0 throws.
  EXPECT_THROW(FFT(0)[0], FFT::RangeError);
}

TEST(FFT, SizeThatIsNoPowerOfTwoIsRefused) {
  EXPECT_THROW(FFT(6), std::invalid_argument);
  // A negative size is refused even though its magnitude is a power of two.
  EXPECT_THROW(FFT(-8), std::invalid_argument);
}

// Compares with == and no tolerance. The impulse and constant cases hold because their sums and
// differences of small integers are exact in double.
TEST(FFT, ExactResults) {
  struct Case {
    const char* what;
    std::vector<Point> input;
    int direction;
    std::vector<Point> expected;
  };
  const std::vector<Point> impulse8 = real({1, 0, 0, 0, 0, 0, 0, 0});
  const std::vector<Point> ones8 = real({1, 1, 1, 1, 1, 1, 1, 1});
  const std::vector<Point> zeros8 = real({0, 0, 0, 0, 0, 0, 0, 0});
  // Takes the points by value, so the shared zeros8 stays unchanged for other cases.
  auto withAt = [&](std::vector<Point> points, int index, Point value) {
    points[index] = value;
    return points;
  };
  // Direction 0 makes every angle zero, so only sums and differences remain. 1, 2, 3, 4 in
  // bit-reversed order is 1, 3, 2, 4; pairs give 4, -2, 6, -2, and the second stage gives 10, -4,
  // -2, 0.
  const std::vector<Case> cases = {
      {"size 1 forward", real({3.5}), +1, real({3.5})},
      {"size 1 inverse", real({3.5}), -1, real({3.5})},
      {"size 2 forward", real({3, 5}), +1, real({8, -2})},
      {"impulse forward", impulse8, +1, ones8},
      {"constant forward", ones8, +1, withAt(zeros8, 0, {8, 0})},
      {"constant inverse", ones8, -1, impulse8},
      {"direction 0 is unscaled", real({1, 2, 3, 4}), 0, real({10, -4, -2, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> output = run(c.input, c.direction);
    for (std::size_t i = 0; i < output.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(output[i].re, c.expected[i].re);
      EXPECT_EQ(output[i].im, c.expected[i].im);
    }
  }
}

// An impulse at index 1 gives exp(-2*pi*i*m/8)/8 at output m, so m = 0 is 1/8 and m = 4 is -1/8,
// both exact in binary.
TEST(FFT, ShiftedImpulseInverseHasExactEndpoints) {
  std::vector<Point> input(8, {0, 0});
  input[1] = {1, 0};
  const auto output = run(input, -1);
  EXPECT_EQ(output[0].re, 0.125);
  EXPECT_EQ(output[0].im, 0.0);
  EXPECT_EQ(output[4].re, -0.125);
  EXPECT_EQ(output[4].im, 0.0);
}

// Both directions run because the inverse also scales by the size, which is zero here.
TEST(FFT, EmptyTransformDoesNothing) {
  FFT fft(0);
  fft.transform(1);
  fft.transform(-1);
  EXPECT_EQ(fft.size(), 0);
}

TEST(FFT, ApproximateResults) {
  // Names its output index, so a case may check only some outputs.
  struct Expect {
    int index;
    double re, im;
  };
  struct Case {
    const char* what;
    std::vector<Point> input;
    int direction;
    std::vector<Expect> expected;
  };
  std::vector<Point> shifted(8, {0, 0});
  shifted[1] = {1, 0};
  std::vector<Point> sine(8, {0, 0});
  // With the positive kernel one sine period puts +4i at index 1 and -4i at index 7; a negative
  // kernel would swap the signs.
  for (int n = 0; n < 8; ++n) sine[n].re = std::sin(2 * M_PI * n / 8);
  const double h = std::sqrt(0.5);
  const std::vector<Case> cases = {
      {"shifted impulse forward: the positive exponent",
       shifted,
       +1,
       {{0, 1, 0},
        {1, h, h},
        {2, 0, 1},
        {3, -h, h},
        {4, -1, 0},
        {5, -h, -h},
        {6, 0, -1},
        {7, h, -h}}},
      {"shifted impulse inverse", shifted, -1, {{1, h / 8, -h / 8}, {7, h / 8, h / 8}}},
      {"one sine period",
       sine,
       +1,
       {{0, 0, 0}, {1, 0, 4}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, -4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> output = run(c.input, c.direction);
    for (const Expect& e : c.expected) {
      SCOPED_TRACE(e.index);
      EXPECT_NEAR(output[e.index].re, e.re, 1e-14);
      EXPECT_NEAR(output[e.index].im, e.im, 1e-14);
    }
  }
  // These checks pin the rounding itself, so a more accurate twiddle that gave a true zero at
  // index 2 would fail here.
  const std::vector<Point> output = run(shifted, +1);
  EXPECT_EQ(output[4].re, -1.0);  // exactly, as the twiddle residues cancel there
  EXPECT_EQ(output[4].im, 0.0);
  EXPECT_NE(output[2].re, 0.0);  // a residue of the running twiddle, not an exact zero
  EXPECT_LT(std::abs(output[2].re), 1e-15);
}

// The transform must equal the direct sum with the positive kernel.
TEST(FFT, MatchesTheDirectTransform) {
  // A fixed seed keeps the input the same on each run.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const int size : {2, 4, 16, 64, 512}) {
    SCOPED_TRACE(size);
    std::vector<Point> input(size);
    for (auto& p : input) p = {value(random), value(random)};
    for (const int direction : {+1, -1}) {
      const std::vector<Point> output = run(input, direction);
      for (int m = 0; m < size; ++m) {
        // The reference accumulates in long double to keep its own rounding error from using up
        // the tolerance.
        long double re = 0, im = 0;
        for (int n = 0; n < size; ++n) {
          const long double angle =
              direction * 2.0L * 3.14159265358979323846264338327950288L * n * m / size;
          // Real and imaginary parts of (re + i*im) * (cos + i*sin); the direction's sign is
          // already in the angle.
          re += input[n].re * std::cos(angle) - input[n].im * std::sin(angle);
          im += input[n].im * std::cos(angle) + input[n].re * std::sin(angle);
        }
        if (direction == -1) {
          re /= size;
          im /= size;
        }
        ASSERT_NEAR(output[m].re, static_cast<double>(re), 1e-12)
            << "direction " << direction << " m " << m;
        ASSERT_NEAR(output[m].im, static_cast<double>(im), 1e-12)
            << "direction " << direction << " m " << m;
      }
    }
  }
}

// The forward result is unscaled and the inverse divides by 512, so the pair is the identity up to
// rounding. The imaginary check also shows that setReal leaves those parts zero.
TEST(FFT, ForwardThenInverseRestoresTheBlock) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> input(512);
  for (auto& v : input) v = value(random);
  FFT fft(512);
  fft.setReal(input.data());
  fft.transform(+1);
  fft.transform(-1);
  for (std::int16_t i = 0; i < 512; ++i) {
    ASSERT_NEAR(fft[i].re, input[i], 1e-13) << i;
    ASSERT_NEAR(fft[i].im, 0.0, 1e-13) << i;
  }
}

TEST(FFT, SetComplexLoadsEveryElement) {
  // All eight numbers differ, so swapped parts or a shifted index would show.
  const Complex values[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  FFT fft(4);
  fft.setComplex(values);
  for (std::int16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fft[i].re, values[i].re);
    EXPECT_EQ(fft[i].im, values[i].im);
  }
}

// The encoder and decoder run the transform on their own buffers: on every
// path it gives the bits, and the estimate, that the transform of its own
// elements gives; such a transform has no elements to index.
TEST(FFT, TransformOfTheCallersBuffersMatchesItsOwn) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Complex> input(512);
  for (Complex& c : input) c = {value(random), value(random)};
  std::vector<KernelPath> paths = vectorPaths();
  paths.push_back(KernelPath::Scalar);
  for (const KernelPath path : paths) {
    for (const std::int16_t direction : {+1, -1}) {
      SCOPED_TRACE(std::string(kernelPathName(path)) + (direction == 1 ? " forward" : " inverse"));
      FFT own(512, path);
      // Const, since the results go to the buffers passed in rather than into the object.
      const FFT callers(512, path, FFT::kCallerBuffers);
      own.setComplex(input.data());
      std::vector<Complex> elements = input;
      std::vector<double> ownRe(512), ownIm(512), re(512), im(512);
      // The estimates come before the transforms, which overwrite the elements in place.
      EXPECT_EQ(own.estimateWithBound(direction, ownRe.data(), ownIm.data()),
                callers.estimateWithBound(direction, elements.data(), re.data(), im.data()));
      EXPECT_EQ(ownRe, re);
      EXPECT_EQ(ownIm, im);
      own.transform(direction);
      callers.transform(direction, elements.data());
      for (std::int16_t i = 0; i < 512; ++i) {
        // Comparing bit patterns tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(own[i].re),
                  std::bit_cast<std::uint64_t>(elements[i].re))
            << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(own[i].im),
                  std::bit_cast<std::uint64_t>(elements[i].im))
            << i;
      }
      EXPECT_EQ(callers.data(), nullptr);
      EXPECT_THROW(callers[0], FFT::RangeError);
    }
  }
}

}  // namespace
}  // namespace spq
