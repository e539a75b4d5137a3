// A file opened by name for reading only, read at absolute positions through
// its POSIX descriptor, so that the end of the file and a failing read are
// told apart.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace spq {

class InputFile {
 public:
  // Opens name for reading, never creating it; "-" stands for standard input
  // (a descriptor of its own, so standard input itself stays open), shown in
  // messages as "standard input". Throws FileError (Open) carrying name when
  // it cannot be opened or is a directory.
  explicit InputFile(const std::string& name);
  ~InputFile();

  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const noexcept { return name_; }

  // The file's size in bytes now; throws FileError (Read) when the system
  // cannot tell it.
  std::int64_t size() const;

  // What the system tells of the open file now (fstat(2)): its type,
  // permission bits, size and times. Throws FileError (Read) when it cannot.
  struct stat status() const;

  // False for a pipe, FIFO or terminal, which can only be read in sequence.
  bool seekable() const noexcept { return seekable_; }

  // True when a read of bytes would wait for some not yet there: a stream
  // that holds fewer for now and has not ended.
  bool wouldWait(std::size_t bytes) const noexcept;

  // Reads up to count bytes at the absolute byte offset into dest and returns
  // how many were delivered: fewer than count only when the file ends first
  // (none for a negative offset, and none from a file that is not seekable
  // unless offset is where the previous read ended, since such a file cannot
  // go back or skip). Interrupted and partial reads are resumed. Throws
  // FileError (Read) carrying name() when a read fails for any other reason
  // (an I/O error, say).
  std::size_t readAt(std::int64_t offset, std::uint8_t* dest, std::size_t count);

  // As readAt, but returns once some bytes are there: a stream delivers
  // what it holds for now (at least one byte, waiting for it when it holds
  // none), so that bytes are handed on as they arrive; 0 only at the end of
  // the file (or for an offset readAt would refuse).
  std::size_t readSome(std::int64_t offset, std::uint8_t* dest, std::size_t count);

 private:
  std::string name_;
  int fd_;
  bool seekable_ = true;
  std::int64_t position_ = 0;  // where the next read of a file that is not seekable begins
  // Bytes a stream was last found to hold and that have not been read since:
  // they stay there for this reader, so no call needs to ask again.
  mutable std::size_t knownReady_ = 0;
};

}  // namespace spq
