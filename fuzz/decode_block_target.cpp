// BlockDecoder::decodeBlock on an arbitrary stored block and an arbitrary factor.
//
//   bytes 0-7     factor, any double (NaN, infinities, subnormals, 0, < 0)
//   bytes 8-9     count: 1 + (value modulo 512)
//   the rest      up to 1024 stored values, little-endian; missing ones are 0
//
// Every call writes exactly count Samples. A factor of 0 or NaN, or a block
// of zeros, gives silence. For a factor of moderate size every Sample is,
// within the transform's rounding error, the rounded and saturated real part
// of the inverse DFT (kernel e^(-2 pi i j m / 512), divided by 512) times
// 32768; a few Sample positions are checked against that direct sum.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_reader.h"
#include "codec/block_decoder.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "fuzz_support.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr int kPoints = packed::kBlockSize;
constexpr long double kSampleScale = 32768;
constexpr double kModerateFactor = 1e6;
constexpr int kCheckedPositions = 8;
// Relative error of the transform's result against the exact sum, generously
// above what 9 stages of rounded butterflies and running twiddles produce.
constexpr long double kRelativeError = 1e-11L;
// Room for the rounding of t itself.
constexpr long double kAbsoluteError = 1e-6L;

// Real part of element n of the inverse transform of the dequantised block.
long double directInverse(const std::int16_t* values, double factor, int n) {
  static const fuzz::UnitCircle<kPoints> twiddles;
  long double sum = 0;
  for (int j = 0; j < kPoints; ++j) {
    const int k = (j * n) % kPoints;
    // (re + i im) e^(-i angle): real part re cos + im sin.
    sum += static_cast<long double>(values[j]) * factor * twiddles.cos[k] +
           static_cast<long double>(values[kPoints + j]) * factor * twiddles.sin[k];
  }
  return sum / kPoints;
}

// The Sample for t = r x 32768: rounded half up, saturated.
long double roundedSample(long double t) {
  return std::clamp(std::floor(t + 0.5L), -32768.0L, 32767.0L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader reader(data, size);
  const double factor = reader.takeDouble();
  const auto count =
      static_cast<std::int16_t>(1 + static_cast<std::uint16_t>(reader.takeLE16()) % kPoints);
  std::int16_t values[packed::kBlockValues];
  bool allZero = true;
  long double magnitudeSum = 0;
  for (int i = 0; i < packed::kBlockValues; ++i) {
    values[i] = reader.takeLE16();
    allZero = allZero && values[i] == 0;
    magnitudeSum += std::abs(static_cast<long double>(values[i]));
  }

  BlockDecoder decoder(factor);
  std::array<std::uint8_t, kDecodedBlockBytes> bytes{};
  decoder.decodeBlock(values, bytes, count);
  auto sample = [&](int i) { return readLE16(&bytes[2 * static_cast<std::size_t>(i)]); };

  if (allZero || factor == 0 || std::isnan(factor)) {
    for (int i = 0; i < count; ++i) require(sample(i) == 0, "silence decodes to zeros");
  }
  if (std::abs(factor) <= kModerateFactor) {
    // t as the decoder forms it may differ from the exact sum's by the
    // transform's rounding error, so a Sample may lie anywhere between the
    // roundings of the two ends of that interval.
    const long double error =
        kRelativeError * magnitudeSum * std::abs(factor) / kPoints * kSampleScale + kAbsoluteError;
    for (int c = 0; c < kCheckedPositions; ++c) {
      const int n = static_cast<int>(static_cast<std::uint32_t>(c * 2654435761u) % count);
      const long double t = directInverse(values, factor, n) * kSampleScale;
      require(sample(n) >= roundedSample(t - error) && sample(n) <= roundedSample(t + error),
              "a Sample is the rounded real part of the inverse DFT");
    }
  }
  return 0;
}
