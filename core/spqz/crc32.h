// CRC-32 as zlib, gzip and PNG compute it (reflected polynomial 0xEDB88320,
// initial value and final complement 0xFFFFFFFF), eight bytes a step.
#pragma once

#include <cstdint>
#include <span>

namespace spq::spqz {

class Crc32 {
 public:
  void update(std::span<const std::uint8_t> bytes) noexcept;
  std::uint32_t value() const noexcept { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

// The CRC-32 of two byte strings one after the other, from the CRC-32 of
// each and the length of the second: how a check over bytes whose start is
// replaced at the end (a header restated) is had without reading the rest
// again.
std::uint32_t crc32Combine(std::uint32_t first, std::uint32_t second,
                           std::uint64_t secondLength) noexcept;

}  // namespace spq::spqz
