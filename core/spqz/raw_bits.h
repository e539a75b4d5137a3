// The raw bit stream of a version-2 segment: bits that the context model
// would code at about one bit each (the low mantissa bits) are kept beside
// the range-coded stream, as plain bits, so that decoding them costs a
// shift instead of a division.
//
// The bits are one string, highest bit of each value first, cut into bytes
// from each byte's highest bit down; the last byte is filled with 0 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "spqz/coded_error.h"

namespace spq::spqz {

class RawBitWriter {
 public:
  explicit RawBitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // The count low bits of value (count below 25).
  void put(std::uint32_t value, int count) {
    held_ = (held_ << count) | (value & ((1u << count) - 1));
    heldBits_ += count;
    while (heldBits_ >= 8) {
      heldBits_ -= 8;
      out_.push_back(static_cast<std::uint8_t>(held_ >> heldBits_));
    }
  }
  // Writes out the last, partly filled byte.
  void flush() {
    if (heldBits_ != 0) out_.push_back(static_cast<std::uint8_t>(held_ << (8 - heldBits_)));
    held_ = 0;
    heldBits_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t held_ = 0;
  int heldBits_ = 0;
};

class RawBitReader {
 public:
  explicit RawBitReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  // The next count bits (count from 1 to 24); throws CodedError (Malformed)
  // past the end of the stream.
  std::uint32_t get(int count) {
    while (heldBits_ < count) {
      if (next_ == bytes_.size()) [[unlikely]]
        throw CodedError(CodedError::Kind::Malformed);
      held_ = (held_ << 8) | bytes_[next_++];
      heldBits_ += 8;
    }
    heldBits_ -= count;
    return static_cast<std::uint32_t>(held_ >> heldBits_) & ((1u << count) - 1);
  }
  // True when every byte is taken and the bits left of the last one are 0,
  // as the writer leaves them.
  bool atSoundEnd() const noexcept {
    return next_ == bytes_.size() && (held_ & ((std::uint64_t{1} << heldBits_) - 1)) == 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
  std::uint64_t held_ = 0;
  int heldBits_ = 0;
};

}  // namespace spq::spqz
