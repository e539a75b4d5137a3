// An output file that is created (or truncated) for binary writing and whose
// every write can be checked. Destroying it closes the file and keeps what
// was written, but only close() reports whether the last data reached it.
#pragma once

#include <array>
#include <fstream>
#include <ostream>
#include <string>

#include "write_buffer.h"

namespace spq {

class OutputFile {
 public:
  // Creates or truncates name. Throws FileOpenError carrying name when the
  // system refuses (a directory of that name, no permission, ...).
  explicit OutputFile(const std::string& name);

  const std::string& name() const noexcept { return name_; }
  std::ostream& stream() noexcept { return stream_; }

  // Throws FileWriteError carrying name() when any write so far has failed.
  void check() const;

  // Flushes and closes the file; throws FileWriteError when that fails.
  void close();

 private:
  static constexpr std::size_t kStreamBufferSize = 64 * 1024;

  std::string name_;
  // file_ gets no buffer of its own, since buffer_ hands it whole pieces;
  // given this one byte, it allocates none when it opens, so no allocation
  // can fail between the creation of the file and the first write.
  std::array<char, 1> fileByte_{};
  std::filebuf file_;
  WriteBuffer buffer_;   // destroyed before file_, passing on what it holds
  std::ostream stream_;  // writes into buffer_
};

// True when both names exist and are one and the same file (same device and
// inode), for example a name and a hard link to it.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace spq
