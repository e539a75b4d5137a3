#include "files/output_file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/file_error.h"
#include "files/file_messages.h"
#include "files/printable_name.h"
#include "files/standard_streams.h"

namespace spq {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 0777;

// Whether this process may replace entries of a sticky folder that are
// not its own (CAP_FOWNER, which root holds).
bool mayReplaceOthersEntries() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// The folder that holds the entry name, as a name to look up.
std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : name.substr(0, slash + 1);
}

// True when the rename may not replace existing, the entry at name: in a
// folder with the sticky bit (/tmp) only the entry's owner, the folder's
// owner or a process with CAP_FOWNER may.
bool stickyFolderForbids(const std::string& name, const struct stat& existing) {
  const std::string folder = folderOf(name);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_ISVTX) == 0) return false;
  const uid_t user = ::geteuid();
  return existing.st_uid != user && status.st_uid != user && !mayReplaceOthersEntries();
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when found is the file that the standard stream fd is on.
bool isStandardStreamFile(int fd, const struct stat& found) {
  struct stat stream {};
  return ::fstat(fd, &stream) == 0 && sameFile(stream, found);
}

// Refuses, before anything is created, the names that creating the file
// under would have refused: a directory or a device (or a link to one), a
// file the user may not write or (in a sticky folder) not replace, or in a
// folder the user may not write, a name the system cannot look up (too
// long, a file where a folder should be, ...). Returns the
// permission bits of a regular file of that name, else -1. A symbolic link
// (to anything but a directory or a device) or FIFO is neither followed nor
// opened, only replaced.
int checkOutputName(const std::string& name) {
  // The empty name names nothing (lstat finds nothing to look up either, and
  // the work would be done only for the rename to fail).
  if (name.empty()) throw FileError(FileError::Kind::Open, name, ENOENT);
  struct stat existing {};
  if (::lstat(name.c_str(), &existing) != 0) {
    // A name not there yet is made by the rename; what else keeps it from
    // being looked up would make the rename fail after all the work.
    const int error = errno;
    if (error != ENOENT) throw FileError(FileError::Kind::Open, name, error);
    return -1;
  }
  if (S_ISDIR(existing.st_mode)) throw FileError(FileError::Kind::Open, name, EISDIR);
  // A link to a folder or a device stands for it, as it does wherever a
  // file is written (a shell's >, cp): the rename would put a file in its
  // place (for root, in place of /dev/stderr, which leads to a terminal).
  if (struct stat target{}; S_ISLNK(existing.st_mode) && ::stat(name.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) throw FileError(FileError::Kind::Open, name, EISDIR);
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode)) {
      throw FileError(FileError::Kind::Open, name, EPERM);
    }
    // A link to the file of standard input or error (/dev/stdin and
    // /dev/stderr, when they lead to a file): for root, the rename would
    // put a file in place of /dev/stderr itself. (One to standard output is
    // written to as standard output: linksToStandardOutput.)
    if (isStandardStreamFile(STDIN_FILENO, target) || isStandardStreamFile(STDERR_FILENO, target)) {
      throw FileError(FileError::Kind::Open, name, EPERM);
    }
  }
  // The rename would put a file in place of a device (/dev/null, say, for a
  // user allowed to write /dev); the device is left as it is.
  if (S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode)) {
    throw FileError(FileError::Kind::Open, name, EPERM);
  }
  // Another user's file in /tmp, say: the rename would fail after the work.
  if (stickyFolderForbids(name, existing)) throw FileError(FileError::Kind::Open, name, EPERM);
  // Neither can the temporary beside it be made in a folder the user may not
  // write (or one on a read-only file system), however writable the file
  // itself is.
  if (::access(folderOf(name).c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    throw FileError(FileError::Kind::Open, name, error);
  }
  if (S_ISLNK(existing.st_mode)) return -1;
  if (::access(name.c_str(), W_OK) != 0) {
    const int error = errno;
    throw FileError(FileError::Kind::Open, name, error);
  }
  return S_ISREG(existing.st_mode) ? static_cast<int>(existing.st_mode & kPermissionBits) : -1;
}

// The exact permission bits the new file is to take once created: those
// given, else those of a regular file the name holds now (-1 for none), after
// checkOutputName has checked the name either way.
int modeToKeep(const std::string& name, std::optional<mode_t> permissions) {
  const int existing = checkOutputName(name);
  return permissions ? static_cast<int>(*permissions) : existing;
}

// A descriptor of its own on standard output, so that closing it leaves
// standard output open.
int standardOutputDescriptor() {
  // Closed at the start, it is held on /dev/null, where the output would
  // vanish without a word.
  if (standardStreamWasClosed(STDOUT_FILENO)) {
    throw FileError(FileError::Kind::Open, std::string(kStandardOutputName), EBADF);
  }
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw FileError(FileError::Kind::Open, std::string(kStandardOutputName), errno);
  return fd;
}

// What the system tells of the file that input reads: the named file
// (symbolic links followed), or for "-" the file behind standard input.
bool inputStatus(const std::string& input, struct stat& found) {
  return (input == kStandardInputArgument ? ::fstat(STDIN_FILENO, &found)
                                          : ::stat(input.c_str(), &found)) == 0;
}

}  // namespace

OutputFile::OutputFile(const std::string& name) : OutputFile(name, std::nullopt) {}

OutputFile::OutputFile(const std::string& name, mode_t permissions)
    : OutputFile(name, std::optional<mode_t>(permissions & kPermissionBits)) {}

// With the bits given, the new file is created with no more than them, so it
// is never open to more users than they allow, not even for a moment.
OutputFile::OutputFile(const std::string& name, std::optional<mode_t> permissions)
    : name_(name),
      temporary_(std::in_place, name_, permissions.value_or(kNewFileMode),
                 modeToKeep(name_, permissions)),
      writer_(temporary_->takeDescriptor(), kBufferSize) {}

OutputFile::OutputFile(StandardOutput)
    : name_(kStandardOutputName), writer_(standardOutputDescriptor(), kBufferSize) {}

// What is still collected is dropped with the writer, not written to a file
// about to go.
OutputFile::~OutputFile() = default;

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  writer_.write(bytes);
  check();
}

std::span<std::uint8_t> OutputFile::room() {
  const std::span<std::uint8_t> room = writer_.room();
  check();
  return room;
}

void OutputFile::passOnToReader() {
  if (temporary_) return;
  writer_.flush();
  check();
}

void OutputFile::check() const {
  if (writer_.failed()) throw FileError(FileError::Kind::Write, name_, writer_.error());
}

void OutputFile::overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  writer_.writeAt(offset, bytes);
  check();
}

void OutputFile::cut(std::int64_t size) {
  writer_.truncate(size);
  check();
}

void OutputFile::takeOwnerOf(const struct stat& source) {
  if (!temporary_) return;
  // A user who may not give the file away (anyone but root) may still give
  // it a group of their own.
  if (::fchown(writer_.fd(), source.st_uid, source.st_gid) == 0 ||
      ::fchown(writer_.fd(), static_cast<uid_t>(-1), source.st_gid) == 0) {
    return;
  }
  // The file's group is the user's own, whose members source may not let
  // in: they and everyone else get only what both group and others had.
  struct stat now {};
  if (::fstat(writer_.fd(), &now) != 0) {
    writer_.fail(errno);
  } else {
    const mode_t bits = now.st_mode & kPermissionBits;
    const mode_t shared = (bits >> 3) & bits & S_IRWXO;
    if (::fchmod(writer_.fd(), (bits & S_IRWXU) | (shared << 3) | shared) != 0) {
      writer_.fail(errno);
    }
  }
  check();
}

int OutputFile::takeTimesOf(const struct stat& source) {
  if (!temporary_) return 0;
  writer_.flush();
  check();
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  return ::futimens(writer_.fd(), times) == 0 ? 0 : errno;
}

void OutputFile::commit() { save(true); }

bool OutputFile::commitUnlessTaken() { return save(false); }

bool OutputFile::save(bool replacing) {
  writer_.flush();
  check();
  if (!temporary_) {
    committed_ = true;
    return true;
  }
  // On disk before it takes the name, so that even a crash of the system
  // leaves the old file or the whole new one. A file system that cannot sync
  // (EINVAL) has nothing more to write.
  if (::fsync(writer_.fd()) != 0) {
    if (const int error = errno; error != EINVAL) writer_.fail(error);
  }
  check();
  writer_.close();
  check();
  // A signal from the rename on ends the program all the same, but says
  // first that the output has taken its name.
  temporary_->announceOnceRenamed(printableName(name_) +
                                  std::string(messages::kSavedBeforeInterruption) + "\n");
  const int error = replacing ? temporary_->renameToFinalName() : temporary_->renameToFreeName();
  if (error == EEXIST && !replacing) return false;
  if (error != 0) throw FileError(FileError::Kind::Write, name_, error);
  committed_ = true;
  return true;
}

void checkSavable(const std::string& name) { checkOutputName(name); }

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

bool isInputFile(const std::string& input, const std::string& output) {
  struct stat read {};
  struct stat written {};
  return inputStatus(input, read) && ::stat(output.c_str(), &written) == 0 &&
         sameFile(read, written);
}

bool linksToStandardOutput(const std::string& name) {
  struct stat link {};
  struct stat target {};
  struct stat output {};
  return ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
         ::stat(name.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         sameFile(target, output);
}

bool namesStandardOutput(const std::string& name) {
  return name == "-" || linksToStandardOutput(name);
}

bool isStandardOutput(const std::string& name) {
  struct stat output {};
  struct stat file {};
  return ::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) &&
         inputStatus(name, file) && sameFile(output, file);
}

}  // namespace spq
