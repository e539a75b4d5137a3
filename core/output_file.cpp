#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "file_error.h"

namespace spq {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 0777;

// Refuses, before anything is created, the names that creating the file
// under would have refused: a directory, or a file the user may not write.
// Returns the permission bits of a regular file of that name, else -1. A
// symbolic link or FIFO is neither followed nor opened, only replaced.
int checkOutputName(const std::string& name) {
  struct stat existing {};
  if (::lstat(name.c_str(), &existing) != 0) return -1;
  if (S_ISDIR(existing.st_mode)) throw FileError(FileError::Kind::Open, name);
  if (S_ISLNK(existing.st_mode)) return -1;
  if (::access(name.c_str(), W_OK) != 0) throw FileError(FileError::Kind::Open, name);
  return S_ISREG(existing.st_mode) ? static_cast<int>(existing.st_mode & kPermissionBits) : -1;
}

// A descriptor of its own on standard output, so that closing it leaves
// standard output open.
int standardOutputDescriptor() {
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw FileError(FileError::Kind::Open, std::string(kStandardOutputName));
  return fd;
}

}  // namespace

OutputFile::OutputFile(const std::string& name)
    : name_(name),
      temporary_(std::in_place, name_, kNewFileMode, checkOutputName(name_)),
      file_(temporary_->takeDescriptor()),
      buffer_(file_, kStreamBufferSize),
      stream_(&buffer_) {}

OutputFile::OutputFile(StandardOutput)
    : name_(kStandardOutputName),
      file_(standardOutputDescriptor()),
      buffer_(file_, kStreamBufferSize),
      stream_(&buffer_) {}

OutputFile::~OutputFile() {
  // What is still collected is dropped, not written to a file about to go.
  if (!committed_) file_.close();
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  stream_.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
  check();
}

void OutputFile::check() const {
  if (!stream_) throw FileError(FileError::Kind::Write, name_);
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
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      stream_.setstate(std::ios::badbit);
      break;
    }
  }
  check();
}

void OutputFile::commit() {
  stream_.flush();
  check();
  if (!temporary_) {
    committed_ = true;
    return;
  }
  // On disk before it takes the name, so that even a crash of the system
  // leaves the old file or the whole new one. A file system that cannot sync
  // (EINVAL) has nothing more to write.
  if (::fsync(file_.fd()) != 0 && errno != EINVAL) stream_.setstate(std::ios::badbit);
  check();
  if (!file_.close()) stream_.setstate(std::ios::badbit);
  check();
  if (!temporary_->renameToFinalName()) throw FileError(FileError::Kind::Write, name_);
  committed_ = true;
}

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

bool isStandardOutput(const std::string& name) {
  struct stat output {};
  struct stat file {};
  const int found =
      name == kStandardInputArgument ? ::fstat(STDIN_FILENO, &file) : ::stat(name.c_str(), &file);
  if (::fstat(STDOUT_FILENO, &output) != 0 || found != 0) return false;
  return output.st_dev == file.st_dev && output.st_ino == file.st_ino;
}

}  // namespace spq
