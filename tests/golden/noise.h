// The golden corpus's noise: xorshift32, the same sequence on every platform
// and compiler, without the standard library's distributions.
#pragma once

#include <cstdint>

namespace spq::golden {

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  std::int16_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::int16_t>(state_ >> 16);
  }

 private:
  std::uint32_t state_;
};

}  // namespace spq::golden
