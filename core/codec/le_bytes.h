// Little-endian encoding of the multi-byte values that the WAV and packed
// files hold. Values are composed and decomposed with shifts, so the result
// never depends on the host's byte order or on how a struct is laid out.
#pragma once

#include <bit>
#include <cstdint>

namespace spq {

inline std::int16_t readLE16(const std::uint8_t* p) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline void writeLE16(std::uint8_t* p, std::int16_t value) noexcept {
  const auto bits = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(bits);
  p[1] = static_cast<std::uint8_t>(bits >> 8);
}

inline std::int32_t readLE32(const std::uint8_t* p) noexcept {
  const std::uint32_t bits =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(bits);
}

inline void writeLE32(std::uint8_t* p, std::int32_t value) noexcept {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

inline std::uint64_t readLE64(const std::uint8_t* p) noexcept {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  return bits;
}

inline void writeLE64(std::uint8_t* p, std::uint64_t bits) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// An IEEE 754 binary64 value, stored as its 8 bytes, least significant first.
inline double readLEDouble(const std::uint8_t* p) noexcept {
  return std::bit_cast<double>(readLE64(p));
}

inline void writeLEDouble(std::uint8_t* p, double value) noexcept {
  writeLE64(p, std::bit_cast<std::uint64_t>(value));
}

}  // namespace spq
