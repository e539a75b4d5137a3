// The coder's buffered ends: bytes collected for a sink, and bytes taken
// from a source, a bounded chunk at a time: whatever one read of the
// source delivers, so that the decoder goes on as soon as the bytes it
// needs have come, never waiting for a full buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "spqz/coded_error.h"
#include "spqz/coded_stream.h"

namespace spq::spqz {

inline constexpr std::size_t kBufferBytes = 64 * 1024;

// Collects the coder's bytes in the room its sink lends (ByteSink::room),
// or where the sink lends none, in a buffer of its own for ByteSink::write.
class ByteWriter {
 public:
  explicit ByteWriter(ByteSink& sink) : sink_(sink) {}

  void put(std::uint8_t byte) {
    if (next_ == end_) [[unlikely]]
      makeRoom();
    *next_++ = byte;
  }
  void put(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) put(b);
  }
  // Hands what is collected to the sink.
  void flush() {
    const std::span<const std::uint8_t> collected(start_, next_);
    start_ = next_ = end_ = nullptr;
    if (collected.empty()) return;
    if (lent_) {
      sink_.filled(collected.size());
    } else {
      sink_.write(collected);
    }
  }

 private:
  [[gnu::noinline]] void makeRoom() {
    flush();
    std::span<std::uint8_t> room = sink_.room();
    lent_ = !room.empty();
    if (!lent_) {
      if (own_.empty()) own_.resize(kBufferBytes);
      room = own_;
    }
    start_ = next_ = room.data();
    end_ = room.data() + room.size();
  }

  ByteSink& sink_;
  std::vector<std::uint8_t> own_;  // allocated when the sink lends no room
  bool lent_ = false;
  std::uint8_t* start_ = nullptr;
  std::uint8_t* next_ = nullptr;
  std::uint8_t* end_ = nullptr;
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
  // Fills into with the next bytes; throws CodedError (Truncated) when the
  // source ends before it is full.
  void take(std::span<std::uint8_t> into) {
    while (!into.empty()) {
      if (next_ == held_ && !refill()) throw CodedError(CodedError::Kind::Truncated);
      const std::size_t n = std::min(into.size(), held_ - next_);
      std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), n, into.begin());
      next_ += n;
      into = into.subspan(n);
    }
  }
  // True when the source holds no byte beyond those already taken.
  bool atEnd() { return next_ == held_ && !refill(); }
  // True when taking count more bytes would wait for the source.
  bool wouldWait(std::size_t count) const {
    return held_ - next_ < count && !ended_ && source_.wouldWait();
  }
  // How many bytes have been taken so far.
  std::uint64_t taken() const noexcept { return delivered_ - held_ + next_; }

 private:
  [[gnu::noinline]] std::uint8_t getAfterRefill() {
    if (!refill()) throw CodedError(CodedError::Kind::Truncated);
    return buffer_[next_++];
  }
  bool refill() {
    if (ended_) return false;
    held_ = source_.read(buffer_);
    delivered_ += held_;
    next_ = 0;
    ended_ = held_ == 0;
    return !ended_;
  }

  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t held_ = 0;
  std::uint64_t delivered_ = 0;  // by the source, in all
  bool ended_ = false;
};

}  // namespace spq::spqz
