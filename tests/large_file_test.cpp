// Files far beyond the 32-bit range of the programs' positions, built sparse
// so that they take little disk: a packed file whose data size is 0x7FFFFFFE
// (its last block ends beyond 4 GiB) and a WAV file of the same data size
// (its last samples lie beyond 2 GiB). A few blocks hold distinctive values;
// each must come out exactly where it belongs, and every other block as
// silence. The programs' peak memory must not grow with the input.
//
// Labelled "large": not part of the default runs (ctest --preset large). Each
// test writes a real output of 2 or 4 GiB and takes a minute or two.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/wav_header.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr std::int32_t kDataSize = 0x7FFFFFFE;
constexpr std::int32_t kTotal = packed::sampleTotal(kDataSize);
constexpr std::int64_t kBlocks = packed::blockCount(kTotal);
constexpr std::int64_t kLastBlock = kBlocks - 1;
constexpr int kLastCount = static_cast<int>(kTotal - kLastBlock * packed::kBlockSize);
constexpr std::int64_t kWavHeaderSize = wav::kHeaderSize;
constexpr double kStep = 1.0 / 64;
// Room for both outputs of a test beside its sparse input.
constexpr std::uintmax_t kDiskNeeded = 8ull << 30;
// The programs read and write block by block; a few MiB of buffers and code.
constexpr long kFlatMemoryKiB = 64 * 1024;

static_assert(kBlocks == 1 << 21 && kLastCount == 511);

void writeAt(const std::string& path, std::int64_t offset, const Bytes& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.flush()) << "cannot write " << path << " at " << offset;
}

Bytes readAt(const std::string& path, std::int64_t offset, std::size_t count) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  Bytes bytes(count);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  EXPECT_EQ(static_cast<std::size_t>(file.gcount()), count) << "short read at " << offset;
  return bytes;
}

// Peak resident memory of the largest child process waited for so far.
long childPeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

class LargeFileTest : public testing::Test {
 protected:
  void SetUp() override {
    if (fs::space(dir_.path()).available < kDiskNeeded) {
      GTEST_SKIP() << "needs " << (kDiskNeeded >> 30) << " GiB of free disk in " << dir_.path();
    }
  }

  test::TempDir dir_;
};

Bytes values(const std::vector<std::int16_t>& v) {
  Bytes bytes;
  for (std::int16_t x : v) test::appendLE16(bytes, x);
  return bytes;
}

TEST_F(LargeFileTest, PackedFileWithItsLastBlockBeyondFourGiBDecodesEveryBlockFromItsPlace) {
  const std::string packedPath = dir_.file("big.SPQ");
  test::writeFile(packedPath, test::packedImage("big.wav", kStep, test::wavHeader(kDataSize), {}));
  fs::resize_file(packedPath, static_cast<std::uintmax_t>(packed::blockOffset(kBlocks)));

  // At the step 1/64 coefficient 0 alone, stored as level, decodes to Samples
  // of level; the imaginary part of coefficient 500, stored as 64 and lying
  // past 4 GiB, adds 64 x sin(2 pi 500 n / 512).
  struct Distinct {
    std::int64_t block;
    std::int16_t level;
  };
  const Distinct distinct[] = {{0, 1}, {kBlocks / 2, -100}, {kLastBlock, 200}};
  constexpr int kImaginaryIndex = packed::kBlockSize + 500;
  for (const Distinct& d : distinct) {
    std::vector<std::int16_t> block(packed::kBlockValues, 0);
    block[0] = d.level;
    if (d.block == kLastBlock) block[kImaginaryIndex] = 64;
    writeAt(packedPath, packed::blockOffset(d.block), values(block));
  }
  ASSERT_GT(packed::blockOffset(kLastBlock) + 2 * kImaginaryIndex, std::int64_t{1} << 32);

  const test::ProgramResult result =
      test::runProgram(test::kSpqunpack, {"big.SPQ"}, {dir_.path().string()});
  const long peak = childPeakMemoryKiB();
  RecordProperty("peak_memory_kib", std::to_string(peak));
  std::cout << "spqunpack peak memory: " << peak << " KiB\n";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "size = " + std::to_string(kTotal) + "\n" + std::string(kBlocks, '*') + "\n");
  EXPECT_LT(peak, kFlatMemoryKiB);

  const std::string wavPath = dir_.file("big.wav");
  ASSERT_EQ(fs::file_size(wavPath),
            static_cast<std::uintmax_t>(kWavHeaderSize + 2 * std::int64_t{kTotal}));
  EXPECT_EQ(readAt(wavPath, 0, kWavHeaderSize), test::wavHeader(kDataSize));
  auto samplesOf = [&](std::int64_t block, int count) {
    const Bytes bytes = readAt(wavPath, kWavHeaderSize + 2 * block * packed::kBlockSize, 2 * count);
    std::vector<int> samples(count);
    for (int i = 0; i < count; ++i) samples[i] = readLE16(&bytes[2 * i]);
    return samples;
  };
  for (const Distinct& d : distinct) {
    SCOPED_TRACE("block " + std::to_string(d.block));
    const int count = d.block == kLastBlock ? kLastCount : packed::kBlockSize;
    const std::vector<int> samples = samplesOf(d.block, count);
    for (int n = 0; n < count; ++n) {
      double expected = d.level;
      if (d.block == kLastBlock) expected += 64 * std::sin(2 * std::numbers::pi * 500 * n / 512);
      ASSERT_NEAR(samples[n], expected, 1.0) << "Sample " << n;
    }
  }
  for (const std::int64_t silent :
       {std::int64_t{1}, kBlocks / 2 - 1, kBlocks / 2 + 1, kLastBlock - 1}) {
    SCOPED_TRACE("block " + std::to_string(silent));
    EXPECT_EQ(samplesOf(silent, packed::kBlockSize), std::vector<int>(packed::kBlockSize, 0));
  }
}

TEST_F(LargeFileTest, WavFileWithDataBeyondTwoGiBPacksEveryBlockInItsPlace) {
  const std::vector<std::string> parameters = {"0", "0.015625"};
  const std::string wavPath = dir_.file("big.wav");
  test::writeFile(wavPath, test::wavHeader(kDataSize));
  fs::resize_file(wavPath, static_cast<std::uintmax_t>(kWavHeaderSize + kDataSize));

  // Distinct tones in three blocks; the last block's Samples from 490 on lie
  // beyond 2 GiB in the WAV file.
  auto tone = [](int count, double frequency) {
    std::vector<std::int16_t> samples(count);
    for (int n = 0; n < count; ++n) {
      samples[n] = static_cast<std::int16_t>(9000 * std::sin(frequency * n) + 1000);
    }
    return samples;
  };
  struct Distinct {
    std::int64_t block;
    std::vector<std::int16_t> samples;
  };
  const std::vector<Distinct> distinct = {{0, tone(packed::kBlockSize, 0.1)},
                                          {kBlocks / 2, tone(packed::kBlockSize, 0.37)},
                                          {kLastBlock, tone(kLastCount, 1.1)}};
  for (const Distinct& d : distinct) {
    writeAt(wavPath, kWavHeaderSize + 2 * d.block * packed::kBlockSize, values(d.samples));
  }
  ASSERT_GT(kWavHeaderSize + 2 * (kLastBlock * packed::kBlockSize + kLastCount - 1),
            std::int64_t{1} << 31);

  std::vector<std::string> arguments = {"big.wav"};
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  const test::ProgramResult result =
      test::runProgram(test::kSpqpack, arguments, {dir_.path().string()});
  const long peak = childPeakMemoryKiB();
  RecordProperty("peak_memory_kib", std::to_string(peak));
  std::cout << "spqpack peak memory: " << peak << " KiB\n";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, std::string(kBlocks, '*') + "\n");
  EXPECT_LT(peak, kFlatMemoryKiB);

  const std::string packedPath = dir_.file("big.SPQ");
  ASSERT_EQ(fs::file_size(packedPath), static_cast<std::uintmax_t>(packed::blockOffset(kBlocks)));
  EXPECT_EQ(readAt(packedPath, packed::kWavHeaderOffset, kWavHeaderSize),
            test::wavHeader(kDataSize));

  // Each distinct block as spqpack encodes it on its own, in a file of one block.
  for (const Distinct& d : distinct) {
    SCOPED_TRACE("block " + std::to_string(d.block));
    test::TempDir single;
    test::writeFile(single.file("one.wav"), test::wavImage(d.samples));
    std::vector<std::string> oneArguments = {"one.wav"};
    oneArguments.insert(oneArguments.end(), parameters.begin(), parameters.end());
    ASSERT_EQ(test::runProgram(test::kSpqpack, oneArguments, {single.path().string()}).status, 0);
    const Bytes expected = readAt(single.file("one.SPQ"), packed::kHeaderSize, packed::kBlockBytes);
    EXPECT_EQ(readAt(packedPath, packed::blockOffset(d.block), packed::kBlockBytes), expected);
  }
  for (const std::int64_t silent :
       {std::int64_t{1}, kBlocks / 2 - 1, kBlocks / 2 + 1, kLastBlock - 1}) {
    SCOPED_TRACE("block " + std::to_string(silent));
    EXPECT_EQ(readAt(packedPath, packed::blockOffset(silent), packed::kBlockBytes),
              Bytes(packed::kBlockBytes, 0));
  }
}

}  // namespace
}  // namespace spq
