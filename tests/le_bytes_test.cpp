/*
 * Checks the little-endian conversions of 16-bit integers, 32-bit integers and doubles against
 * byte patterns written out by hand, then by writing values and reading them back. The fixed
 * patterns matter because a round trip alone would also pass if writer and reader shared the same
 * wrong byte order. The bulk 16-bit reader is compared with values the test assembles by shifts,
 * so it does not lean on the single-value reader.
 */
#include "codec/le_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace spq {
namespace {

TEST(LEBytes, SixteenBitValuesHaveTheirStoredByteForms) {
  struct Case {
    std::int16_t value;
    std::uint8_t low, high;
  };
  for (const Case c : {Case{512, 0x00, 0x02}, Case{32767, 0xFF, 0x7F}, Case{-32767, 0x01, 0x80},
                       Case{-32768, 0x00, 0x80}, Case{-1, 0xFF, 0xFF}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.value);
    std::array<std::uint8_t, 2> bytes{};
    writeLE16(bytes.data(), c.value);
    EXPECT_EQ(bytes[0], c.low);
    EXPECT_EQ(bytes[1], c.high);
    EXPECT_EQ(readLE16(bytes.data()), c.value);
  }
}

TEST(LEBytes, EverySixteenBitValueRoundTrips) {
  // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
  for (int v = -32768; v <= 32767; ++v) {
    std::array<std::uint8_t, 2> bytes{};
    writeLE16(bytes.data(), static_cast<std::int16_t>(v));
    ASSERT_EQ(readLE16(bytes.data()), v);
  }
}

TEST(LEBytes, ThirtyTwoBitValuesAreSigned) {
  const std::array<std::uint8_t, 4> minusThree{0xFD, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(readLE32(minusThree.data()), -3);
  const std::array<std::uint8_t, 4> twoThousand{0xD0, 0x07, 0x00, 0x00};
  EXPECT_EQ(readLE32(twoThousand.data()), 2000);
  std::array<std::uint8_t, 4> bytes{};
  writeLE32(bytes.data(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0, 0, 0, 0x80}));
}

TEST(LEBytes, DoublesHaveTheirStoredByteForms) {
  struct Case {
    double value;
    std::array<std::uint8_t, 8> bytes;
  };
  for (const Case& c :
       {Case{1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}, Case{0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
        Case{-0.0, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        Case{std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}}}) {
    SCOPED_TRACE(c.value);
    std::array<std::uint8_t, 8> bytes{};
    writeLEDouble(bytes.data(), c.value);
    EXPECT_EQ(bytes, c.bytes);
    // Reads the hand-written bytes, not those just written, so the reader is checked apart from
    // the writer.
    const double back = readLEDouble(c.bytes.data());
    EXPECT_EQ(back, c.value);
    // -0.0 equals 0.0 under ==, so a lost sign shows only here.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
}

TEST(LEBytes, DoublesRoundTripBitForBit) {
  for (const double value : {0.015625, 1e-300, 4.9e-324, 1e308, -123.456, 3.141592653589793}) {
    std::array<std::uint8_t, 8> bytes{};
    writeLEDouble(bytes.data(), value);
    EXPECT_EQ(readLEDouble(bytes.data()), value);
  }
  std::array<std::uint8_t, 8> bytes{};
  writeLEDouble(bytes.data(), std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal even to itself, so equality cannot be used.
  EXPECT_TRUE(std::isnan(readLEDouble(bytes.data())));
}

// Runs of eight and the values after the last whole run, with a guard on
// either side that must stay as it was.
TEST(LEBytes, SixteenBitRunsDecodeEveryValueAndNoMore) {
  for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 16u, 23u, 1024u}) {
    std::vector<std::uint8_t> bytes(2 * count);
    // Gives 5, 42, 79, 116, 153, 190 and so on: value 0 is 0x2A05, and value 2 is 0xBE99, which
    // must come out negative.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(37 * i + 5);
    // One extra element at each end holds the guard; with a count of 0 the two guards are all
    // there is.
    std::vector<std::int16_t> values(count + 2, 0x5A5A);
    readLE16s(bytes.data(), count, values.data() + 1);
    EXPECT_EQ(values.front(), 0x5A5A);
    EXPECT_EQ(values.back(), 0x5A5A);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(values[i + 1], static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8))
          << count << " " << i;
    }
  }
}

}  // namespace
}  // namespace spq
