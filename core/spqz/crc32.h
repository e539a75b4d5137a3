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

}  // namespace spq::spqz
