// Little-endian encoding of the multi-byte values that the WAV and packed
// files hold. Values are composed and decomposed with shifts, so the result
// never depends on the host's byte order or on how a struct is laid out.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace spq {

inline std::int16_t readLE16(const std::uint8_t* p) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// count 16-bit values from bytes, two each, into values, which must not
// overlap bytes. Saying so lets the compiler see each run of eight as the
// copy it is on a little-endian host and turn it into one vector move (g++
// keeps no restrict of an inlined function, but does keep this pragma).
inline void readLE16s(const std::uint8_t* bytes, std::size_t count, std::int16_t* values) noexcept {
  constexpr std::size_t kRun = 8;
  const std::size_t runs = count / kRun;
  for (std::size_t r = 0; r < runs; ++r) {
    const std::uint8_t* from = bytes + 2 * kRun * r;
    std::int16_t* to = values + kRun * r;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
    for (std::size_t j = 0; j < kRun; ++j) to[j] = readLE16(from + 2 * j);
  }
  for (std::size_t j = runs * kRun; j < count; ++j) values[j] = readLE16(bytes + 2 * j);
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
