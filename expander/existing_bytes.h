// What an existing file at the restored file's name holds, compared with
// the bytes restored as they are written, so that a file that already holds
// them is kept as it is instead of being asked about or replaced.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "files/saved_name.h"

namespace spq {

class ExistingBytes {
 public:
  // Looks at name, never following a link: when a regular file is there,
  // opens it for reading. Anything else (a link, a FIFO) matches no bytes.
  explicit ExistingBytes(const std::string& name);
  ~ExistingBytes();

  ExistingBytes(const ExistingBytes&) = delete;
  ExistingBytes& operator=(const ExistingBytes&) = delete;

  // Whether anything was at the name when it was looked at.
  bool found() const noexcept { return entry_.has_value(); }

  // Whether name still holds the entry looked at, not one that another run
  // has put there since.
  bool stillAt(const std::string& name) const { return entryIdentity(name) == entry_; }

  // Compares bytes with those the file holds from offset on.
  void compare(std::int64_t offset, std::span<const std::uint8_t> bytes);

  // True when every byte compared below size matched and the file holds
  // size bytes: bytes compared beyond a length known only at the end (the
  // output cut to it) do not count.
  bool holdsExactly(std::int64_t size) const;

 private:
  std::optional<EntryIdentity> entry_;
  int fd_ = -1;
  // Where the first byte compared that the file does not hold, or holds
  // otherwise, lies: none before it; -1 when no file was opened to compare.
  std::int64_t firstDifference_ = -1;
  static constexpr std::int64_t kNoDifference = std::numeric_limits<std::int64_t>::max();
};

}  // namespace spq
