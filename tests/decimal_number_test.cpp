#include "decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace spq {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DecimalNumber, TakesTheLongestLeadingDecimalNumberAndNothingElse) {
  struct Case {
    std::string text;
    double expected;  // compared bit for bit, so the sign of a zero counts
  };
  for (const Case& c : {
           Case{"2", 2},
           Case{"0.5", 0.5},
           Case{"+3", 3},
           Case{"-2", -2},
           Case{".5", 0.5},
           Case{"5.", 5},
           Case{"-.25", -0.25},
           Case{"007", 7},
           Case{"2.5E-1", 0.25},
           Case{"1e+2", 100},
           Case{" -2.5e1x", -25},
           Case{"\t\n\v\f\r 4", 4},
           // Whatever cannot continue the number ends it.
           Case{"1e", 1},
           Case{"1e+", 1},
           Case{"1e-x", 1},
           Case{"1.5.5", 1.5},
           Case{"1,5", 1},
           Case{"3 4", 3},
           Case{"12abc", 12},
           // No decimal number at the start.
           Case{"", 0},
           Case{" ", 0},
           Case{".", 0},
           Case{"-", 0},
           Case{"+.e5", 0},
           Case{"e5", 0},
           Case{"abc", 0},
           Case{"x1", 0},
           Case{"- 1", 0},
           // Hexadecimal and named forms are no decimal numbers.
           Case{"0x10", 0},
           Case{"0X1p4", 0},
           Case{"inf", 0},
           Case{"-INF", 0},
           Case{"infinity", 0},
           Case{"nan", 0},
           Case{"NAN(1)", 0},
           // Beyond the range of a double.
           Case{"1e999", kInf},
           Case{"-1e999", -kInf},
           Case{"1e99999999999999999999999", kInf},
           Case{"0.000001e314", 1e308},
           Case{"1e-999", 0.0},
           Case{"-1e-999", -0.0},
           Case{"1000000e-330", 0.0},
           Case{"0e99999999999999999999999", 0.0},
           Case{"-0", -0.0},
           Case{"1e-310", 1e-310},
           Case{"1.7976931348623157e308", std::numeric_limits<double>::max()},
           Case{"1.8e308", kInf},
           Case{"0.00001e314", kInf},
       }) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const double value = decimalNumber(c.text);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.expected))
        << "value " << value << ", expected " << c.expected;
  }
}

}  // namespace
}  // namespace spq
