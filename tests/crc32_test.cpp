#include "spqz/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace spq {
namespace {

std::uint32_t crcOf(std::span<const std::uint8_t> bytes) {
  spqz::Crc32 crc;
  crc.update(bytes);
  return crc.value();
}

std::vector<std::uint8_t> bytesOf(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

TEST(Crc32, TheStandardCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(crcOf(std::vector<std::uint8_t>(text.begin(), text.end())), 0xCBF43926u);
  EXPECT_EQ(crcOf({}), 0u);
}

// The combination against a straight CRC of the two strings one after the
// other: either empty, lengths around the eight-byte steps and the powers of
// two that the squaring walks, a packed header before blocks.
TEST(Crc32, CombinedAsOfTheConcatenation) {
  for (const std::size_t firstLength : {0u, 1u, 7u, 136u, 1000u}) {
    for (const std::size_t secondLength : {0u, 1u, 2u, 3u, 8u, 9u, 255u, 256u, 2048u, 65537u}) {
      SCOPED_TRACE(std::to_string(firstLength) + " then " + std::to_string(secondLength));
      const std::vector<std::uint8_t> first = bytesOf(firstLength, 1);
      const std::vector<std::uint8_t> second = bytesOf(secondLength, 2);
      std::vector<std::uint8_t> both = first;
      both.insert(both.end(), second.begin(), second.end());
      EXPECT_EQ(spqz::crc32Combine(crcOf(first), crcOf(second), second.size()), crcOf(both));
    }
  }
}

// Lengths beyond 32 bits, where no straight CRC is at hand: the shift by
// x^(8n) is a product, so shifting by m + n bytes at once equals shifting by
// m bytes and then by n.
TEST(Crc32, CombinedOverLengthsBeyondThirtyTwoBits) {
  const std::uint32_t first = crcOf(bytesOf(136, 3));
  const std::uint32_t second = crcOf(bytesOf(100, 4));
  for (const std::uint64_t split : {std::uint64_t{1} << 32, (std::uint64_t{1} << 33) + 12345}) {
    SCOPED_TRACE(split);
    const std::uint64_t rest = 987654321;
    EXPECT_EQ(spqz::crc32Combine(first, second, split + rest),
              spqz::crc32Combine(spqz::crc32Combine(first, 0, split), second, rest));
  }
}

}  // namespace
}  // namespace spq
