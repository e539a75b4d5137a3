#include "packed_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/packed_format.h"
#include "files/file_error.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

constexpr int kValues = packed::kBlockValues;

class PackedStatsTest : public testing::Test {
 protected:
  // A packed file whose WAV header claims dataSize bytes of audio and whose
  // block area holds values.
  std::string write(std::int32_t dataSize, const std::vector<std::int16_t>& values,
                    const std::string& magic = "SPQ ") {
    const std::string path = dir_.file("x.SPQ");
    test::writeFile(path,
                    test::packedImage("x.wav", 1.0, test::wavHeader(dataSize), values, magic));
    return path;
  }

  test::TempDir dir_;
};

TEST_F(PackedStatsTest, CountsTheBlocksZerosAndRunsOfTheBlockArea) {
  // Two blocks (1000 samples), ones everywhere but a run of 5 zeros at the
  // start and one of 7 across the boundary between the blocks.
  std::vector<std::int16_t> values(2 * kValues, 1);
  std::fill_n(values.begin(), 5, 0);
  std::fill_n(values.begin() + kValues - 3, 7, 0);
  const auto stats = measurePacked(write(2000, values));
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->blocks, 2);
  EXPECT_EQ(stats->zeros.values(), 2 * kValues);
  EXPECT_EQ(stats->zeros.zeros(), 12);
  EXPECT_EQ(stats->zeros.runs(), 2);
  EXPECT_EQ(stats->zeros.longestRun(), 7);
  EXPECT_FALSE(stats->truncated);
}

TEST_F(PackedStatsTest, AnAllZeroBlockAreaIsOneRun) {
  const auto stats = measurePacked(write(2 * 513, std::vector<std::int16_t>(2 * kValues, 0)));
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->blocks, 2);
  EXPECT_EQ(stats->zeros.zeroShare(), 1.0);
  EXPECT_EQ(stats->zeros.runs(), 1);
  EXPECT_EQ(stats->zeros.longestRun(), 2 * kValues);
}

// The blocks counted are those spqunpack restores: as many as the data size
// (unsigned) declares, as far as the file holds them.
TEST_F(PackedStatsTest, TheBlocksCountedAreThoseSpqunpackRestores) {
  struct Case {
    const char* what;
    std::int32_t dataSize;
    std::int64_t blocks;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"no audio", 0, 0, false},
      {"one sample", 2, 1, false},
      {"one block, the rest of the file after it", 1024, 1, false},
      {"just under 2^31 bytes declared", 0x7FFFFFFE, 3, true},
      {"2^31 bytes declared", INT32_MIN, 3, true},
      {"2^32 - 2 bytes declared", -2, 3, true},
  };
  // Three blocks of zeros are there, whatever the header claims.
  const std::vector<std::int16_t> values(3 * kValues, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto stats = measurePacked(write(c.dataSize, values));
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->blocks, c.blocks);
    EXPECT_EQ(stats->zeros.values(), c.blocks * kValues);
    EXPECT_EQ(stats->truncated, c.truncated);
  }
}

TEST_F(PackedStatsTest, ValuesMissingFromAShortFileCountAsZerosAndAreReported) {
  // Three blocks called for, one and a half of ones stored: two counted, the
  // missing half as zeros.
  const auto stats = measurePacked(write(3072, std::vector<std::int16_t>(kValues * 3 / 2, 1)));
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->blocks, 2);
  EXPECT_EQ(stats->zeros.zeros(), kValues / 2);
  EXPECT_EQ(stats->zeros.runs(), 1);
  EXPECT_TRUE(stats->truncated);
}

TEST_F(PackedStatsTest, AFileWithoutTheMagicIsNoPackedFile) {
  EXPECT_FALSE(
      measurePacked(write(1024, std::vector<std::int16_t>(kValues, 0), "spq ")).has_value());
  const std::string wav = dir_.file("x.wav");
  test::writeFile(wav, test::wavImage(std::vector<std::int16_t>(512, 0)));
  EXPECT_FALSE(measurePacked(wav).has_value());
}

TEST_F(PackedStatsTest, AMissingFileRaisesAnOpenError) {
  const std::string missing = dir_.file("missing.SPQ");
  try {
    measurePacked(missing);
    FAIL() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.kind(), FileError::Kind::Open);
    EXPECT_EQ(e.name(), missing);
  }
}

}  // namespace
}  // namespace spq
