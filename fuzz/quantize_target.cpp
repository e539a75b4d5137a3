// quantize on an arbitrary value and step: NaNs, infinities, subnormals,
// zero and negative steps included.
//
// Every result lies in -32767 to 32767. For a step above 0 it is the
// quotient value / step (rounded to a double) truncated toward zero and
// limited to that range, and 0 when the quotient is not a number.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "byte_reader.h"
#include "codec/quantize.h"
#include "fuzz_support.h"

namespace {

constexpr double kLimit = 32767;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  spq::fuzz::ByteReader reader(data, size);
  const double value = reader.takeDouble();
  const double step = reader.takeDouble();

  const std::int16_t q = spq::quantize(value, step);
  spq::fuzz::require(q >= -kLimit && q <= kLimit, "quantize stays within -32767 to 32767");
  if (step > 0) {
    // The quotient as the encoder forms it: in long double, rounded to a double.
    const double quotient = static_cast<double>(static_cast<long double>(value) / step);
    const double expected =
        std::isnan(quotient) ? 0 : std::clamp(std::trunc(quotient), -kLimit, kLimit);
    spq::fuzz::require(q == expected, "quantize truncates the quotient toward zero and limits it");
  }
  return 0;
}
