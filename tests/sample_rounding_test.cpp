/*
 * Checks the conversion of a double, nominally -1 to 1, to a 16-bit sample: ordinary values and
 * halves, values past either end of the range, then NaN and infinities.
 */
#include "codec/sample_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace spq {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RoundToSample, RoundsHalvesUpAndSaturatesEveryMagnitude) {
  struct Case {
    double scaled;  // r * 32768
    std::int16_t sample;
  };
  // The results match adding 0.5 and taking the floor: -1.5 becomes -1, while -1.500001 becomes
  // -1.000001 and so -2.
  for (const Case& c :
       {Case{0.0, 0}, Case{1.0, 1}, Case{0.5, 1}, Case{-0.5, 0}, Case{-1.5, -1},
        Case{-1.500001, -2},
        // t is a double: 0.5 - 2^-54 plus 0.5 is stored as 1.
        Case{0.49999999999999994, 1}, Case{12345.4999, 12345}, Case{32766.5, 32767},
        Case{32767.0, 32767}, Case{32767.5, 32767}, Case{40000.0, 32767}, Case{-32768.0, -32768},
        Case{-32768.5, -32768}, Case{-32768.6, -32768}, Case{-1e300, -32768}, Case{1e300, 32767}}) {
    SCOPED_TRACE(c.scaled);
    // Dividing by a power of two is exact here, so scaling back gives the very value in the table.
    EXPECT_EQ(roundToSample(c.scaled / 32768), c.sample);
  }
}

TEST(RoundToSample, NotANumberIsZeroAndInfinitiesSaturate) {
  // NaN compares false with both limits, so clamping alone would not settle it.
  EXPECT_EQ(roundToSample(std::nan("")), 0);
  EXPECT_EQ(roundToSample(-std::nan("")), 0);
  EXPECT_EQ(roundToSample(kInf), 32767);
  EXPECT_EQ(roundToSample(-kInf), -32768);
  // r * 32768 is beyond the double range: the stored t is infinite.
  EXPECT_EQ(roundToSample(std::numeric_limits<double>::max()), 32767);
  EXPECT_EQ(roundToSample(-std::numeric_limits<double>::max()), -32768);
}

}  // namespace
}  // namespace spq
