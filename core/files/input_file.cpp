#include "files/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_error.h"
#include "files/standard_streams.h"

namespace spq {

namespace {

// What a pipe read from is grown to: /proc/sys/fs/pipe-max-size by default.
constexpr int kPipeBytes = 1 << 20;

// Opens name, or for "-" takes a descriptor of standard input's own; on
// failure returns -1 with the reason in error.
int openForReading(const std::string& name, int& error) {
  error = 0;
  if (name == kStandardInputArgument) {
    // A closed standard input is no empty file.
    if (standardStreamWasClosed(STDIN_FILENO)) {
      error = EBADF;
      return -1;
    }
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) error = errno;
    return fd;
  }
  int fd = -1;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
  } while (error == EINTR);
  return fd;
}

}  // namespace

InputFile::InputFile(const std::string& name) : name_(shownInputName(name)), fd_(-1) {
  int openError = 0;
  fd_ = openForReading(name, openError);
  if (fd_ < 0) throw FileError(FileError::Kind::Open, name_, openError);
  // A directory opens for reading without error; it is no more a readable
  // file than a missing one, and is refused as reading it would be.
  struct stat status {};
  const int error = ::fstat(fd_, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(fd_);
    throw FileError(FileError::Kind::Open, name_, error);
  }
  // Standard input redirected from a file may stand past its start (a
  // program before this one read part of it, as in "{ head -c 44 >hdr;
  // spqpack -c -; } <in.wav"): the file read is what follows, as cat and
  // gzip read it. A file opened by name stands at 0.
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  seekable_ = at >= 0;
  start_ = seekable_ ? static_cast<std::int64_t>(at) : 0;
  // The kernel's 64 KiB of a pipe hold less than a coded segment: a reader
  // that takes them while a busy machine has not yet let the writer run
  // again finds the pipe empty, and stops to pass on what it has, again and
  // again. Grown to the most an unprivileged process may ask for, the pipe
  // keeps a fast writer ahead; one that cannot grow stays as it is.
  if (S_ISFIFO(status.st_mode)) ::fcntl(fd_, F_SETPIPE_SZ, kPipeBytes);
}

InputFile::~InputFile() { ::close(fd_); }

std::int64_t InputFile::size() const {
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(status().st_size) - start_);
}

struct stat InputFile::status() const {
  struct stat found {};
  if (::fstat(fd_, &found) != 0) {
    const int error = errno;
    throw FileError(FileError::Kind::Read, name_, error);
  }
  return found;
}

std::size_t InputFile::readAt(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  std::size_t delivered = 0;
  while (delivered < count) {
    const std::size_t n = readSome(offset + static_cast<std::int64_t>(delivered), dest + delivered,
                                   count - delivered);
    if (n == 0) break;  // the end of the file
    delivered += n;
  }
  return delivered;
}

std::size_t InputFile::readSome(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  if (count == 0 || offset < 0 || (!seekable_ && offset != position_)) return 0;
  for (;;) {
    const ssize_t n = seekable_ ? ::pread(fd_, dest, count, static_cast<off_t>(start_ + offset))
                                : ::read(fd_, dest, count);
    if (n >= 0) {
      const auto delivered = static_cast<std::size_t>(n);
      position_ = offset + static_cast<std::int64_t>(delivered);
      knownReady_ -= std::min(knownReady_, delivered);
      return delivered;
    }
    if (const int error = errno; error == EAGAIN || error == EWOULDBLOCK) {
      // A stream left non-blocking by whoever shares it (the shell's
      // previous program, a parent process) has nothing yet: wait for it,
      // as a blocking read would.
      pollfd ready{fd_, POLLIN, 0};
      ::poll(&ready, 1, -1);
    } else if (error != EINTR) {
      throw FileError(FileError::Kind::Read, name_, error);
    }
  }
}

bool InputFile::wouldWait(std::size_t bytes) const noexcept {
  if (seekable_ || knownReady_ >= bytes) return false;
  pollfd ready{fd_, POLLIN, 0};
  if (::poll(&ready, 1, 0) == 0) return true;
  // Some bytes have come: a read waits for the rest of them unless the
  // stream has ended (no writer left), so only enough of them will do.
  if ((ready.revents & POLLHUP) != 0) return false;
  int held = 0;
  if (::ioctl(fd_, FIONREAD, &held) != 0) return false;
  knownReady_ = static_cast<std::size_t>(held);
  return knownReady_ < bytes;
}

}  // namespace spq
