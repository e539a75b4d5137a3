// A fault-injection library for the end-to-end tests, loaded into a built
// program with LD_PRELOAD. It wraps a few C library functions and makes them
// fail, or stops the program, where the environment says; without any of
// these variables it changes nothing. Only the tests set them.
//
//   SPQ_FAULT_MALLOC_FAIL=k      the k-th call of malloc counted from the
//                                start of main returns NULL (ENOMEM)
//   SPQ_FAULT_READ_FILE=name     reads (read, pread, pread64) of a
//   SPQ_FAULT_READ_FAIL_AT=n     descriptor opened on exactly this name fail
//                                with EIO from file offset n on; a read across
//                                n delivers the bytes before it
//   SPQ_FAULT_TRUNCATE_AT_READ=k before the k-th read of that descriptor,
//   SPQ_FAULT_TRUNCATE_TO=n      the file is cut to n bytes (as another
//                                process would cut it while it is read)
//   SPQ_FAULT_WRITE_FAIL=k       the k-th write to a file opened for writing
//                                fails with ENOSPC
//   SPQ_FAULT_THREAD_FAIL=k      the k-th call of pthread_create and every
//                                later one fail with EAGAIN (a limit of
//                                threads reached)
//   SPQ_FAULT_RENAME_FAIL=1      rename, renameat and renameat2 fail with EIO
//   SPQ_FAULT_CLOSE_FAIL=1       closing a file opened for writing closes it
//                                and reports EIO
//   SPQ_FAULT_TIMES_FAIL=1       futimens fails with EPERM and sets nothing
//   SPQ_FAULT_STOP=open          the program stops itself (a byte to
//   SPQ_FAULT_STOP=write:k       descriptor 3, then SIGSTOP) once it has
//   SPQ_FAULT_STOP=close         opened a file for writing, before its k-th
//   SPQ_FAULT_STOP=rename        write to such a file, before closing such a
//                                file, or before a rename
//   SPQ_FAULT_STOP=unlink        the program stops itself before unlink(2)
//                                (spqz removing its input once its output
//                                is saved)
//   SPQ_FAULT_STOP=reopen        the program stops itself before it opens
//                                the file named SPQ_FAULT_READ_FILE a second
//                                time (so that a test can put another file
//                                in its place)
//   SPQ_FAULT_REPORT=path        when main returns, path receives the counts
//                                "mallocs N" and "writes N", one a line
//
// Everything the wrappers use is resolved before main starts, so that no
// lookup allocates while mallocs are counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

using MainFunction = int (*)(int, char**, char**);
using StartMain = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);
using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using ReadFunction = ssize_t (*)(int, void*, std::size_t);
using PreadFunction = ssize_t (*)(int, void*, std::size_t, off_t);
using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
using CloseFunction = int (*)(int);
using RenameFunction = int (*)(const char*, const char*);
using UnlinkFunction = int (*)(const char*);
using RenameAtFunction = int (*)(int, const char*, int, const char*);
using SetTimesFunction = int (*)(int, const struct timespec*);
using RenameAt2Function = int (*)(int, const char*, int, const char*, unsigned);
using ThreadStart = void* (*)(void*);
using CreateThreadFunction = int (*)(pthread_t*, const pthread_attr_t*, ThreadStart, void*);

constexpr int kStopNoticeFd = 3;
constexpr int kTrackedDescriptors = 1024;

enum class Stop { None, Open, Write, Close, Rename, Unlink, Reopen };
enum Tracked : unsigned char { kUntracked = 0, kFaultyRead = 1, kWritten = 2 };

struct Config {
  long mallocFail = 0;
  const char* readFile = nullptr;
  long long readFailAt = -1;
  long truncateAtRead = 0;
  long long truncateTo = 0;
  long writeFail = 0;
  long threadFail = 0;
  bool renameFail = false;
  bool closeFail = false;
  bool timesFail = false;
  Stop stop = Stop::None;
  long stopAtWrite = 0;
  const char* report = nullptr;
};

Config config;
bool counting = false;
long mallocs = 0;
long faultyReads = 0;
long writes = 0;
long threadsCreated = 0;
long readFileOpens = 0;  // opens of the file named SPQ_FAULT_READ_FILE
Tracked tracked[kTrackedDescriptors];

MainFunction realMain = nullptr;
OpenFunction realOpen = nullptr;
OpenFunction realOpen64 = nullptr;
OpenAtFunction realOpenAt = nullptr;
OpenAtFunction realOpenAt64 = nullptr;
ReadFunction realRead = nullptr;
PreadFunction realPread = nullptr;
PreadFunction realPread64 = nullptr;
WriteFunction realWrite = nullptr;
CloseFunction realClose = nullptr;
RenameFunction realRename = nullptr;
UnlinkFunction realUnlink = nullptr;
RenameAtFunction realRenameAt = nullptr;
SetTimesFunction realFutimens = nullptr;
RenameAt2Function realRenameAt2 = nullptr;
CreateThreadFunction realCreateThread = nullptr;

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long numberFrom(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

void readConfig() {
  config.mallocFail = numberFrom("SPQ_FAULT_MALLOC_FAIL");
  config.readFile = std::getenv("SPQ_FAULT_READ_FILE");
  if (const char* at = std::getenv("SPQ_FAULT_READ_FAIL_AT")) config.readFailAt = std::atoll(at);
  config.truncateAtRead = numberFrom("SPQ_FAULT_TRUNCATE_AT_READ");
  if (const char* to = std::getenv("SPQ_FAULT_TRUNCATE_TO")) config.truncateTo = std::atoll(to);
  config.writeFail = numberFrom("SPQ_FAULT_WRITE_FAIL");
  config.threadFail = numberFrom("SPQ_FAULT_THREAD_FAIL");
  config.renameFail = numberFrom("SPQ_FAULT_RENAME_FAIL") != 0;
  config.closeFail = numberFrom("SPQ_FAULT_CLOSE_FAIL") != 0;
  config.timesFail = numberFrom("SPQ_FAULT_TIMES_FAIL") != 0;
  if (const char* stop = std::getenv("SPQ_FAULT_STOP")) {
    if (std::strncmp(stop, "write:", 6) == 0) {
      config.stop = Stop::Write;
      config.stopAtWrite = std::strtol(stop + 6, nullptr, 10);
    } else if (std::strcmp(stop, "open") == 0) {
      config.stop = Stop::Open;
    } else if (std::strcmp(stop, "close") == 0) {
      config.stop = Stop::Close;
    } else if (std::strcmp(stop, "rename") == 0) {
      config.stop = Stop::Rename;
    } else if (std::strcmp(stop, "unlink") == 0) {
      config.stop = Stop::Unlink;
    } else if (std::strcmp(stop, "reopen") == 0) {
      config.stop = Stop::Reopen;
    }
  }
  config.report = std::getenv("SPQ_FAULT_REPORT");
}

void resolve() {
  realOpen = next<OpenFunction>("open");
  realOpen64 = next<OpenFunction>("open64");
  realOpenAt = next<OpenAtFunction>("openat");
  realOpenAt64 = next<OpenAtFunction>("openat64");
  realRead = next<ReadFunction>("read");
  realPread = next<PreadFunction>("pread");
  realPread64 = next<PreadFunction>("pread64");
  realWrite = next<WriteFunction>("write");
  realClose = next<CloseFunction>("close");
  realRename = next<RenameFunction>("rename");
  realUnlink = next<UnlinkFunction>("unlink");
  realRenameAt = next<RenameAtFunction>("renameat");
  realFutimens = next<SetTimesFunction>("futimens");
  realRenameAt2 = next<RenameAt2Function>("renameat2");
  realCreateThread = next<CreateThreadFunction>("pthread_create");
}

void stopHere() {
  const char notice = 's';
  realWrite(kStopNoticeFd, &notice, 1);
  raise(SIGSTOP);
}

void report() {
  if (config.report == nullptr) return;
  char text[64];
  const int length = std::snprintf(text, sizeof text, "mallocs %ld\nwrites %ld\n", mallocs, writes);
  const int fd = realOpen(config.report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  realWrite(fd, text, static_cast<std::size_t>(length));
  realClose(fd);
}

int countingMain(int argc, char** argv, char** envp) {
  counting = true;
  const int status = realMain(argc, argv, envp);
  counting = false;
  report();
  return status;
}

int noteOpened(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= kTrackedDescriptors) return fd;
  if (config.readFile != nullptr && std::strcmp(path, config.readFile) == 0) {
    tracked[fd] = kFaultyRead;
  } else if ((flags & O_ACCMODE) != O_RDONLY) {
    tracked[fd] = kWritten;
    if (config.stop == Stop::Open) stopHere();
  } else {
    tracked[fd] = kUntracked;
  }
  return fd;
}

// Before each open: stops at the second one of the file read with faults.
void beforeOpening(const char* path) {
  if (config.stop != Stop::Reopen || config.readFile == nullptr ||
      std::strcmp(path, config.readFile) != 0) {
    return;
  }
  if (++readFileOpens == 2) stopHere();
}

mode_t modeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

bool isFaultyRead(int fd) {
  return fd >= 0 && fd < kTrackedDescriptors && tracked[fd] == kFaultyRead;
}
bool isWritten(int fd) { return fd >= 0 && fd < kTrackedDescriptors && tracked[fd] == kWritten; }

// Counts a read of the faulty file and cuts the file short at the one asked for.
void noteFaultyRead() {
  if (++faultyReads == config.truncateAtRead && config.readFile != nullptr) {
    if (truncate(config.readFile, static_cast<off_t>(config.truncateTo)) != 0) std::abort();
  }
}

// How many of count bytes at offset a faulty file may deliver; -1: none, EIO.
long long allowedRead(long long offset, std::size_t count) {
  if (config.readFailAt < 0) return static_cast<long long>(count);
  if (offset >= config.readFailAt) return -1;
  const long long left = config.readFailAt - offset;
  return left < static_cast<long long>(count) ? left : static_cast<long long>(count);
}

ssize_t faultyPread(PreadFunction real, int fd, void* buffer, std::size_t count, off_t offset) {
  if (!isFaultyRead(fd)) return real(fd, buffer, count, offset);
  noteFaultyRead();
  const long long allowed = allowedRead(offset, count);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, static_cast<std::size_t>(allowed), offset);
}

}  // namespace

extern "C" {

int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  readConfig();
  resolve();
  const auto realStart = next<StartMain>("__libc_start_main");
  realMain = main;
  return realStart(countingMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* malloc(std::size_t size) {
  if (counting && ++mallocs == config.mallocFail) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  beforeOpening(path);
  return noteOpened(realOpen(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  beforeOpening(path);
  return noteOpened(realOpen64(path, flags, mode), path, flags);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  beforeOpening(path);
  return noteOpened(realOpenAt(directory, path, flags, mode), path, flags);
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return noteOpened(realOpenAt64(directory, path, flags, mode), path, flags);
}

int __open_2(const char* path, int flags) { return noteOpened(realOpen(path, flags), path, flags); }

int __open64_2(const char* path, int flags) {
  return noteOpened(realOpen64(path, flags), path, flags);
}

ssize_t read(int fd, void* buffer, std::size_t count) {
  if (!isFaultyRead(fd)) return realRead(fd, buffer, count);
  noteFaultyRead();
  const long long allowed = allowedRead(lseek(fd, 0, SEEK_CUR), count);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return realRead(fd, buffer, static_cast<std::size_t>(allowed));
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return faultyPread(realPread, fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) {
  return faultyPread(realPread64, fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, std::size_t count) {
  if (isWritten(fd)) {
    ++writes;
    if (config.stop == Stop::Write && writes == config.stopAtWrite) stopHere();
    if (writes == config.writeFail) {
      errno = ENOSPC;
      return -1;
    }
  }
  return realWrite(fd, buffer, count);
}

int close(int fd) {
  const bool written = isWritten(fd);
  if (written && config.stop == Stop::Close) stopHere();
  if (fd >= 0 && fd < kTrackedDescriptors) tracked[fd] = kUntracked;
  const int result = realClose(fd);
  if (written && config.closeFail) {
    errno = EIO;
    return -1;
  }
  return result;
}

int rename(const char* from, const char* to) {
  if (config.stop == Stop::Rename) stopHere();
  if (config.renameFail) {
    errno = EIO;
    return -1;
  }
  return realRename(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  if (config.stop == Stop::Rename) stopHere();
  if (config.renameFail) {
    errno = EIO;
    return -1;
  }
  return realRenameAt(fromDirectory, from, toDirectory, to);
}

int unlink(const char* path) {
  if (config.stop == Stop::Unlink) stopHere();
  return realUnlink(path);
}

int futimens(int fd, const struct timespec times[2]) {
  if (config.timesFail) {
    errno = EPERM;
    return -1;
  }
  return realFutimens(fd, times);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned flags) {
  if (config.stop == Stop::Rename) stopHere();
  if (config.renameFail) {
    errno = EIO;
    return -1;
  }
  return realRenameAt2(fromDirectory, from, toDirectory, to, flags);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, ThreadStart start,
                   void* argument) {
  if (config.threadFail > 0 && ++threadsCreated >= config.threadFail) return EAGAIN;
  return realCreateThread(thread, attributes, start, argument);
}

}  // extern "C"
