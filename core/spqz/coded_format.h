// Layout of the coded (.SPQZ) form of a packed file; docs/spqz-format.md
// tells it in full. All multi-byte values are little-endian.
//
//   offset  size  field
//        0     4  magic "SPQZ" (53 50 51 5A)
//        4     1  version: 1
//        5     1  header length H: how many of the packed header's 136
//                 bytes the packed file holds (136 unless it ends sooner)
//        6     H  the packed header, unchanged
//     6 + H    -  only when H is 136: the range-coded blocks, then the
//                 bytes after the last whole block (a tail of 0 to 2047)
//           8     the packed file's length in bytes
//           4     CRC-32 of the packed file's bytes
//
// Version 2 (segment_coder.h tells a segment's body):
//
//        0     4  magic "SPQZ"
//        4     1  version: 2
//        5     1  header length H, as in version 1
//        6     1  flags: bit 0 set when the file is made for the midpoint
//                 restore; the other bits 0
//        7     H  the packed header, unchanged
//     7 + H    -  only when H is 136: segments, each a 4-byte length C
//                 (1 or more) and C bytes of body; then a length 0; then
//                 the tail's length T (2 bytes) and its T bytes
//           4     D: the WAV data size that the input of a packed stream
//                 held (its header keeps a placeholder), 0xFFFFFFFF when
//                 the packed header states it already
//           8     the packed file's length in bytes
//           4     CRC-32 of the packed file's bytes
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace spq::spqz {

inline constexpr std::array<std::uint8_t, 4> kMagic{'S', 'P', 'Q', 'Z'};
// The versions read, and the one written unless told otherwise.
inline constexpr std::uint8_t kVersion1 = 1;
inline constexpr std::uint8_t kVersion2 = 2;
inline constexpr std::uint8_t kVersion = kVersion2;
inline constexpr std::string_view kExtension = ".SPQZ";
// Magic, version and header length (version 2 adds the flags after them).
inline constexpr int kPreambleSize = 6;
inline constexpr int kPreambleSize2 = 7;
inline constexpr std::uint8_t kMidpointFlag = 1;
inline constexpr int kSegmentLengthSize = 4;
inline constexpr int kTailLengthSize = 2;
// Version 1's trailer, and the end of version 2's (length and CRC-32).
inline constexpr int kTrailerSize = 12;
inline constexpr int kTrailerSize2 = 16;
inline constexpr std::uint32_t kNoHeldDataSize = 0xFFFFFFFFu;
// Bits that give the tail's length: it is shorter than a block.
inline constexpr int kTailLengthBits = 11;

// True when bytes, the first bytes of a file (at least kMagic.size() of
// them), start with the coded form's magic. A file that does is taken as
// coded, whatever its name.
bool hasCodedMagic(std::span<const std::uint8_t> bytes) noexcept;

// Whether a held data size recorded in a version-2 trailer calls for
// exactly the blocks of a packed file of packedLength bytes, as every packed
// stream's does: the field lies outside the check, so one that does not is
// damage.
bool heldDataSizeFits(std::uint32_t heldDataSize, std::uint64_t packedLength) noexcept;

// True when a coded file of codedSize bytes can restore a packed file of
// packedLength bytes, as its trailer states. Every coded block costs the
// range-coded bytes (those between the header and the trailer) at least the
// one direct bit that tells that it follows, so they hold at most 8 blocks a
// byte, and the tail is shorter than a block: the packed file is at most
// 136 + 8 x 2048 x those bytes + 2047 long. A stated length beyond that, or
// beyond what a file size can be, is damage. Computed so that no size
// overflows. In version 2 every segment of up to 256 blocks costs at least
// its length field and the shortest body.
bool packedLengthPossible(std::uint64_t packedLength, std::int64_t codedSize,
                          std::uint8_t version = kVersion1) noexcept;

}  // namespace spq::spqz
