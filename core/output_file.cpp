#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "file_error.h"

namespace spq {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 0777;

// Refuses, before anything is created, the names that creating the file
// under would have refused: a directory, a file the user may not write, a
// name the system cannot look up (too long, a file where a folder should
// be, ...). Returns the permission bits of a regular file of that name,
// else -1. A symbolic link or FIFO is neither followed nor opened, only
// replaced.
int checkOutputName(const std::string& name) {
  struct stat existing {};
  if (::lstat(name.c_str(), &existing) != 0) {
    // A name not there yet is made by the rename; what else keeps it from
    // being looked up would make the rename fail after all the work.
    const int error = errno;
    if (error != ENOENT) throw FileError(FileError::Kind::Open, name, error);
    return -1;
  }
  if (S_ISDIR(existing.st_mode)) throw FileError(FileError::Kind::Open, name, EISDIR);
  if (S_ISLNK(existing.st_mode)) return -1;
  if (::access(name.c_str(), W_OK) != 0) {
    const int error = errno;
    throw FileError(FileError::Kind::Open, name, error);
  }
  return S_ISREG(existing.st_mode) ? static_cast<int>(existing.st_mode & kPermissionBits) : -1;
}

}  // namespace

OutputFile::OutputFile(const std::string& name)
    : name_(name),
      temporary_(name_, kNewFileMode, checkOutputName(name_)),
      file_(temporary_.takeDescriptor()),
      buffer_(file_, kStreamBufferSize),
      stream_(&buffer_) {}

OutputFile::~OutputFile() {
  // What is still collected is dropped, not written to a file about to go.
  if (!committed_) file_.close();
}

void OutputFile::check() const {
  if (stream_) return;
  // The first failure is the reason: a write the buffer passed on, else one
  // of this file's own calls.
  const int error = file_.error() != 0 ? file_.error() : error_;
  throw FileError(FileError::Kind::Write, name_, error);
}

void OutputFile::fail(int errorNumber) noexcept {
  if (error_ == 0) error_ = errorNumber;
  stream_.setstate(std::ios::badbit);
}

void OutputFile::overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  stream_.flush();
  check();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(file_.fd(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (const int error = n < 0 ? errno : EIO; error == EINTR) {
      continue;
    } else {
      fail(error);
      break;
    }
  }
  check();
}

void OutputFile::commit() {
  stream_.flush();
  check();
  // On disk before it takes the name, so that even a crash of the system
  // leaves the old file or the whole new one. A file system that cannot sync
  // (EINVAL) has nothing more to write.
  if (::fsync(file_.fd()) != 0) {
    if (const int error = errno; error != EINVAL) fail(error);
  }
  check();
  if (!file_.close()) stream_.setstate(std::ios::badbit);
  check();
  if (const int error = temporary_.renameToFinalName(); error != 0) {
    throw FileError(FileError::Kind::Write, name_, error);
  }
  committed_ = true;
}

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace spq
