// Reads of one input file at absolute positions, as both file readers
// (WAVFile, PackedFile) make them: reads in sequence are served from a
// read-ahead window (a stream, which cannot seek, is read straight, the
// bytes up to a later position read and dropped), whatever a read does not
// deliver because the file ends reads as zero bytes, and once a read has
// come up short every later read delivers zeros (truncated() says so). A
// read that fails for any other reason throws FileError (Read) carrying the
// file's name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/input_file.h"

namespace spq {

class FileReader {
 public:
  // Allocates the read-ahead window, then opens name for reading (never
  // creating it). Throws FileError (Open) carrying name when the file cannot
  // be opened or is a directory; std::bad_alloc when the window cannot be
  // allocated.
  explicit FileReader(const std::string& name);

  // Reads count bytes at the absolute byte offset into dest, zero-filling
  // what is not delivered; returns the bytes delivered.
  std::int64_t read(std::int64_t offset, std::uint8_t* dest, std::int64_t count);

  // As read, but a stream hands on what it holds for now: at least one byte
  // (waiting for one when it holds none), fewer than count when fewer have
  // come, none only at its end; what it does not deliver is left as it was.
  // A file that can seek is read as by read.
  std::int64_t readSome(std::int64_t offset, std::uint8_t* dest, std::int64_t count);

  // Length of the file in bytes, as found when it was opened; -1 when it has
  // none (a pipe, a device) or states 0 bytes (an empty file, a file of /proc).
  std::int64_t fileSize() const noexcept { return fileSize_; }

  // True once any read has delivered fewer bytes than asked for.
  bool truncated() const noexcept { return truncated_; }

  // What the system tells of the open file now (InputFile::status).
  struct stat status() const {
    return file_.status();
  }

  // Forgets what earlier reads found (a read that came up short, the bytes
  // read ahead), so that a file read once more from its start is read as it
  // is now. Only for a file that can seek: a stream cannot go back.
  void readAgain() noexcept {
    truncated_ = false;
    readAheadLength_ = 0;
  }

  // True when a read of the next bytes would wait for a stream to deliver
  // more.
  bool wouldWait(std::size_t bytes) const noexcept { return !truncated_ && file_.wouldWait(bytes); }

 private:
  // Delivers count bytes at offset from the read-ahead window, filling it
  // from the file when it does not hold them; returns how many the file had.
  std::int64_t readAhead(std::int64_t offset, std::uint8_t* dest, std::int64_t count);
  // Reads a stream on to offset, dropping the bytes; false when it ends first.
  bool skipTo(std::int64_t offset);

  // Reads in sequence are served from one read of this many bytes, as a
  // stream buffer would, rather than one system call each.
  static constexpr std::int64_t kReadAheadSize = 64 * 1024;

  std::unique_ptr<std::uint8_t[]> readAhead_;  // bytes of the file from readAheadStart_
  InputFile file_;                             // opened after the window is allocated
  std::int64_t readAheadStart_ = 0;
  std::int64_t readAheadLength_ = 0;  // bytes of readAhead_ that hold file data
  std::int64_t fileSize_ = -1;
  std::int64_t streamPosition_ = 0;  // where a stream's next byte lies
  bool truncated_ = false;
};

}  // namespace spq
