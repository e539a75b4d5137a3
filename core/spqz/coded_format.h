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
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace spq::spqz {

inline constexpr std::array<std::uint8_t, 4> kMagic{'S', 'P', 'Q', 'Z'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::string_view kExtension = ".SPQZ";
// Magic, version and header length.
inline constexpr int kPreambleSize = 6;
inline constexpr int kTrailerSize = 12;
// Bits that give the tail's length: it is shorter than a block.
inline constexpr int kTailLengthBits = 11;

// True when bytes, the first bytes of a file (at least kMagic.size() of
// them), start with the coded form's magic. A file that does is taken as
// coded, whatever its name.
bool hasCodedMagic(std::span<const std::uint8_t> bytes) noexcept;

// True when a coded file of codedSize bytes can restore a packed file of
// packedLength bytes, as its trailer states. Every coded block costs the
// range-coded bytes (those between the header and the trailer) at least the
// one direct bit that tells that it follows, so they hold at most 8 blocks a
// byte, and the tail is shorter than a block: the packed file is at most
// 136 + 8 x 2048 x those bytes + 2047 long. A stated length beyond that, or
// beyond what a file size can be, is damage. Computed so that no size
// overflows.
bool packedLengthPossible(std::uint64_t packedLength, std::int64_t codedSize) noexcept;

}  // namespace spq::spqz
