/*
 * Runs decimalNumber over a table of texts and checks the three things it reports for each: the
 * value, whether the text was nothing but the number, and whether the number fell outside what a
 * double can hold. Each row is independent and carries its own expectations, so a new case needs
 * only a new row. The rows go from plain numbers through trailing junk, texts without a number and
 * hexadecimal or named forms to the limits of the range.
 */
#include "program/decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace spq {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DecimalNumber, TakesTheLongestLeadingDecimalNumberAndTellsWhatItWas) {
  struct Case {
    std::string text;
    double expected;  // compared bit for bit, so the sign of a zero counts
    // Leading blanks already make this false, though they are skipped for the value: a tab, other
    // blanks and then 4 give 4 with whole false. A text without any number gives 0 and false.
    bool whole;       // the text is one decimal number and nothing else
    // Set at both ends of the range: 1e400 gives infinity, 1e-400 gives zero. A subnormal such as
    // 1e-310 is still in range, and so is a zero written with a huge exponent.
    bool outOfRange;  // its value is beyond a double's range
  };
  // Both flags are plain bools, so a name put in the wrong column still compiles; the order is
  // whole, then outOfRange.
  constexpr bool kWhole = true, kPart = false, kOutOfRange = true, kInRange = false;
  // The exponent alone does not decide the range: 0.000001e314 is 1e308 and fits, while
  // 0.00001e314 is 1e309 and becomes infinity.
  for (const Case& c : {
           Case{"2", 2, kWhole, kInRange},
           Case{"3", 3, kWhole, kInRange},
           Case{"0", 0.0, kWhole, kInRange},
           Case{"0.5", 0.5, kWhole, kInRange},
           Case{"1.5", 1.5, kWhole, kInRange},
           Case{"0.25", 0.25, kWhole, kInRange},
           Case{"+3", 3, kWhole, kInRange},
           Case{"-2", -2, kWhole, kInRange},
           Case{".5", 0.5, kWhole, kInRange},
           Case{"5.", 5, kWhole, kInRange},
           Case{"-.25", -0.25, kWhole, kInRange},
           Case{"-.5", -0.5, kWhole, kInRange},
           Case{"007", 7, kWhole, kInRange},
           Case{"2.5E-1", 0.25, kWhole, kInRange},
           Case{"2.5e-1", 0.25, kWhole, kInRange},
           Case{"1e+2", 100, kWhole, kInRange},
           Case{" -2.5e1x", -25, kPart, kInRange},
           Case{" +.5junk", 0.5, kPart, kInRange},
           Case{"\t\n\v\f\r 4", 4, kPart, kInRange},
           // Whatever cannot continue the number ends it.
           Case{"1e", 1, kPart, kInRange},
           Case{"1e+", 1, kPart, kInRange},
           Case{"1e-x", 1, kPart, kInRange},
           Case{"1.5.5", 1.5, kPart, kInRange},
           Case{"1,5", 1, kPart, kInRange},
           Case{"3 4", 3, kPart, kInRange},
           Case{" 2 ", 2, kPart, kInRange},
           Case{"2 ", 2, kPart, kInRange},
           Case{"b.wav", 0, kPart, kInRange},
           Case{"c.wav", 0, kPart, kInRange},
           Case{"12abc", 12, kPart, kInRange},
           // No decimal number at the start.
           Case{"", 0, kPart, kInRange},
           Case{" ", 0, kPart, kInRange},
           Case{".", 0, kPart, kInRange},
           Case{"-", 0, kPart, kInRange},
           Case{"+.e5", 0, kPart, kInRange},
           Case{"e5", 0, kPart, kInRange},
           Case{"abc", 0, kPart, kInRange},
           Case{"x1", 0, kPart, kInRange},
           Case{"\033[2J", 0, kPart, kInRange},
           Case{"- 1", 0, kPart, kInRange},
           // Hexadecimal and named forms are no decimal numbers.
           Case{"0x10", 0, kPart, kInRange},
           Case{"0X1p4", 0, kPart, kInRange},
           Case{"inf", 0, kPart, kInRange},
           Case{"-INF", 0, kPart, kInRange},
           Case{"-inf", 0, kPart, kInRange},
           Case{"infinity", 0, kPart, kInRange},
           Case{"nan", 0, kPart, kInRange},
           Case{"NAN(1)", 0, kPart, kInRange},
           // Beyond the range of a double.
           Case{"1e999", kInf, kWhole, kOutOfRange},
           Case{"-1e999", -kInf, kWhole, kOutOfRange},
           Case{"1e99999999999999999999999", kInf, kWhole, kOutOfRange},
           Case{"0.000001e314", 1e308, kWhole, kInRange},
           Case{"1e400", kInf, kWhole, kOutOfRange},
           Case{"1e-400", 0.0, kWhole, kOutOfRange},
           Case{"1e-999", 0.0, kWhole, kOutOfRange},
           Case{"-1e-999", -0.0, kWhole, kOutOfRange},
           Case{"1000000e-330", 0.0, kWhole, kOutOfRange},
           Case{"0e99999999999999999999999", 0.0, kWhole, kInRange},
           Case{"-0", -0.0, kWhole, kInRange},
           Case{"1e-310", 1e-310, kWhole, kInRange},
           Case{"1.7976931348623157e308", std::numeric_limits<double>::max(), kWhole, kInRange},
           Case{"1.8e308", kInf, kWhole, kOutOfRange},
           Case{"4.9e-324", std::numeric_limits<double>::denorm_min(), kWhole, kInRange},
           Case{"1e400x", kInf, kPart, kOutOfRange},
           Case{"0.00001e314", kInf, kWhole, kOutOfRange},
       }) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const DecimalNumber number = decimalNumber(c.text);
    // Comparing doubles with == would take -0.0 for 0.0, so the bits are compared: "-0" must keep
    // its sign, whereas "-" and "-inf" hold no number and must give positive zero.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(number.value), std::bit_cast<std::uint64_t>(c.expected))
        << "value " << number.value << ", expected " << c.expected;
    EXPECT_EQ(number.whole, c.whole);
    EXPECT_EQ(number.outOfRange, c.outOfRange);
  }
}

}  // namespace
}  // namespace spq
