#include "quantize.h"

#include <gtest/gtest.h>

#include <limits>

namespace spq {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Quantize, TruncatesTowardZeroWithinSymmetricLimits) {
  struct Case {
    double value, step;
    std::int16_t expected;
  };
  for (const Case& c : {
           Case{2.75, 1, 2},
           Case{-2.75, 1, -2},
           Case{0.999, 1, 0},
           Case{-0.999, 1, 0},
           Case{-0.0, 1, 0},
           Case{0.0, 1, 0},
           Case{1.0, 0.5, 2},
           Case{32767.9, 1, 32767},
           Case{-32767.9, 1, -32767},
           Case{-32768, 1, -32767},
           Case{40000, 1, 32767},
           Case{-40000, 1, -32767},
           Case{3e9, 1, 32767},
           Case{-3e9, 1, -32767},
           Case{1, 1e-300, 32767},
           Case{-1, 1e-300, -32767},
           // A quotient beyond every integer type, and infinite ones.
           Case{1e300, 1e-300, 32767},
           Case{kInf, 1, 32767},
           Case{-kInf, 1, -32767},
           Case{1, 0, 32767},
           // Quotients that are not a number.
           Case{kNaN, 1, 0},
           Case{5, kNaN, 0},
           Case{-5, kNaN, 0},
           Case{kInf, kInf, 0},
           Case{0, 0, 0},
           // A step of plus infinity.
           Case{5, kInf, 0},
           Case{-5, kInf, 0},
           Case{1e308, kInf, 0},
       }) {
    SCOPED_TRACE(testing::Message() << "quantize(" << c.value << ", " << c.step << ")");
    EXPECT_EQ(quantize(c.value, c.step), c.expected);
  }
}

}  // namespace
}  // namespace spq
