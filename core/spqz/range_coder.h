// A binary range coder (the carry-less scheme with a cache byte, as in
// LZMA) and its adaptive bit model.
//
// The coder keeps a 32-bit range; a bit with probability p/2^15 of being 0
// takes the lower part bound = (range >> 15) * p, and whenever the range
// drops below 2^24 one byte goes out. A bit can also be coded directly,
// with probability one half. The decoder takes exactly the bytes that the
// encoder gave out (the five of the closing flush included), so whatever
// follows the coded stream can be read right after it.
#pragma once

#include <cstdint>

#include "spqz/byte_buffers.h"

namespace spq::spqz {

inline constexpr int kProbabilityBits = 15;
inline constexpr std::uint32_t kTopValue = 1u << 24;
// Direct bits are coded at most this many at a time.
inline constexpr int kDirectPiece = 8;

// How fast an adaptive bit follows the bits it codes: its fast and slow
// estimates move 1/2^Fast and 1/2^Slow of the way towards each bit.
template <int Fast, int Slow>
struct Adaptation {
  static constexpr int kFastShift = Fast;
  static constexpr int kSlowShift = Slow;
};
// Every context of version 1, and most of version 2.
using StandardAdaptation = Adaptation<2, 7>;

// The probability that the next bit is 0, learnt from the bits coded so
// far: the mean of a fast and a slow estimate (by default moved 1/4 and
// 1/128 of the way towards the bit just seen), both held in 16 bits.
class AdaptiveBit {
 public:
  // In 1 .. 2^15 - 1: never certain either way.
  std::uint32_t probability() const noexcept {
    const std::uint32_t p = (static_cast<std::uint32_t>(fast_) + slow_) >> 2;
    return p == 0 ? 1 : p;
  }
  // The slow estimate of the chance of a 0, in 2^16ths; a trained start
  // (trained_contexts.h) sets both estimates to one.
  std::uint16_t estimate() const noexcept { return slow_; }
  void start(std::uint16_t estimate) noexcept { fast_ = slow_ = estimate; }
  template <class Rate = StandardAdaptation>
  void update(int bit) noexcept {
    constexpr int kFast = Rate::kFastShift;
    constexpr int kSlow = Rate::kSlowShift;
    if (bit == 0) {
      fast_ = static_cast<std::uint16_t>(fast_ + ((65536u - fast_) >> kFast));
      slow_ = static_cast<std::uint16_t>(slow_ + ((65536u - slow_) >> kSlow));
    } else {
      fast_ = static_cast<std::uint16_t>(fast_ - (fast_ >> kFast));
      slow_ = static_cast<std::uint16_t>(slow_ - (slow_ >> kSlow));
    }
  }

 private:
  std::uint16_t fast_ = 32768;
  std::uint16_t slow_ = 32768;
};

class RangeEncoder {
 public:
  explicit RangeEncoder(ByteWriter& out) : out_(out) {}

  template <class Rate = StandardAdaptation>
  [[gnu::always_inline]] void encode(AdaptiveBit& model, int bit, Rate /*rate*/ = {}) {
    const std::uint32_t bound = (range_ >> kProbabilityBits) * model.probability();
    if (bit == 0) {
      range_ = bound;
    } else {
      low_ += bound;
      range_ -= bound;
    }
    model.template update<Rate>(bit);
    normalize();
  }

  // The count low bits of value, each with probability 1/2: in pieces of
  // up to 8 bits, the highest first, each piece v of n bits as the v-th of
  // 2^n equal parts of the range.
  void encodeDirect(std::uint32_t value, int count) {
    while (count > 0) {
      const int n = count < kDirectPiece ? count : kDirectPiece;
      count -= n;
      range_ >>= n;
      low_ += static_cast<std::uint64_t>((value >> count) & ((1u << n) - 1)) * range_;
      normalize();
    }
  }

  // Gives out the last bytes; nothing may be coded after it.
  void flush() {
    for (int i = 0; i < 5; ++i) shiftLow();
  }

 private:
  void normalize() {
    while (range_ < kTopValue) {
      range_ <<= 8;
      shiftLow();
    }
  }
  // Passes on the top byte of low, once no carry can reach it any more.
  void shiftLow() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t held = cache_;
      do {
        out_.put(static_cast<std::uint8_t>(held + carry));
        held = 0xFF;
      } while (--pending_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  ByteWriter& out_;
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;  // the cache byte and the 0xFF bytes after it
};

class RangeDecoder {
 public:
  // Takes the first five bytes. Throws CodedError: Truncated when they are
  // not there, Malformed when the first is not the 0 that every encoder
  // gives out first.
  explicit RangeDecoder(ByteReader& in) : in_(in) {
    if (in_.get() != 0) throw CodedError(CodedError::Kind::Malformed);
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | in_.get();
  }

  template <class Rate = StandardAdaptation>
  [[gnu::always_inline]] int decode(AdaptiveBit& model, Rate /*rate*/ = {}) {
    const std::uint32_t bound = (range_ >> kProbabilityBits) * model.probability();
    int bit;
    if (code_ < bound) {
      range_ = bound;
      bit = 0;
    } else {
      code_ -= bound;
      range_ -= bound;
      bit = 1;
    }
    model.template update<Rate>(bit);
    normalize();
    return bit;
  }

  // Any code decodes to some value: a code beyond the last part (only in
  // damaged data) is taken as in the last part.
  std::uint32_t decodeDirect(int count) {
    std::uint32_t value = 0;
    while (count > 0) {
      const int n = count < kDirectPiece ? count : kDirectPiece;
      count -= n;
      range_ >>= n;
      std::uint32_t piece = code_ / range_;
      const std::uint32_t top = (1u << n) - 1;
      if (piece > top) piece = top;
      code_ -= piece * range_;
      value = (value << n) | piece;
      normalize();
    }
    return value;
  }

 private:
  void normalize() {
    while (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | in_.get();
    }
  }

  ByteReader& in_;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace spq::spqz
