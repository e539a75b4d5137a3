// The CRC-32 of bytes given in order, some pieces of them by their CRC-32
// and length alone: how a version-2 file's check is found from its
// segments' own checks without running the segments' bytes through it
// again on the thread that reads them.
#pragma once

#include <cstdint>
#include <span>

#include "spqz/crc32.h"

namespace spq::spqz {

class JoinedCrc32 {
 public:
  void update(std::span<const std::uint8_t> bytes) noexcept {
    recent_.update(bytes);
    recentLength_ += bytes.size();
  }
  // Appends a piece of length bytes whose CRC-32 is crc.
  void append(std::uint32_t crc, std::uint64_t length) noexcept {
    joined_ = crc32Combine(value(), crc, length);
    recent_ = Crc32{};
    recentLength_ = 0;
  }
  std::uint32_t value() const noexcept {
    return crc32Combine(joined_, recent_.value(), recentLength_);
  }

 private:
  std::uint32_t joined_ = 0;  // of the pieces before recent_; 0 is the empty one's
  Crc32 recent_;              // of the bytes given since
  std::uint64_t recentLength_ = 0;
};

}  // namespace spq::spqz
