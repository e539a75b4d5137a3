// Where the coded and packed bytes come from and go to: the caller's files,
// pipes or memory. The coder itself never opens anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spq::coded {

// Takes bytes in order. write may throw; the coder passes that on.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

// Gives bytes in order: read fills as much of into as it can and returns how
// many it delivered, fewer than into.size() only at the end (0 once there).
// read may throw; the coder passes that on.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(std::span<std::uint8_t> into) = 0;
};

}  // namespace spq::coded
