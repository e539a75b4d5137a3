// The two directions a context model runs in. A model is written once, as
// a function template over the coder type, and both encoding and decoding
// run it: the same contexts are chosen in the same order, so the two sides
// cannot drift apart.
//
// Each call names what is coded (an adaptive bit, or count direct bits)
// and the value the encoder is given. ModelEncoder codes that value and
// returns it; ModelDecoder returns the value it decodes and ignores the one
// given (compiled away, as the model computes it only to pass it here).
// coded picks, of a value built from several calls, the one given or the
// one found, so the encoder need not build it again.
// require states what every encoder's output satisfies: the decoder throws
// CodedError (Malformed) when the bits break it; the encoder, whose values
// are sound by construction, checks nothing. Both are handles on a range
// coder, passed by value, so that the coder's address stays in a register.
#pragma once

#include <cstdint>

#include "spqz/coded_error.h"
#include "spqz/range_coder.h"
#include "spqz/raw_bits.h"

namespace spq::spqz {

class ModelEncoder {
 public:
  static constexpr bool kDecodes = false;

  // raw: where low mantissa bits go (version 2), or null to code them as
  // direct bits (version 1).
  explicit ModelEncoder(RangeEncoder& coder, RawBitWriter* raw = nullptr) noexcept
      : coder_(coder), raw_(raw) {}

  // rate: how fast the context adapts (StandardAdaptation unless given).
  template <class Rate = StandardAdaptation>
  [[gnu::always_inline]] int bit(AdaptiveBit& model, int given, Rate rate = {}) {
    coder_.encode(model, given, rate);
    return given;
  }
  // count is below 32.
  std::uint32_t direct(std::uint32_t given, int count) {
    coder_.encodeDirect(given, count);
    return given & ((1u << count) - 1);
  }
  // Bits worth about one bit each: raw when there is a raw stream.
  std::uint32_t lowBits(std::uint32_t given, int count) {
    if (raw_ == nullptr) return direct(given, count);
    raw_->put(given, count);
    return given & ((1u << count) - 1);
  }
  // The value coded, of one the model builds from the bits: the one given.
  template <class T>
  T coded(T given, T /*found*/) const noexcept {
    return given;
  }
  void require(bool /*sound*/) const noexcept {}

 private:
  RangeEncoder& coder_;
  RawBitWriter* raw_;
};

class ModelDecoder {
 public:
  static constexpr bool kDecodes = true;

  explicit ModelDecoder(RangeDecoder& coder, RawBitReader* raw = nullptr) noexcept
      : coder_(coder), raw_(raw) {}

  template <class Rate = StandardAdaptation>
  [[gnu::always_inline]] int bit(AdaptiveBit& model, int /*given*/, Rate rate = {}) {
    return coder_.decode(model, rate);
  }
  std::uint32_t direct(std::uint32_t /*given*/, int count) { return coder_.decodeDirect(count); }
  std::uint32_t lowBits(std::uint32_t /*given*/, int count) {
    return raw_ == nullptr ? coder_.decodeDirect(count) : raw_->get(count);
  }
  template <class T>
  T coded(T /*given*/, T found) const noexcept {
    return found;
  }
  void require(bool sound) const {
    if (!sound) [[unlikely]]
      malformed();
  }

 private:
  // Kept out of the decoding loops.
  [[noreturn, gnu::cold, gnu::noinline]] static void malformed() {
    throw CodedError(CodedError::Kind::Malformed);
  }

  RangeDecoder& coder_;
  RawBitReader* raw_;
};

}  // namespace spq::spqz
