// The coder's buffered ends: bytes collected for a sink, and bytes taken
// from a source, a bounded chunk at a time: whatever one read of the
// source delivers, so that the decoder goes on as soon as the bytes it
// needs have come, never waiting for a full buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "coded_error.h"
#include "coded_stream.h"

namespace spq::coded {

inline constexpr std::size_t kBufferBytes = 64 * 1024;

class ByteWriter {
 public:
  explicit ByteWriter(ByteSink& sink) : sink_(sink), buffer_(kBufferBytes) {}

  void put(std::uint8_t byte) {
    buffer_[used_++] = byte;
    if (used_ == buffer_.size()) [[unlikely]]
      flush();
  }
  void put(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) put(b);
  }
  // Hands what is collected to the sink.
  void flush() {
    if (used_ > 0) sink_.write(std::span<const std::uint8_t>(buffer_.data(), used_));
    used_ = 0;
  }

 private:
  ByteSink& sink_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(ByteSource& source) : source_(source), buffer_(kBufferBytes) {}

  // The next byte; throws CodedError (Truncated) when the source has ended.
  std::uint8_t get() {
    if (next_ == held_) [[unlikely]]
      return getAfterRefill();
    return buffer_[next_++];
  }
  // True when the source holds no byte beyond those already taken.
  bool atEnd() { return next_ == held_ && !refill(); }

 private:
  [[gnu::noinline]] std::uint8_t getAfterRefill() {
    if (!refill()) throw CodedError(CodedError::Kind::Truncated);
    return buffer_[next_++];
  }
  bool refill() {
    if (ended_) return false;
    held_ = source_.read(buffer_);
    next_ = 0;
    ended_ = held_ == 0;
    return !ended_;
  }

  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t held_ = 0;
  bool ended_ = false;
};

}  // namespace spq::coded
