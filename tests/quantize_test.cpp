#include "codec/quantize.h"

#include <gtest/gtest.h>

#include <limits>

namespace spq {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// Known answers: the stored value, and whether quantizeLimits counts it as
// limited (a truncated quotient beyond -32767 to 32767).
TEST(Quantize, StoresTheQuotientTruncatedTowardZeroWithinSymmetricLimits) {
  struct Case {
    double value, step;
    std::int16_t stored;
    bool limited;
  };
  constexpr bool kLimited = true, kWithin = false;
  for (const Case& c : {
           // Truncated toward zero, not rounded.
           Case{2.75, 1, 2, kWithin},
           Case{-2.75, 1, -2, kWithin},
           Case{0.999, 1, 0, kWithin},
           Case{-0.999, 1, 0, kWithin},
           Case{1.0, 0.5, 2, kWithin},
           Case{0.5, 1.0 / 64, 32, kWithin},
           Case{3 * kTiny, kTiny, 3, kWithin},
           // 0.3 / 0.1 and 0.7 / 0.1 lie just below 3 and 7.
           Case{0.3, 0.1, 2, kWithin},
           Case{-0.3, 0.1, -2, kWithin},
           Case{0.7, 0.1, 6, kWithin},
           // A quotient just below 3 that the 64-bit significand rounds to a
           // tie, which then rounds to 3; a quotient formed in double would
           // be 3 - 2^-51 and store 2.
           Case{0x1.7fe77ef922a84p+3, 0x1.ffdf53f6d8e06p+1, 3, kWithin},
           Case{-0x1.7fe77ef922a84p+3, 0x1.ffdf53f6d8e06p+1, -3, kWithin},
           // The limits: 32767 either way, and -32768 is never stored.
           Case{32767, 1, 32767, kWithin},
           Case{32767.9, 1, 32767, kWithin},
           Case{32768, 1, 32767, kLimited},
           Case{-32767, 1, -32767, kWithin},
           Case{-32767.9, 1, -32767, kWithin},
           Case{-32768, 1, -32767, kLimited},
           Case{40000, 1, 32767, kLimited},
           Case{-40000, 1, -32767, kLimited},
           Case{3e9, 1, 32767, kLimited},
           Case{-3e9, 1, -32767, kLimited},
           Case{1, 1e-300, 32767, kLimited},
           Case{-1, 1e-300, -32767, kLimited},
           // A quotient beyond every integer type and beyond a double, and
           // infinite ones.
           Case{1e300, 1e-300, 32767, kLimited},
           Case{kInf, 1, 32767, kLimited},
           Case{-kInf, 1, -32767, kLimited},
           Case{1, 0, 32767, kLimited},
           Case{-1, 0, -32767, kLimited},
           Case{1, -0.0, -32767, kLimited},
           // Quotients that are not a number: stored as 0, never limited.
           Case{kNaN, 1, 0, kWithin},
           Case{5, kNaN, 0, kWithin},
           Case{-5, kNaN, 0, kWithin},
           Case{kInf, kInf, 0, kWithin},
           // A step of plus or minus infinity: 0 for every finite value.
           Case{5, kInf, 0, kWithin},
           Case{-5, kInf, 0, kWithin},
           Case{1e308, kInf, 0, kWithin},
           Case{5, -kInf, 0, kWithin},
           // A negative step, which the program never passes: a positive
           // value's quotient rounds down, any other value's up.
           Case{2.75, -1, -3, kWithin},
           Case{-2.75, -1, 3, kWithin},
           Case{40000, -1, -32767, kLimited},
       }) {
    SCOPED_TRACE(testing::Message() << "quantize(" << c.value << ", " << c.step << ")");
    EXPECT_EQ(quantize(c.value, c.step), c.stored);
    EXPECT_EQ(quantizeLimits(c.value, c.step), c.limited);
  }
}

// The encoder stores 0 for a coefficient below the threshold without
// quantising it, which relies on this.
TEST(Quantize, ZeroIsZeroForEveryStep) {
  for (const double step : {1.0, -1.0, 0.0, -0.0, 1e-300, kTiny, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(quantize(0.0, step), 0);
    EXPECT_EQ(quantize(-0.0, step), 0);
    EXPECT_FALSE(quantizeLimits(0.0, step));
    EXPECT_FALSE(quantizeLimits(-0.0, step));
  }
}

}  // namespace
}  // namespace spq
