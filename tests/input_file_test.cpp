#include "files/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/file_reader.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

// A FIFO in a directory of its own, held open for writing by the test, so
// that opening it to read never blocks and reading it never meets its end;
// give writes bytes into it.
class FedFifo {
 public:
  FedFifo() {
    EXPECT_EQ(mkfifo(name_.c_str(), 0600), 0);
    feed_ = open(name_.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(feed_, 0);
  }
  ~FedFifo() { close(feed_); }
  FedFifo(const FedFifo&) = delete;
  FedFifo& operator=(const FedFifo&) = delete;

  const std::string& name() const noexcept { return name_; }
  void give(const Bytes& bytes) const {
    EXPECT_EQ(write(feed_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  test::TempDir dir_;
  std::string name_ = dir_.file("fifo");
  int feed_ = -1;
};

TEST(InputFile, ReadsAtOffsetsAndTellsTheEndOfTheFile) {
  const test::TempDir dir;
  const std::string name = dir.file("ten");
  test::writeFile(name, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  InputFile file(name);
  EXPECT_TRUE(file.seekable());
  EXPECT_EQ(file.size(), 10);

  struct Case {
    std::int64_t offset;
    std::size_t count;
    Bytes delivered;
  };
  const Case cases[] = {
      {6, 3, {6, 7, 8}},                        // reads in any order
      {0, 4, {0, 1, 2, 3}}, {7, 8, {7, 8, 9}},  // the end of the file cuts it short
      {10, 4, {}},          {50, 4, {}},       {-1, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " bytes at " << c.offset);
    Bytes dest(c.count, 0xEE);
    const std::size_t n = file.readAt(c.offset, dest.data(), c.count);
    ASSERT_EQ(n, c.delivered.size());
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(n)), c.delivered);
  }
}

TEST(InputFile, AFifoIsReadInSequenceOnly) {
  const FedFifo fifo;
  fifo.give({1, 2, 3, 4, 5, 6});

  InputFile file(fifo.name());
  EXPECT_FALSE(file.seekable());
  Bytes dest(4, 0);
  EXPECT_EQ(file.readAt(0, dest.data(), 2), 2u);
  EXPECT_EQ(file.readAt(5, dest.data(), 1), 0u) << "skipped ahead";
  EXPECT_EQ(file.readAt(0, dest.data(), 1), 0u) << "went back";
  ASSERT_EQ(file.readAt(2, dest.data(), 4), 4u);
  EXPECT_EQ(dest, (Bytes{3, 4, 5, 6}));
}

TEST(FileReader, AFifoIsReadOnwardDroppingTheBytesSkippedButNeverBack) {
  const FedFifo fifo;
  fifo.give({1, 2, 3, 4, 5, 6, 7, 8});

  FileReader file(fifo.name());
  EXPECT_EQ(file.fileSize(), -1);
  Bytes dest(2, 0);
  EXPECT_EQ(file.read(0, dest.data(), 2), 2);
  EXPECT_EQ(dest, (Bytes{1, 2}));
  EXPECT_EQ(file.read(5, dest.data(), 2), 2) << "bytes 2 to 4 dropped";
  EXPECT_EQ(dest, (Bytes{6, 7}));
  EXPECT_FALSE(file.truncated());
  EXPECT_EQ(file.read(1, dest.data(), 2), 0) << "went back";
  EXPECT_EQ(dest, (Bytes{0, 0}));
  EXPECT_TRUE(file.truncated());
}

// A stream's bytes are handed on as they arrive: a read of more than have
// come returns those, and the stream goes on after them.
TEST(FileReader, AFifoHandsOnWhatHasComeSoFar) {
  const FedFifo fifo;
  fifo.give({1, 2, 3});

  FileReader file(fifo.name());
  Bytes dest(64, 0xEE);
  ASSERT_EQ(file.readSome(0, dest.data(), 64), 3);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(dest[3], 0xEE) << "left as it was";
  fifo.give({4, 5, 6});
  ASSERT_EQ(file.readSome(3, dest.data(), 64), 3);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 3), (Bytes{4, 5, 6}));
  EXPECT_FALSE(file.truncated());
}

// A device's size of 0 says nothing of what it delivers: its length is not
// known, as a pipe's, yet it is read at offsets as a file is.
TEST(FileReader, ADeviceHasNoLengthAndIsReadAtOffsets) {
  FileReader device("/dev/zero");
  EXPECT_EQ(device.fileSize(), -1);
  Bytes dest(4, 0xEE);
  EXPECT_EQ(device.read(100, dest.data(), 4), 4);
  EXPECT_EQ(device.read(0, dest.data(), 4), 4);
  EXPECT_EQ(dest, (Bytes{0, 0, 0, 0}));
  EXPECT_FALSE(device.truncated());

  // Nor has a file that states 0 bytes (one of /proc may hold more); an
  // empty one, read to its end, gives nothing.
  const test::TempDir dir;
  test::writeFile(dir.file("empty"), {});
  FileReader empty(dir.file("empty"));
  EXPECT_EQ(empty.fileSize(), -1);
  EXPECT_EQ(empty.read(0, dest.data(), 4), 0);
  EXPECT_TRUE(empty.truncated());
}

TEST(InputFile, OpenAndReadFailuresCarryTheNameAndTheReason) {
  const test::TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  const std::pair<std::string, int> cases[] = {
      {dir.file("missing"), ENOENT},
      {dir.file("folder"), EISDIR},
      {dir.file("missing/x"), ENOENT},
      {dir.file(std::string(300, 'n')), ENAMETOOLONG},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    try {
      InputFile file(name);
      ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::Open);
      EXPECT_EQ(error.name(), name);
      EXPECT_EQ(error.error(), reason) << error.reason();
    }
  }

  // Opens, but no byte at offset 0 can be read: an error, not the end.
  InputFile memory("/proc/self/mem");
  std::uint8_t byte = 0;
  try {
    memory.readAt(0, &byte, 1);
    ADD_FAILURE() << "read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::Read);
    EXPECT_EQ(error.name(), "/proc/self/mem");
    EXPECT_EQ(error.error(), EIO);
    EXPECT_EQ(error.reason(), "Input/output error");
  }
}

}  // namespace
}  // namespace spq
