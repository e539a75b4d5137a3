#include "spqz/joined_crc32.h"

#include <array>

namespace spq::spqz {
namespace {

// Polynomials over GF(2) modulo the CRC's, in its reflected order: the top
// bit is x^0.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::uint32_t kOne = 0x80000000u;

constexpr std::uint32_t multiplied(std::uint32_t a, std::uint32_t b) noexcept {
  std::uint32_t product = 0;
  for (std::uint32_t m = kOne; m != 0; m >>= 1) {
    if ((a & m) != 0) product ^= b;
    b = (b & 1u) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// kPowers[k] is x^(2^k).
constexpr std::array<std::uint32_t, 64> makePowers() noexcept {
  std::array<std::uint32_t, 64> powers{};
  std::uint32_t p = kOne >> 1;  // x^1
  for (std::uint32_t& power : powers) {
    power = p;
    p = multiplied(p, p);
  }
  return powers;
}

constexpr auto kPowers = makePowers();

}  // namespace

std::uint32_t joinedCrc32(std::uint32_t first, std::uint32_t second,
                          std::uint64_t secondLength) noexcept {
  // first moves on by x^(8 x secondLength): the bits of second's bytes.
  std::uint32_t shift = kOne;
  for (std::size_t k = 3; secondLength != 0 && k < kPowers.size(); ++k, secondLength >>= 1) {
    if ((secondLength & 1u) != 0) shift = multiplied(kPowers[k], shift);
  }
  return multiplied(shift, first) ^ second;
}

}  // namespace spq::spqz
