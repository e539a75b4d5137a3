// One segment of a version-2 coded file: up to 256 packed blocks coded on
// their own, the contexts started from the trained table, so that each
// segment is decoded without the ones before it (and so on any thread).
//
// A segment's body (what its length field counts) is:
//
//   size  field
//      2  n: the blocks it holds, 1 to 256; with bit 15 set, the blocks are
//         stored as they are (when coding would not make them smaller);
//         with bit 14 set, they are coded by the steady model variant
//      4  CRC-32 of the segment's n x 2048 packed bytes
//   coded:  4  R: the range-coded stream's length
//           R  the range-coded stream
//           -  the raw bits, to the end of the body
//   stored: n x 2048  the blocks
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/packed_format.h"

namespace spq::spqz {

inline constexpr int kSegmentBlocks = 256;
inline constexpr std::size_t kSegmentBytes = kSegmentBlocks * packed::kBlockBytes;
inline constexpr std::uint16_t kStoredSegment = 0x8000;
inline constexpr std::uint16_t kSteadySegment = 0x4000;
// The block count n of a segment's first field, without its marks.
inline constexpr std::size_t segmentBlockCount(std::uint16_t field) noexcept {
  return field & ~(kStoredSegment | kSteadySegment);
}
// The fields before the coded streams or the stored blocks.
inline constexpr std::size_t kSegmentFieldsSize = 6;
inline constexpr std::size_t kRangeLengthSize = 4;
// No body is longer than its blocks stored.
inline constexpr std::size_t kLongestSegmentBody = kSegmentFieldsSize + kSegmentBytes;
// The range coder writes at least its five flush bytes.
inline constexpr std::size_t kShortestSegmentBody = kSegmentFieldsSize + kRangeLengthSize + 5;

// Codes blocks (1 to 256 whole blocks) into body, replacing what it held:
// by both variants of the model, keeping the smaller (the standard one
// when they tie), or stored when neither makes them smaller.
void encodeSegment(std::span<const std::uint8_t> blocks, std::vector<std::uint8_t>& body);

// Decodes body into blocks (resized to its n blocks) and checks its CRC.
// Throws CodedError: Malformed when the body is none that an encoder
// writes, CheckFailed when the blocks do not match its CRC-32.
void decodeSegment(std::span<const std::uint8_t> body, std::vector<std::uint8_t>& blocks);

}  // namespace spq::spqz
