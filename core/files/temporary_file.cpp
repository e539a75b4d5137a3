#include "files/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/descriptor_write.h"
#include "files/file_error.h"
#include "files/terminating_signals.h"

namespace spq {
namespace {

constexpr int kSuffixLength = 10;
constexpr int kAttempts = 100;
// Keeps the temporary's last component within NAME_MAX.
constexpr std::size_t kMaxBaseLength = 200;

// The file that the signal handler removes, its name in its folder:
// prepared before the file is created, set and cleared only while the
// signals are blocked, so the handler reads it whole. The handler may use
// nothing else.
char pendingName[NAME_MAX + 1];
int pendingFolder = -1;
volatile sig_atomic_t pendingArmed = 0;
static_assert(1 + kMaxBaseLength + 1 + kSuffixLength < sizeof pendingName);

// The line that the handler writes once the file has taken its final name,
// set and armed as the file above. Room for any path shown with escapes.
char savedNotice[4 * PATH_MAX + 64];
std::size_t savedNoticeLength = 0;
volatile sig_atomic_t savedArmed = 0;

extern "C" void removePendingAndReraise(int signal) {
  if (pendingArmed) {
    ::unlinkat(pendingFolder, pendingName, 0);
  } else if (savedArmed) {
    // Ended by a signal, a program is taken to have left the old file; this
    // one has saved the new one already.
    writeWhole(STDERR_FILENO, savedNotice, savedNoticeLength);
  }
  // Back to the default action, and the signal raised again: it stays
  // blocked while this handler runs and ends the program once it returns.
  // The action is reset here, not on entry (SA_RESETHAND): with the default
  // action already in place, a second signal arriving before this handler
  // runs would end the program at once and leave the file behind.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
}

// Blocks the terminating signals for its lifetime. errno is left as it was,
// so a failure's reason survives the signals' return.
class SignalsBlocked {
 public:
  SignalsBlocked() noexcept {
    const sigset_t set = terminatingSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
  }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Random letters and digits; getrandom(2) when it answers, the clock and
// the process otherwise (the exclusive creation, not the suffix, is what
// keeps another file from being taken).
std::string randomSuffix(unsigned attempt) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint8_t bytes[kSuffixLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    std::uint64_t state = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u +
                          static_cast<std::uint64_t>(std::time(nullptr)) + attempt;
    for (auto& byte : bytes) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<std::uint8_t>(state >> 56);
    }
  }
  std::string suffix(kSuffixLength, 'x');
  for (int i = 0; i < kSuffixLength; ++i) suffix[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
  return suffix;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& finalName, mode_t mode, int keepMode)
    : finalName_(finalName) {
  const std::size_t slash = finalName_.rfind('/');
  const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string directory = finalName_.substr(0, baseStart);
  finalBase_ = finalName_.substr(baseStart);
  const std::string base = finalName_.substr(baseStart, kMaxBaseLength);

  // The folder is looked up once: the temporary is created, renamed and
  // removed in it even when its name comes to lead elsewhere during the run
  // (the folder moved, or replaced by another or by a link), so that the
  // temporary is never left behind, and the name taken is the one beside it.
  folder_ = ::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) throw FileError(FileError::Kind::Open, finalName_, errno);
  installHandlers();
  // The reason when no temporary can be made: the last attempt's.
  int error = 0;
  try {
    for (unsigned attempt = 0; attempt < kAttempts && !present_; ++attempt) {
      // Both names are made before the file, so that nothing after its
      // creation can fail.
      std::string candidate = "." + base + "." + randomSuffix(attempt);
      std::string path = directory + candidate;
      const SignalsBlocked blocked;
      const int fd = ::openat(folder_, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0) {
        error = errno;
        if (error == EEXIST || error == EINTR) continue;
        break;
      }
      std::memcpy(pendingName, candidate.c_str(), candidate.size() + 1);
      pendingFolder = folder_;
      pendingArmed = 1;
      // An earlier output's notice: this one is not saved yet.
      savedArmed = 0;
      savedNoticeLength = 0;
      name_ = std::move(path);
      base_ = std::move(candidate);
      fd_ = fd;
      present_ = true;
    }
  } catch (...) {
    // Out of memory before any file was created.
    restoreHandlers();
    ::close(folder_);
    throw;
  }
  if (present_ && keepMode >= 0 && ::fchmod(fd_, static_cast<mode_t>(keepMode)) != 0) {
    error = errno;
    remove();
  }
  if (!present_) {
    restoreHandlers();
    ::close(folder_);
    throw FileError(FileError::Kind::Open, finalName_, error);
  }
}

TemporaryFile::~TemporaryFile() {
  remove();
  if (!announced_) restoreHandlers();
  ::close(folder_);
}

int TemporaryFile::takeDescriptor() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int TemporaryFile::renameToFinalName() noexcept {
  const SignalsBlocked blocked;
  if (!present_) return ENOENT;
  if (::renameat(folder_, base_.c_str(), folder_, finalBase_.c_str()) != 0) return errno;
  noteRenamed();
  return 0;
}

void TemporaryFile::announceOnceRenamed(std::string_view notice) noexcept {
  const SignalsBlocked blocked;
  savedNoticeLength = std::min(notice.size(), sizeof savedNotice);
  std::memcpy(savedNotice, notice.data(), savedNoticeLength);
  if (savedNoticeLength < notice.size()) savedNotice[savedNoticeLength - 1] = '\n';
}

void TemporaryFile::noteRenamed() noexcept {
  present_ = false;
  pendingArmed = 0;
  savedArmed = savedNoticeLength > 0 ? 1 : 0;
  // The handlers outlive this object to write the notice; the next
  // temporary file finds them in place and uses them as they are.
  announced_ = savedArmed != 0;
}

int TemporaryFile::renameToFreeName() noexcept {
  const SignalsBlocked blocked;
  if (!present_) return ENOENT;
  if (::renameat2(folder_, base_.c_str(), folder_, finalBase_.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) return error;
    struct stat existing {};
    if (::fstatat(folder_, finalBase_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (::renameat(folder_, base_.c_str(), folder_, finalBase_.c_str()) != 0) return errno;
  }
  noteRenamed();
  return 0;
}

void TemporaryFile::remove() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!present_) return;
  const SignalsBlocked blocked;
  ::unlinkat(folder_, base_.c_str(), 0);
  present_ = false;
  pendingArmed = 0;
}

void TemporaryFile::installHandlers() {
  const sigset_t signals = terminatingSignals();
  struct sigaction action {};
  action.sa_handler = removePendingAndReraise;
  // While one of them is handled the others wait, so that none ends the
  // program between the removal and the end.
  action.sa_mask = signals;
  action.sa_flags = 0;
  sigemptyset(&installed_);
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&signals, s) != 1) continue;
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored, and one that a host of the code already handles (a
    // fuzzer's SIGALRM for its time limit) stays its host's: only a signal
    // that would end the program is taken over.
    if (sigaction(s, nullptr, &previous_[s]) != 0 || previous_[s].sa_handler != SIG_DFL ||
        (previous_[s].sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    if (sigaction(s, &action, nullptr) == 0) sigaddset(&installed_, s);
  }
}

void TemporaryFile::restoreHandlers() noexcept {
  const SignalsBlocked blocked;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&installed_, s) == 1) sigaction(s, &previous_[s], nullptr);
  }
  sigemptyset(&installed_);
}

}  // namespace spq
