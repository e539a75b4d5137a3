/*
 * Checks, in one table of data sizes and file sizes, how many blocks and samples packed::extent
 * finds restorable and whether the file is complete. The inputs are plain numbers, so files of
 * several gigabytes are covered without creating one. One loop runs the whole table and compares
 * the four fields of each result.
 */
#include "codec/packed_extent.h"

#include <gtest/gtest.h>

#include <limits>

namespace spq {
namespace {

TEST(PackedExtent, RestoresTheBlocksTheFileHoldsUpToTheDeclaredSamples) {
  constexpr std::int64_t kBlock = packed::kBlockBytes;
  constexpr std::int64_t kHeader = packed::kHeaderSize;
  struct Case {
    const char* what;
    std::uint32_t dataSize;
    std::int64_t fileSize;
    // Samples are the smaller of the declared count and 512 per block: two blocks held of three
    // declared give 1024, while one block with 1000 bytes declared gives 500.
    std::int64_t blocks, samples;
    bool complete;
  };
  // A block counts once a whole 2-byte value of it is present: with three declared, kBlock + 1
  // bytes after the header give one block and kBlock + 2 give two, neither complete.
  const Case cases[] = {
      {"complete, one block of 500", 1000, kHeader + kBlock, 1, 500, true},
      {"complete, bytes after the last block", 1000, kHeader + 3 * kBlock + 7, 1, 500, true},
      {"complete, odd data size", 2049, kHeader + 2 * kBlock, 2, 1024, true},
      {"no data", 0, kHeader, 0, 0, true},
      {"no data, blocks present", 0, kHeader + kBlock, 0, 0, true},
      {"header alone, 1000 declared", 2000, kHeader, 0, 0, false},
      {"two of three blocks", 3 * 1024, kHeader + 2 * kBlock, 2, 1024, false},
      {"last block cut short", 1000, kHeader + kBlock - 1, 1, 500, false},
      {"second block cut after one byte: half a value", 3 * 1024, kHeader + kBlock + 1, 1, 512,
       false},
      {"second block cut after one value", 3 * 1024, kHeader + kBlock + 2, 2, 1024, false},
      {"last block lacking one byte", 2 * 1024, kHeader + 2 * kBlock - 1, 2, 1024, false},
      {"0x7FFFFFFF claimed, one block held", 0x7FFFFFFF, kHeader + kBlock, 1, 512, false},
      {"0xFFFFFFFF claimed, 4 KB held", 0xFFFFFFFF, kHeader + 2 * kBlock - 100, 2, 1024, false},
      // Read unsigned: 2 GiB and more are sample counts, not negative sizes.
      {"0xFFFFFFFE complete", 0xFFFFFFFE, kHeader + ((0x7FFFFFFFll + 511) / 512) * kBlock,
       (0x7FFFFFFFll + 511) / 512, 0x7FFFFFFF, true},
      // A coded file may state a packed length up to the largest there is.
      {"the largest file size", 0xFFFFFFFF, std::numeric_limits<std::int64_t>::max(),
       (0x7FFFFFFFll + 511) / 512, 0x7FFFFFFF, true},
      {"a negative file size holds nothing", 2000, std::numeric_limits<std::int64_t>::min(), 0, 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const packed::Extent e = packed::extent(c.dataSize, c.fileSize);
    // The declared count comes from the data size alone, whatever the file holds; halving drops an
    // odd byte, so 2049 gives 1024.
    EXPECT_EQ(e.declaredSamples, c.dataSize / 2);
    EXPECT_EQ(e.blocks, c.blocks);
    EXPECT_EQ(e.samples, c.samples);
    EXPECT_EQ(e.complete, c.complete);
  }
}

}  // namespace
}  // namespace spq
