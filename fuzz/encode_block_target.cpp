// BlockEncoder::encodeBlock on an arbitrary block and arbitrary redparam and factor.
//
//   bytes 0-7     redparam, any double
//   bytes 8-15    factor, any double; as the driver passes it, a factor
//                 that is zero or negative becomes 1.0 (a NaN stays)
//   bytes 16-17   count: 1 + (value modulo 512)
//   the rest      up to 512 Samples, little-endian; missing ones are 0
//
// No stored value is -32768.
// A threshold that is not a number, or one above any magnitude that 512
// Samples can produce, stores only zeros; so does a silent block.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "byte_reader.h"
#include "codec/block_encoder.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "fuzz_support.h"

namespace {

using namespace spq;
using fuzz::require;

// No coefficient of 512 Samples in -1 to 1 reaches a magnitude of 512.
constexpr double kAboveEveryMagnitude = 513;
constexpr double kThresholdPerRedparam = 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader reader(data, size);
  const double redparam = reader.takeDouble();
  double factor = reader.takeDouble();
  if (factor <= 0) factor = 1.0;
  const auto count = static_cast<std::int16_t>(1 + static_cast<std::uint16_t>(reader.takeLE16()) %
                                                       packed::kBlockSize);
  std::int16_t samples[packed::kBlockSize];
  bool silent = true;
  for (int i = 0; i < packed::kBlockSize; ++i) {
    samples[i] = reader.takeLE16();
    if (i < count && samples[i] != 0) silent = false;
  }

  BlockEncoder encoder(redparam, factor);
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  encoder.encodeBlock(std::span(samples, static_cast<std::size_t>(count)), block);

  const double threshold = redparam * kThresholdPerRedparam;
  const bool allZero = silent || std::isnan(threshold) || threshold >= kAboveEveryMagnitude;
  for (int i = 0; i < packed::kBlockValues; ++i) {
    const std::int16_t value = readLE16(&block[2 * static_cast<std::size_t>(i)]);
    require(value != -32768, "no stored value is -32768");
    if (allZero) require(value == 0, "a block with nothing above the threshold stores zeros");
  }
  return 0;
}
