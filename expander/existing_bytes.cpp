#include "existing_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace spq {

ExistingBytes::ExistingBytes(const std::string& name) {
  struct stat entry {};
  if (::lstat(name.c_str(), &entry) != 0) return;
  entry_ = EntryIdentity{entry.st_dev, entry.st_ino};
  if (!S_ISREG(entry.st_mode)) return;
  // O_NONBLOCK: a FIFO put there since the look is not waited on.
  fd_ = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {};
  // Only the file looked at, not one put there in between.
  if (fd_ >= 0 && ::fstat(fd_, &opened) == 0 && opened.st_dev == entry.st_dev &&
      opened.st_ino == entry.st_ino) {
    firstDifference_ = kNoDifference;
  }
}

ExistingBytes::~ExistingBytes() {
  if (fd_ >= 0) ::close(fd_);
}

void ExistingBytes::compare(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 4096> held{};
  // Bytes past a difference found already tell nothing more.
  while (offset < firstDifference_ && !bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), held.size());
    const ssize_t n = ::pread(fd_, held.data(), count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      firstDifference_ = std::min(firstDifference_, offset);
      break;
    }
    const auto read = static_cast<std::size_t>(n);
    const auto differs = std::mismatch(held.begin(), held.begin() + n, bytes.begin()).first;
    if (differs != held.begin() + n) {
      firstDifference_ = std::min(firstDifference_, offset + (differs - held.begin()));
      break;
    }
    bytes = bytes.subspan(read);
    offset += n;
  }
}

bool ExistingBytes::holdsExactly(std::int64_t size) const {
  struct stat now {};
  return firstDifference_ >= size && ::fstat(fd_, &now) == 0 && now.st_size == size;
}

}  // namespace spq
