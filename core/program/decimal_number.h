// Conversion of a command-line number: the longest leading decimal number
// of a text, and nothing else, with what a user should be told about it;
// and the shortest text of a number, as messages show it.
#pragma once

#include <string>
#include <string_view>

namespace spq {

// A converted number and what a user should be told about it.
struct DecimalNumber {
  double value = 0.0;
  // The whole text is one decimal number: no white space before it and
  // nothing after it.
  bool whole = false;
  // The number's value lies beyond a double's range: an infinity from a
  // finite number, or 0 from digits that are not all 0. A subnormal value is
  // in range.
  bool outOfRange = false;
};

// Converts text. The value is that of the longest leading part of text
// that forms a decimal number: optional white space, an optional sign,
// digits with an optional decimal point and fraction (at least one digit in
// all), and an optional exponent (e or E, an optional sign, at least one
// digit). Whatever follows is ignored; a text that starts with no such
// number gives 0. Hexadecimal forms, "inf" and "nan" are no decimal numbers,
// so "0x10" gives 0. A number beyond the range of a double gives an infinity
// of its sign, one too small for the smallest subnormal gives 0 of its sign.
DecimalNumber decimalNumber(std::string_view text);

// Whether text begins as a decimal number does, as decimalNumber reads it:
// "1e", "0,5" and "-1" do, "abc", "take2.wav" and "-x" do not.
bool beginsAsNumber(std::string_view text);

// The shortest decimal text that reads back as value ("1", "0.0012207031",
// "inf").
std::string shortestDecimal(double value);

}  // namespace spq
