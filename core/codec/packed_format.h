// Layout of the packed (.SPQ) file. All multi-byte values are little-endian;
// there is no alignment and no gap between fields.
//
//   offset  size  field
//        0     4  magic "SPQ " (53 50 51 20)
//        4    80  source name: the compressor's input name, zero-padded;
//                 a name of 80 or more characters fills the field unterminated
//       84     8  factor: the quantisation step, IEEE 754 binary64
//       92    44  the input's WAV header, unchanged (data size at 132)
//      136     -  blocks of 2048 bytes, one per 512 samples of audio:
//                 512 real parts, then 512 imaginary parts, as int16
//
// The WAV header's data size declares ceil((dataSize / 2) / 512) blocks;
// packed_extent.h says how many a file of a given length really holds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "codec/wav_header.h"

namespace spq::packed {

inline constexpr std::array<std::uint8_t, 4> kMagic{'S', 'P', 'Q', ' '};
inline constexpr std::string_view kExtension = ".SPQ";

inline constexpr int kMagicOffset = 0;
inline constexpr int kMagicSize = 4;
inline constexpr int kNameOffset = 4;
inline constexpr int kNameSize = 80;
inline constexpr int kFactorOffset = 84;
inline constexpr int kFactorSize = 8;
inline constexpr int kWavHeaderOffset = 92;
inline constexpr int kWavHeaderSize = wav::kHeaderSize;
inline constexpr int kHeaderSize = 136;

// Samples per block, and points of the transform in both programs.
inline constexpr std::int16_t kBlockSize = 512;
// 16-bit values per stored block: the real parts, then the imaginary parts.
inline constexpr std::int16_t kBlockValues = 2 * kBlockSize;
inline constexpr int kBlockBytes = 2 * kBlockValues;

static_assert(kNameOffset == kMagicOffset + kMagicSize);
static_assert(kFactorOffset == kNameOffset + kNameSize);
static_assert(kWavHeaderOffset == kFactorOffset + kFactorSize);
static_assert(kHeaderSize == kWavHeaderOffset + kWavHeaderSize);

// True when bytes, the first bytes of a file (all of them when it is
// shorter than the magic), begin with the packed file's magic.
constexpr bool hasPackedMagic(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

// Samples of audio that a WAV data size in bytes stands for; an odd last
// byte is left out, and a negative size gives a total below 1.
constexpr std::int32_t sampleTotal(std::int32_t dataSize) noexcept { return dataSize / 2; }

// Blocks that hold total samples.
constexpr std::int64_t blockCount(std::int64_t total) noexcept {
  return total < 1 ? 0 : (total + kBlockSize - 1) / kBlockSize;
}

// Byte offset of block k.
constexpr std::int64_t blockOffset(std::int64_t k) noexcept {
  return kHeaderSize + kBlockBytes * k;
}

}  // namespace spq::packed
