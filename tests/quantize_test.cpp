#include "quantize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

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

// The encoder stores 0 for a coefficient below the threshold without
// quantising it, which relies on this.
TEST(Quantize, ZeroIsZeroForEveryStep) {
  for (const double step : {1.0, -1.0, 0.0, -0.0, 1e-300, 4.9e-324, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(quantize(0.0, step), 0);
    EXPECT_EQ(quantize(-0.0, step), 0);
  }
}

// The definition written out plainly: floor of the quotient of the
// magnitude, limited, with NaN as 0.
std::int16_t plainQuantize(double value, double step) {
  auto quotient = [step](double m) {
    return static_cast<double>(static_cast<long double>(m) / step);
  };
  double q = value > 0 ? std::floor(quotient(value)) : -std::floor(quotient(-value));
  if (std::isnan(q)) return 0;
  q = std::fmax(-32767.0, std::fmin(32767.0, q));
  return static_cast<std::int16_t>(q);
}

TEST(Quantize, MatchesThePlainDefinition) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double steps[] = {1.0 / 64, 0.5, 1.0, 10.0, 1e-3, -0.5, 0.0};
  for (int n = 0; n < 200000; ++n) {
    const double step = steps[n % std::size(steps)];
    // Quotients around 0 and around both limits, and whole multiples of the step.
    const double scale = n % 3 == 0 ? 1.0 : n % 3 == 1 ? 32767.0 : 40000.0;
    double value = unit(random) * scale * std::fabs(step == 0 ? 1 : step);
    if (n % 5 == 0) value = std::round(value / step) * step;
    ASSERT_EQ(quantize(value, step), plainQuantize(value, step)) << value << " / " << step;
  }
}

}  // namespace
}  // namespace spq
