/*
 * Pins how WAVFile reads files of known bytes. The constructor opens the file and captures its
 * first 44 bytes, startDataAt moves the byte that sample 0 is counted from, readSamples fills the
 * reader's own buffer and readBytes the caller's array. Pattern files let an expected value be
 * worked out from its byte offset alone. Once a read comes up short, later reads deliver zeros, so
 * the order of reads within a test matters.
 */
#include "wav/wav_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "files/file_error.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

// A file of count bytes whose byte i holds i mod 251, so every position is recognisable.
Bytes patternBytes(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// Joins two pattern bytes low byte first, as samples are stored: offset 44 holds 44 and 45, which
// gives 45 * 256 + 44 = 11564. A high byte of 128 or more makes the value negative.
std::int16_t patternValueAt(std::size_t byteOffset) {
  return static_cast<std::int16_t>((byteOffset % 251) | (((byteOffset + 1) % 251) << 8));
}

class WAVFileTest : public testing::Test {
 protected:
  std::string write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.file(name);
    test::writeFile(path, bytes);
    return path;
  }

  test::TempDir dir_;
};

TEST_F(WAVFileTest, NamesThatAreNoReadableFileRaiseAnOpenErrorWithThatName) {
  // On Linux a directory can be opened for reading and fails only when it is read, so an open that
  // succeeds does not yet prove a usable file.
  std::filesystem::create_directory(dir_.file("folder.wav"));
  for (const std::string& name : {dir_.file("missing.wav"), dir_.file("folder.wav")}) {
    SCOPED_TRACE(name);
    try {
      WAVFile reader(name, 512);
      FAIL() << "no FileError";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::Open);
      EXPECT_EQ(error.name(), name);
    }
  }
}

TEST_F(WAVFileTest, CapturesTheHeaderAndItsDataSize) {
  // The header declares 1000 bytes of data but only 6 follow. The declared size is reported as it
  // stands, and truncated() stays false because nothing past the header has been asked for.
  const Bytes image = test::wavImage({1, -2, 3}, 1000);
  WAVFile reader(write("a.wav", image), 512);
  EXPECT_EQ(reader.dataSize(), 1000);
  EXPECT_EQ(reader.dataStart(), 44);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 44, reader.header().begin()));
  EXPECT_FALSE(reader.truncated());
}

TEST_F(WAVFileTest, DataSizeIsSigned) {
  // The size is stored as 0xFFFFFFFD, so declared sizes from 2^31 up come back negative.
  WAVFile reader(write("a.wav", test::wavHeader(-3)), 512);
  EXPECT_EQ(reader.dataSize(), -3);
}

TEST_F(WAVFileTest, FileOfExactlyTheHeaderDeliversZeroSamples) {
  WAVFile reader(write("a.wav", test::wavHeader(2048)), 4);
  EXPECT_EQ(reader.dataStart(), 44);
  EXPECT_FALSE(reader.truncated());
  // Reading exactly up to the end was not short; asking for the first sample beyond it is.
  reader.readSamples(0, 4);
  EXPECT_TRUE(reader.truncated());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reader.buffer()[i], 0);
}

TEST_F(WAVFileTest, ShortFileKeepsTheBytesThatExistAndZeroFillsTheRest) {
  const Bytes image = patternBytes(20);
  WAVFile reader(write("short.wav", image), 4);
  EXPECT_TRUE(reader.truncated());
  const auto header = reader.header();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), header.begin()));
  EXPECT_TRUE(std::all_of(header.begin() + 20, header.end(), [](auto b) { return b == 0; }));
  // The nines show that readBytes writes the zeros itself.
  std::uint8_t bytes[4] = {9, 9, 9, 9};
  reader.readBytes(bytes, 0, 4);  // the stream has failed: even the start reads as zeros
  EXPECT_EQ(std::count(bytes, bytes + 4, 0), 4);
}

TEST_F(WAVFileTest, ReadsAtMostBufferSizeValuesFromTheRequestedPosition) {
  WAVFile reader(write("a.wav", patternBytes(44 + 64)), 4);
  // The request is cut to the 4 values the buffer holds, so asking for 100 when the file has 32
  // does not count as a short read.
  reader.readSamples(0, 100);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reader.buffer()[i], patternValueAt(44 + 2 * i));
  reader.readSamples(10, 2);
  EXPECT_EQ(reader.buffer()[0], patternValueAt(44 + 20));
  EXPECT_EQ(reader.buffer()[1], patternValueAt(44 + 22));
  EXPECT_EQ(reader.buffer()[2], patternValueAt(44 + 4));  // untouched by the 2-value read
  reader.readSamples(1, 4);  // backwards: a read never depends on the previous one
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reader.buffer()[i], patternValueAt(44 + 2 + 2 * i));
  EXPECT_FALSE(reader.truncated());
}

// As for a data chunk that chunks before it push back to byte 136.
TEST_F(WAVFileTest, SamplesAreCountedFromTheDataStart) {
  const Bytes image = patternBytes(136 + 2 * 2048);
  WAVFile reader(write("a.wav", image), 1024);
  reader.startDataAt(136);
  EXPECT_EQ(reader.dataStart(), 136);
  // Sample 1024 starts at byte 136 + 2 * 1024 = 2184, and this read ends exactly where the file
  // does.
  reader.readSamples(1024, 1024);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(reader.buffer()[i], patternValueAt(136 + 2048 + 2 * i)) << "value " << i;
  }
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 44, reader.header().begin()));
}

TEST_F(WAVFileTest, ReadBytesCopiesTheRangeAtTheOffset) {
  const Bytes image = patternBytes(200);
  WAVFile reader(write("a.wav", image), 8);
  std::uint8_t bytes[84];
  // Offsets here count from the start of the file, not of the data, and the length is not bound by
  // the 8-value buffer.
  reader.readBytes(bytes, 0, 84);
  EXPECT_TRUE(std::equal(bytes, bytes + 84, image.begin()));
  reader.readBytes(bytes, 84, 8);
  EXPECT_TRUE(std::equal(bytes, bytes + 8, image.begin() + 84));
}

TEST_F(WAVFileTest, ShortReadZeroFillsInsteadOfKeepingThePreviousBlock) {
  // Two full values and one odd byte after the header.
  WAVFile reader(write("a.wav", patternBytes(44 + 16 + 5)), 8);
  // Leaves nonzero values in the buffer and 5 bytes in the file, so stale values would show after
  // the next read.
  reader.readSamples(0, 8);
  EXPECT_FALSE(reader.truncated());
  reader.readSamples(8, 8);
  EXPECT_TRUE(reader.truncated());
  EXPECT_EQ(reader.buffer()[0], patternValueAt(44 + 16));
  EXPECT_EQ(reader.buffer()[1], patternValueAt(44 + 18));
  EXPECT_EQ(reader.buffer()[2], patternValueAt(44 + 20) & 0xFF);  // low byte read, high byte zero
  for (int i = 3; i < 8; ++i) EXPECT_EQ(reader.buffer()[i], 0) << "value " << i;
  // Once short, every later read delivers zeros, even one seeking back to the start.
  reader.readSamples(0, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(reader.buffer()[i], 0) << "value " << i;
}

}  // namespace
}  // namespace spq
