#include "program/decimal_number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace spq {
namespace {

// White space as the C locale has it.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Far beyond any exponent that a double can show, small enough not to overflow.
constexpr long kExponentLimit = 100'000'000;

}  // namespace

DecimalNumber decimalNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  const bool leadingSpace = i > 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;

  // The mantissa. order is the decimal order of magnitude of its value v,
  // 10^(order - 1) <= v < 10^order, once a digit other than 0 has been seen.
  std::size_t digits = 0;
  long order = 0;
  bool nonZeroSeen = false;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
    if (text[i] != '0') nonZeroSeen = true;
    if (nonZeroSeen) ++order;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) {
      if (text[i] != '0') nonZeroSeen = true;
      if (!nonZeroSeen) --order;
    }
  }
  if (digits == 0) return {};
  std::size_t end = i;

  // The exponent belongs to the number only when it has a digit.
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j) {
        if (exponent < kExponentLimit) exponent = exponent * 10 + (text[j] - '0');
      }
      if (negativeExponent) exponent = -exponent;
      end = j;
    }
  }

  // from_chars does no locale and, given only the validated digits, sees no
  // form but a plain decimal number.
  double magnitude = 0.0;
  const auto result = std::from_chars(text.data() + start, text.data() + end, magnitude,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Left unset by from_chars: an overflow when the value is at least 1.
    magnitude = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return {.value = negative ? -magnitude : magnitude,
          .whole = !leadingSpace && end == text.size(),
          .outOfRange = std::isinf(magnitude) || (magnitude == 0 && nonZeroSeen)};
}

bool beginsAsNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && text[i] == '.') ++i;
  return i < text.size() && isDigit(text[i]);
}

std::string shortestDecimal(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

}  // namespace spq
