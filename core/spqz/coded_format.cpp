#include "spqz/coded_format.h"

#include <algorithm>
#include <limits>

#include "codec/packed_format.h"

namespace spq::spqz {

bool hasCodedMagic(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

bool packedLengthPossible(std::uint64_t packedLength, std::int64_t codedSize) noexcept {
  constexpr std::uint64_t kLongestWithoutBlocks = packed::kHeaderSize + packed::kBlockBytes - 1;
  constexpr std::uint64_t kMostPackedPerCodedByte = 8 * packed::kBlockBytes;
  constexpr std::int64_t kFramingSize = kPreambleSize + packed::kHeaderSize + kTrailerSize;
  if (packedLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return false;
  }
  if (packedLength <= kLongestWithoutBlocks) return true;
  const auto rangeCoded =
      static_cast<std::uint64_t>(codedSize > kFramingSize ? codedSize - kFramingSize : 0);
  // The blocks' bytes, divided before they are compared, so that nothing is
  // multiplied up past 64 bits: they need this many range-coded bytes.
  const std::uint64_t blockBytes = packedLength - kLongestWithoutBlocks;
  const std::uint64_t codedBytesNeeded =
      blockBytes / kMostPackedPerCodedByte + (blockBytes % kMostPackedPerCodedByte != 0 ? 1 : 0);
  return codedBytesNeeded <= rangeCoded;
}

}  // namespace spq::spqz
