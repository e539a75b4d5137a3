#include "spqz/coded_format.h"

#include <algorithm>
#include <limits>

#include "codec/packed_extent.h"
#include "codec/packed_format.h"
#include "spqz/segment_coder.h"

namespace spq::spqz {

bool hasCodedMagic(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

bool packedLengthPossible(std::uint64_t packedLength, std::int64_t codedSize,
                          std::uint8_t version) noexcept {
  constexpr std::uint64_t kLongestWithoutBlocks = packed::kHeaderSize + packed::kBlockBytes - 1;
  const bool segmented = version == kVersion2;
  // Version 1: a bit a block; version 2: a segment's length field and
  // shortest body for up to a segment of blocks.
  const std::uint64_t kMostPackedPerCodedByte = segmented ? 0 : 8 * packed::kBlockBytes;
  const std::int64_t kFramingSize = segmented
                                        ? kPreambleSize2 + packed::kHeaderSize +
                                              kSegmentLengthSize + kTailLengthSize + kTrailerSize2
                                        : kPreambleSize + packed::kHeaderSize + kTrailerSize;
  if (packedLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return false;
  }
  if (packedLength <= kLongestWithoutBlocks) return true;
  const auto rangeCoded =
      static_cast<std::uint64_t>(codedSize > kFramingSize ? codedSize - kFramingSize : 0);
  // The blocks' bytes, divided before they are compared, so that nothing is
  // multiplied up past 64 bits: they need this many range-coded bytes.
  const std::uint64_t blockBytes = packedLength - kLongestWithoutBlocks;
  if (segmented) {
    constexpr std::uint64_t kSegmentCost = kSegmentLengthSize + kShortestSegmentBody;
    const std::uint64_t segmentsNeeded =
        blockBytes / kSegmentBytes + (blockBytes % kSegmentBytes != 0 ? 1 : 0);
    return segmentsNeeded <= rangeCoded / kSegmentCost;
  }
  const std::uint64_t codedBytesNeeded =
      blockBytes / kMostPackedPerCodedByte + (blockBytes % kMostPackedPerCodedByte != 0 ? 1 : 0);
  return codedBytesNeeded <= rangeCoded;
}

bool heldDataSizeFits(std::uint32_t heldDataSize, std::uint64_t packedLength) noexcept {
  const auto blocks = packed::declaredExtent(heldDataSize).blocks;
  return static_cast<std::uint64_t>(packed::blockOffset(blocks)) == packedLength;
}

}  // namespace spq::spqz
