#include "codec/block_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"

namespace spq {
namespace {

constexpr std::int16_t kPoints = packed::kBlockSize;
constexpr double kStep = 1.0 / 64;  // a stored 1 at coefficient 0 then decodes to the Sample 1

struct Decoded {
  std::vector<std::int16_t> samples;  // all 512 of the block
  int saturated = 0;                  // what decodeBlock returned
};

Decoded decodeWith(BlockDecoder& decoder, const std::vector<std::int16_t>& block, int count) {
  std::array<std::uint8_t, kDecodedBlockBytes> bytes{};
  Decoded result;
  result.saturated = decoder.decodeBlock(
      std::span<const std::int16_t, packed::kBlockValues>(block.data(), packed::kBlockValues),
      bytes, count);
  for (std::size_t i = 0; i < bytes.size(); i += 2) result.samples.push_back(readLE16(&bytes[i]));
  return result;
}

Decoded decode(const std::vector<std::int16_t>& block, int count, double factor) {
  BlockDecoder decoder(factor);
  return decodeWith(decoder, block, count);
}

// A stored block that is zero but for the given (index, value) pairs.
std::vector<std::int16_t> storedBlock(const std::vector<std::pair<int, std::int16_t>>& values) {
  std::vector<std::int16_t> block(2 * kPoints, 0);
  for (const auto& [index, value] : values) block[index] = value;
  return block;
}

TEST(DecodeBlock, EveryCaseGivesEqualSamplesAndCountsTheSaturatedOnesKept) {
  constexpr double kHuge = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::int16_t>> stored;
    double factor;
    std::int16_t count;
    std::int16_t sample;  // every written Sample
    int saturated = 0;    // how many of them were saturated
  };
  const Case cases[] = {
      {"all zero", {}, 1.0, 512, 0},
      {"1 at coefficient 0: t = 1.5", {{0, 1}}, kStep, 512, 1},
      {"-1 at coefficient 0: t = -0.5", {{0, -1}}, kStep, 512, -1},
      {"-2 at coefficient 0: bytes FE FF", {{0, -2}}, kStep, 512, -2},
      {"imaginary part of coefficient 0 only", {{512, 1}}, 1.0, 512, 0},
      {"32767 at coefficient 0", {{0, 32767}}, 1.0, 512, 32767, 512},
      {"-32768 at coefficient 0", {{0, -32768}}, 1.0, 512, -32768, 512},
      {"r * 32768 = 32767.5 saturates", {{0, 1}}, 65535.0 / 128, 512, 32767, 512},
      {"r * 32768 = -32768.5 gives -32768", {{0, -1}}, 65537.0 / 128, 512, -32768},
      {"r * 32768 = -32768.6 saturates low", {{0, -1}}, 32768.6 / 64, 512, -32768, 512},
      {"count 1", {{0, 1}}, kStep, 1, 1},
      {"count 488", {{0, 7}}, kStep, 488, 7},
      {"saturated, only the count kept are counted", {{0, 512}}, 1.0, 100, 32767, 100},
      {"r = 1 exactly saturates", {{0, 512}}, 1.0, 512, 32767, 512},
      {"r = -1 exactly is in range", {{0, -512}}, 1.0, 512, -32768, 0},
      {"negative step", {{0, 3}}, -kStep, 512, -3},
      {"step 0", {{0, 32767}}, 0.0, 512, 0},
      {"step NaN", {{0, 100}}, std::nan(""), 512, 0},
      // 0 x inf is NaN, so every element of the transform is NaN.
      {"step +inf", {{0, 1}}, kInf, 512, 0},
      {"step -inf", {{0, 1}}, -kInf, 512, 0},
      {"huge step, positive", {{0, 1}}, kHuge, 512, 32767, 512},
      {"huge step, negative", {{0, -1}}, kHuge, 512, -32768, 512},
      {"huge step, products beyond the double range", {{0, 32767}}, kHuge, 512, 32767, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded decoded = decode(storedBlock(c.stored), c.count, c.factor);
    EXPECT_EQ(decoded.samples, std::vector<std::int16_t>(kPoints, c.sample));
    EXPECT_EQ(decoded.saturated, c.saturated);
  }
}

// Coefficient 0 alone, step 1/64: every Sample is floor(v' + 0.5), v' the
// restored multiple of the step, so the midpoint shows as it is.
TEST(DecodeBlock, TheMidpointRestoreMovesValuesInsideTheLimitsHalfAStep) {
  struct Case {
    std::int16_t stored;
    std::int16_t standard;  // every Sample of the standard restore
    std::int16_t midpoint;  // and of the midpoint one
  };
  const Case cases[] = {{0, 0, 0},
                        {1, 1, 2},
                        {-1, -1, -1},
                        {2, 2, 3},
                        {-2, -2, -2},
                        {32766, 32766, 32767},
                        {-32766, -32766, -32766},
                        {32767, 32767, 32767},
                        {-32767, -32767, -32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const auto block = storedBlock({{0, c.stored}});
    BlockDecoder standard(kStep);
    BlockDecoder midpoint(kStep, defaultKernelPath(), Restore::Midpoint);
    EXPECT_EQ(decodeWith(standard, block, kPoints).samples,
              std::vector<std::int16_t>(kPoints, c.standard));
    const Decoded decoded = decodeWith(midpoint, block, kPoints);
    EXPECT_EQ(decoded.samples, std::vector<std::int16_t>(kPoints, c.midpoint));
    EXPECT_EQ(decoded.saturated, 0);
  }
}

TEST(DecodeBlock, SamplesAreLittleEndian) {
  BlockDecoder decoder(kStep);
  std::array<std::uint8_t, kDecodedBlockBytes> bytes{};
  const auto block = storedBlock({{0, 0x0102}});
  decoder.decodeBlock(
      std::span<const std::int16_t, packed::kBlockValues>(block.data(), packed::kBlockValues),
      bytes, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<std::uint8_t>{0x02, 0x01, 0x02, 0x01}));
}

// One decoder serves a whole run: each block is decoded from its own values.
TEST(DecodeBlock, ADecoderKeepsNothingFromTheBlockBefore) {
  BlockDecoder decoder(kStep);
  decodeWith(decoder, storedBlock({{0, 32767}, {kPoints + 3, -200}}), kPoints);
  EXPECT_EQ(decodeWith(decoder, storedBlock({{0, 7}}), kPoints).samples,
            std::vector<std::int16_t>(kPoints, 7));
}

TEST(DecodeBlock, InverseKernelTurnsAnImaginaryFirstCoefficientIntoAPositiveSine) {
  // X(1) = 256i alone: x(m) = (256 / 512) sin(2 pi m / 512) with the kernel
  // e^(-2 pi i j m / 512), so the Samples are 16384 sin(2 pi m / 512). The
  // other kernel sign would give the negated sine.
  const Decoded decoded = decode(storedBlock({{kPoints + 1, 256}}), kPoints, 1.0);
  ASSERT_EQ(decoded.samples.size(), static_cast<std::size_t>(kPoints));
  for (int m = 0; m < kPoints; ++m) {
    SCOPED_TRACE(m);
    const double exact = 16384 * std::sin(2 * std::numbers::pi * m / kPoints);
    EXPECT_LE(std::abs(decoded.samples[m] - exact), 0.5 + 1e-9);
  }
  EXPECT_EQ(decoded.samples[128], 16384);
  EXPECT_EQ(decoded.samples[384], -16384);
}

}  // namespace
}  // namespace spq
