#include "files/file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace spq {
namespace {

// The length that bounds reads of file: a regular file's size. A pipe or
// FIFO has none, nor has a device, whose size of 0 (/dev/zero, a disk) says
// nothing of what it delivers, nor a file that states 0 bytes: a file of the
// kernel's (/proc/self/status) holds more; read to its end, an empty file
// gives nothing all the same.
std::int64_t lengthOf(const InputFile& file) {
  if (!file.seekable()) return -1;
  const struct stat status = file.status();
  return S_ISREG(status.st_mode) && status.st_size > 0 ? static_cast<std::int64_t>(status.st_size)
                                                       : -1;
}

}  // namespace

FileReader::FileReader(const std::string& name)
    : readAhead_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadAheadSize)),
      file_(name),
      fileSize_(lengthOf(file_)) {}

std::int64_t FileReader::read(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  std::int64_t delivered = 0;
  if (truncated_ || count <= 0) {
    // Nothing more is read.
  } else if (!file_.seekable()) {
    // A position behind the stream's delivers nothing: it cannot go back.
    if (skipTo(offset)) {
      delivered =
          static_cast<std::int64_t>(file_.readAt(offset, dest, static_cast<std::size_t>(count)));
      if (offset == streamPosition_) streamPosition_ += delivered;
    }
  } else if (count >= kReadAheadSize) {
    delivered =
        static_cast<std::int64_t>(file_.readAt(offset, dest, static_cast<std::size_t>(count)));
  } else {
    delivered = readAhead(offset, dest, count);
  }
  if (delivered < count) truncated_ = true;
  std::fill(dest + delivered, dest + count, std::uint8_t{0});
  return delivered;
}

std::int64_t FileReader::readSome(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  if (file_.seekable() || truncated_ || count <= 0) return read(offset, dest, count);
  std::int64_t delivered = 0;
  if (skipTo(offset)) {
    delivered =
        static_cast<std::int64_t>(file_.readSome(offset, dest, static_cast<std::size_t>(count)));
    if (offset == streamPosition_) streamPosition_ += delivered;
  }
  if (delivered == 0) truncated_ = true;
  return delivered;
}

bool FileReader::skipTo(std::int64_t offset) {
  while (streamPosition_ < offset) {
    const std::int64_t piece = std::min(offset - streamPosition_, kReadAheadSize);
    const auto got = static_cast<std::int64_t>(
        file_.readAt(streamPosition_, readAhead_.get(), static_cast<std::size_t>(piece)));
    streamPosition_ += got;
    if (got < piece) return false;
  }
  return true;
}

std::int64_t FileReader::readAhead(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  const bool held =
      offset >= readAheadStart_ && offset + count <= readAheadStart_ + readAheadLength_;
  if (!held) {
    readAheadStart_ = offset;
    readAheadLength_ = 0;  // stays empty should the read throw
    readAheadLength_ = static_cast<std::int64_t>(
        file_.readAt(offset, readAhead_.get(), static_cast<std::size_t>(kReadAheadSize)));
  }
  const std::int64_t available =
      std::clamp<std::int64_t>(readAheadStart_ + readAheadLength_ - offset, 0, count);
  std::memcpy(dest, readAhead_.get() + (offset - readAheadStart_),
              static_cast<std::size_t>(available));
  return available;
}

}  // namespace spq
