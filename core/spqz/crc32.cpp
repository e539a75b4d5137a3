#include "spqz/crc32.h"

#include <array>

namespace spq::spqz {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr int kTables = 8;

// tables[0] is the byte-at-a-time table; tables[t][b] is the remainder of
// byte b followed by t zero bytes, so eight bytes fold in one step.
constexpr std::array<std::array<std::uint32_t, 256>, kTables> makeTables() {
  std::array<std::array<std::uint32_t, 256>, kTables> tables{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t r = b;
    for (int i = 0; i < 8; ++i) r = (r & 1u) ? (r >> 1) ^ kPolynomial : r >> 1;
    tables[0][b] = r;
  }
  for (int t = 1; t < kTables; ++t) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::uint32_t prev = tables[t - 1][b];
      tables[t][b] = (prev >> 8) ^ tables[0][prev & 0xFFu];
    }
  }
  return tables;
}

constexpr auto kTable = makeTables();

// Polynomials over GF(2) modulo the CRC's, in its reflected order: bit 31
// holds x^0, bit 0 x^31.
constexpr std::uint32_t kOne = 1u << 31;
constexpr std::uint32_t kXToThe8 = kOne >> 8;

constexpr std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b) noexcept {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1u) ? (b >> 1) ^ kPolynomial : b >> 1;  // b times x
  }
  return product;
}

}  // namespace

void Crc32::update(std::span<const std::uint8_t> bytes) noexcept {
  std::uint32_t crc = state_;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 8) {
    const std::uint32_t lo =
        crc ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    crc = kTable[7][lo & 0xFFu] ^ kTable[6][(lo >> 8) & 0xFFu] ^ kTable[5][(lo >> 16) & 0xFFu] ^
          kTable[4][lo >> 24] ^ kTable[3][p[4]] ^ kTable[2][p[5]] ^ kTable[1][p[6]] ^
          kTable[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = (crc >> 8) ^ kTable[0][(crc ^ *p++) & 0xFFu];
  state_ = crc;
}

// Appending n bytes multiplies the first string's CRC by x^(8n) modulo the
// polynomial (the initial value and the final complement cancel between
// the two), so crc(A B) = crc(A) x^(8n) + crc(B); x^(8n) is had by
// squaring, one step per bit of n.
std::uint32_t crc32Combine(std::uint32_t first, std::uint32_t second,
                           std::uint64_t secondLength) noexcept {
  std::uint32_t shift = kOne;
  std::uint32_t power = kXToThe8;  // x^(8 * 2^k) at step k
  for (std::uint64_t n = secondLength; n != 0; n >>= 1) {
    if ((n & 1u) != 0) shift = multiplyModP(shift, power);
    power = multiplyModP(power, power);
  }
  return multiplyModP(first, shift) ^ second;
}

}  // namespace spq::spqz
