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

}  // namespace spq::spqz
