// The midpoint restore against the rule worked out another way: a stored v
// with 0 < |v| < 32767 stands for sign(v) (2 |v| + 1) / 2 steps, and the
// product (2 |v| + 1) * factor halved is the same value as the product of
// the midpoint, since halving is exact away from the subnormals. 0 and
// +-32767 (and -32768) keep the standard product. Every vector path gives
// the scalar bits.
#include "codec/dequantize.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "codec/coefficient_kernels.h"
#include "codec/extended_arithmetic.h"
#include "kernel_paths.h"

namespace spq {
namespace {

constexpr std::int16_t kStored[] = {0,    1,     -1,    2,      -2,    3,      -3,
                                    1000, -1000, 32766, -32766, 32767, -32767, -32768};
// Exact products (powers of two), and ones that must be rounded.
constexpr double kFactors[] = {1.0 / 64, 1.0, 0.1, 1.0 / 3, 7.77, 1e-5, -0.3, 0x1.fffffffffffffp-1};

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The midpoint rule: (2 |v| + 1) * factor halved, with v's sign.
double expectedMidpoint(std::int16_t stored, double factor) {
  if (stored == 0 || stored >= 32767 || stored <= -32767) {
    return extended::integerProduct(stored, factor);
  }
  const int twice = stored > 0 ? 2 * stored + 1 : 2 * stored - 1;
  return extended::product(twice, factor) / 2;
}

TEST(Dequantize, MidpointIsHalfAStepFurtherFromZeroInsideTheLimits) {
  for (const double factor : kFactors) {
    for (const std::int16_t stored : kStored) {
      SCOPED_TRACE(testing::Message() << stored << " x " << factor);
      EXPECT_EQ(bits(dequantize(stored, factor, Restore::Midpoint)),
                bits(expectedMidpoint(stored, factor)));
      EXPECT_EQ(bits(dequantize(stored, factor, Restore::Standard)),
                bits(extended::integerProduct(stored, factor)));
    }
  }
  // With an exact factor the values can be read off directly.
  EXPECT_EQ(dequantize(1, 1.0 / 64, Restore::Midpoint), 1.5 / 64);
  EXPECT_EQ(dequantize(-2, 1.0 / 64, Restore::Midpoint), -2.5 / 64);
  EXPECT_EQ(dequantize(32766, 1.0, Restore::Midpoint), 32766.5);
  EXPECT_EQ(dequantize(-32767, 1.0, Restore::Midpoint), -32767.0);
  EXPECT_EQ(dequantize(0, 1.0, Restore::Midpoint), 0.0);
}

TEST(Dequantize, EveryVectorPathGivesTheScalarMidpoints) {
  SKIP_WITHOUT_VECTOR_PATHS();
  std::vector<std::int16_t> stored(1024);
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = kStored[i % std::size(kStored)];
  for (const double factor : kFactors) {
    for (const KernelPath path : vectorPaths()) {
      SCOPED_TRACE(testing::Message() << kernelPathName(path) << " factor " << factor);
      std::vector<Complex> elements(512);
      ASSERT_TRUE(dequantizeCoefficients(path, stored.data(), 512, factor, Restore::Midpoint,
                                         elements.data()));
      for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(bits(elements[i].re), bits(expectedMidpoint(stored[i], factor))) << i;
        ASSERT_EQ(bits(elements[i].im), bits(expectedMidpoint(stored[512 + i], factor))) << i;
      }
    }
  }
}

}  // namespace
}  // namespace spq
