#include "console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "messages.h"
#include "printable_name.h"

namespace spq::console {
namespace {

bool stdoutIsTerminal = false;

// Standard output's buffer. Left to itself, the C library allocates one at
// the first progress mark, and when that allocation fails it quietly writes
// unbuffered instead; with this one no allocation of a run goes unreported.
char stdoutBuffer[BUFSIZ];
bool stdoutBufferSet = false;

void ensureOpen(int fd) {
  if (fcntl(fd, F_GETFD) != -1) return;
  const int opened = open("/dev/null", O_RDWR);
  if (opened != -1 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

}  // namespace

void prepare() {
  for (int fd = 0; fd <= 2; ++fd) ensureOpen(fd);
  std::signal(SIGPIPE, SIG_IGN);
  // Beyond the file-size limit (ulimit -f) a write then fails with EFBIG and
  // is reported, instead of the signal ending the program silently.
  std::signal(SIGXFSZ, SIG_IGN);
  stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
  if (!stdoutBufferSet) {
    std::fflush(stdout);
    std::setvbuf(stdout, stdoutBuffer, stdoutIsTerminal ? _IOLBF : _IOFBF, sizeof stdoutBuffer);
    stdoutBufferSet = true;
  }
  std::cerr.tie(&std::cout);
  std::cerr.setf(std::ios::unitbuf);
}

void progressMark() {
  std::cout.put('*');
  if (stdoutIsTerminal) std::cout.flush();
}

void endProgressLine() { std::cout << std::endl; }

void printLine(std::string_view text) { std::cout << text << std::endl; }

void error(std::string_view message) { std::cerr << message << std::endl; }

void error(std::string_view prefix, std::string_view name) {
  std::cerr << prefix << printableName(name) << std::endl;
}

void error(std::string_view prefix, std::string_view name, std::string_view reason) {
  if (reason.empty()) return error(prefix, name);
  std::cerr << prefix << printableName(name) << messages::kReasonSeparator << reason << std::endl;
}

void warning(std::string_view name, std::string_view problem) {
  std::cerr << messages::kWarning << printableName(name) << problem << std::endl;
}

}  // namespace spq::console
