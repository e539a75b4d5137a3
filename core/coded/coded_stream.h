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

  // A sink that collects bytes in a buffer of its own (an output file) may
  // lend the coder the free rest of it: the coder puts its next bytes there
  // in place and hands the first n over with filled(n), so that they are
  // collected once. Empty by default: the coder then collects its bytes in a
  // buffer of its own for write. May throw, as write may.
  virtual std::span<std::uint8_t> room() { return {}; }
  virtual void filled(std::size_t /*n*/) {}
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
