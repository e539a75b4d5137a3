/*
 * Writes packed images, whole or cut, to a temporary directory and opens them with PackedFile to
 * check the header, the extent, the block values and the truncated flag. The images come from
 * test::packedImage filled by numberedBlocks, so an expected value follows from its block and
 * index. One test runs the same bytes plain and coded and expects the same flag from both. Names
 * that cannot be read must fail in the constructor.
 */
#include "packed/packed_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "coded_bytes.h"
#include "file_bytes.h"
#include "files/file_error.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

// Block k's value i is 100 k + i.
std::vector<std::int16_t> numberedBlocks(int blocks) {
  std::vector<std::int16_t> values;
  for (int k = 0; k < blocks; ++k) {
    for (int i = 0; i < packed::kBlockValues; ++i) {
      // The sum fits 16 bits up to block 317, whose last value is 31700 + 1023 = 32723; more
      // blocks would wrap.
      values.push_back(static_cast<std::int16_t>(100 * k + i));
    }
  }
  return values;
}

class PackedFileTest : public testing::Test {
 protected:
  // The name is the same for plain and coded bytes, so a test that mixes them relies on PackedFile
  // telling them apart by content. A second call replaces the first file.
  std::string write(const Bytes& bytes) {
    const std::string path = dir_.file("a.SPQ");
    test::writeFile(path, bytes);
    return path;
  }

  test::TempDir dir_;
};

TEST_F(PackedFileTest, ReadsTheHeaderAndEachBlockWhereverAsked) {
  const Bytes image =
      test::packedImage("song.wav", 0.5, test::wavHeader(3 * 1024), numberedBlocks(3));
  PackedFile file(write(image));
  EXPECT_TRUE(file.header().legal());
  EXPECT_EQ(file.header().header.storedName(), "song.wav");
  EXPECT_EQ(file.fileSize(), static_cast<std::int64_t>(image.size()));
  EXPECT_EQ(file.extent().blocks, 3);
  EXPECT_TRUE(file.extent().complete);

  std::array<std::int16_t, packed::kBlockValues> values{};
  // Out of order on purpose: going from block 2 back to 0 and on to 1 fails if reading depends on
  // where the last read ended.
  for (const int k : {2, 0, 1}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(file.readBlock(k, values), packed::kBlockValues);
    EXPECT_EQ(values[0], 100 * k);
    EXPECT_EQ(values[packed::kBlockValues - 1], 100 * k + packed::kBlockValues - 1);
  }
  EXPECT_FALSE(file.truncated());
}

TEST_F(PackedFileTest, ABlockCutShortReadsItsMissingValuesAsZeros) {
  Bytes image = test::packedImage("song.wav", 0.5, test::wavHeader(2 * 1024), numberedBlocks(2));
  image.resize(image.size() - 2 * 1000);  // block 1 keeps 24 values
  PackedFile file(write(image));
  EXPECT_EQ(file.extent().blocks, 2);
  EXPECT_FALSE(file.extent().complete);
  std::array<std::int16_t, packed::kBlockValues> values{};
  // Filled with -1 so that the zeros expected from index 24 on must have been written by
  // readBlock, not left over from the array's initial state.
  values.fill(-1);
  // The result counts the values the file held, not the zeros added: 2048 - 2000 = 48 bytes, or 24
  // values.
  EXPECT_EQ(file.readBlock(1, values), 24);
  EXPECT_EQ(values[23], 100 + 23);
  EXPECT_EQ(values[24], 0);
  EXPECT_EQ(values[packed::kBlockValues - 1], 0);
  EXPECT_TRUE(file.truncated());
}

// A coded file reads as the packed file it stands for, and is truncated
// exactly when that one is, whether or not its last block is wanted.
TEST_F(PackedFileTest, ACodedFileIsTruncatedWhenItsPackedFileIs) {
  const Bytes whole =
      test::packedImage("song.wav", 0.5, test::wavHeader(2 * 1024), numberedBlocks(2));
  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the packed file
    int blocksRead;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"complete, every block read", whole.size(), 2, false},
      {"complete, the first block read", whole.size(), 1, false},
      {"cut inside the last block", whole.size() - 2 * 1000, 2, true},
      {"cut inside the header", 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This variable shares its name with the namespace; packed::kBlockValues below still compiles
    // because lookup before :: ignores variables.
    const Bytes packed(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
    for (const Bytes& image : {packed, test::encoded(packed)}) {
      PackedFile file(write(image));
      std::array<std::int16_t, packed::kBlockValues> values{};
      // With one block read of two, the complete file must still not be called truncated: an
      // unread block is not a missing one.
      for (int k = 0; k < c.blocksRead; ++k) file.readBlock(k, values);
      EXPECT_EQ(file.truncated(), c.truncated) << (file.coded() ? "coded" : "packed");
    }
  }
}

TEST_F(PackedFileTest, AFileShorterThanItsHeaderIsNoPackedFile) {
  const Bytes image = test::packedImage("song.wav", 0.5, test::wavHeader(2), {});
  PackedFile file(write(Bytes(image.begin(), image.begin() + 100)));
  EXPECT_FALSE(file.header().complete);
  EXPECT_TRUE(file.header().hasMagic);
  EXPECT_FALSE(file.header().legal());
}

TEST_F(PackedFileTest, NamesThatAreNoReadableFileRaiseAnOpenErrorWithThatName) {
  // On POSIX systems a directory can be opened for reading and fails only when read, so this case
  // checks that such a failure is also reported as Kind::Open.
  std::filesystem::create_directory(dir_.file("folder.SPQ"));
  for (const std::string& name : {dir_.file("missing.SPQ"), dir_.file("folder.SPQ")}) {
    SCOPED_TRACE(name);
    try {
      PackedFile file(name);
      FAIL() << "no FileError";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::Open);
      EXPECT_EQ(error.name(), name);
    }
  }
}

}  // namespace
}  // namespace spq
