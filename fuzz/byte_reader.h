// Takes typed values off the front of a fuzz input. Whatever the input does
// not hold reads as zero bytes, so every input, however short, yields a
// complete set of values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/le_bytes.h"

namespace spq::fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t takeByte() {
    std::uint8_t byte = 0;
    take(&byte, 1);
    return byte;
  }

  std::int16_t takeLE16() {
    std::uint8_t bytes[2] = {};
    take(bytes, 2);
    return readLE16(bytes);
  }

  std::int32_t takeLE32() {
    std::uint8_t bytes[4] = {};
    take(bytes, 4);
    return readLE32(bytes);
  }

  // Any bit pattern: NaNs, infinities and subnormals included.
  double takeDouble() {
    std::uint8_t bytes[8] = {};
    take(bytes, 8);
    return readLEDouble(bytes);
  }

  // The bytes up to the next '\n' (which is consumed), or up to the end.
  std::string takeLine() {
    std::string line;
    while (position_ < size_ && data_[position_] != '\n')
      line.push_back(static_cast<char>(data_[position_++]));
    if (position_ < size_) ++position_;
    return line;
  }

  std::vector<std::uint8_t> takeRest() {
    std::vector<std::uint8_t> rest(data_ + position_, data_ + size_);
    position_ = size_;
    return rest;
  }

  std::size_t remaining() const noexcept { return size_ - position_; }

 private:
  void take(std::uint8_t* dest, std::size_t count) {
    const std::size_t n = std::min(count, size_ - position_);
    std::copy(data_ + position_, data_ + position_ + n, dest);
    position_ += n;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace spq::fuzz
