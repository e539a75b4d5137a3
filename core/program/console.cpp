#include "program/console.h"

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

#include "files/printable_name.h"
#include "files/standard_streams.h"
#include "program/console_buffer.h"
#include "program/messages.h"

namespace spq::console {
namespace {

bool stdoutIsTerminal = false;
bool stderrIsTerminal = false;
Progress progress = Progress::StandardOutput;
// Marks not yet followed by the end of their line, on standard output or
// standard error: a message starts a line of its own, also when the two
// are one terminal and a failure stops the run halfway through its marks.
bool marksOnStdout = false;
bool marksOnStderr = false;
// What each progress line begins with; empty for none.
std::string progressLabel;

// The label before the first mark or the text of a progress line.
void startLine(bool lineStarted, std::ostream& stream) {
  if (!lineStarted && !progressLabel.empty()) stream << progressLabel;
}

void endMarksLine() {
  if (marksOnStdout) {
    marksOnStdout = false;
    std::cout << '\n';
  }
  if (!marksOnStderr) return;
  marksOnStderr = false;
  std::cerr << '\n';
}

}  // namespace

void prepare() {
  holdStandardStreams();
  std::signal(SIGPIPE, SIG_IGN);
  // Beyond the file-size limit (ulimit -f) a write then fails with EFBIG and
  // is reported, instead of the signal ending the program silently.
  std::signal(SIGXFSZ, SIG_IGN);
  stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
  stderrIsTerminal = isatty(STDERR_FILENO) == 1;
  progress = Progress::StandardOutput;
  marksOnStdout = false;
  marksOnStderr = false;
  // Buffers of their own, once per process: a non-blocking stream that is
  // full is waited for (the C library's would drop the text), and none of
  // them allocates, so no allocation of a run goes unreported. Standard
  // error's gathers the marks when the progress goes there; every message
  // still flushes it.
  static ConsoleBuffer stdoutBuffer(std::cout, STDOUT_FILENO);
  static ConsoleBuffer stderrBuffer(std::cerr, STDERR_FILENO);
  std::cerr.tie(&std::cout);
  std::cerr.setf(std::ios::unitbuf);
}

void setProgress(Progress where) { progress = where; }

void setProgressLabel(std::string_view label) {
  progressLabel = label.empty() ? std::string() : printableName(label) + ": ";
}

void progressMark() {
  switch (progress) {
    case Progress::StandardOutput:
      startLine(marksOnStdout, std::cout);
      std::cout.put('*');
      marksOnStdout = true;
      if (stdoutIsTerminal) std::cout.flush();
      break;
    case Progress::StandardError:
      // Straight into the buffer: std::cerr would flush every mark.
      startLine(marksOnStderr, std::cerr);
      std::cerr.rdbuf()->sputc('*');
      marksOnStderr = true;
      if (stderrIsTerminal) std::cerr.flush();
      break;
    case Progress::Off:
      break;
  }
}

void endProgressLine() { progressLine({}); }

void progressLine(std::string_view text) {
  switch (progress) {
    case Progress::StandardOutput:
      startLine(marksOnStdout, std::cout);
      marksOnStdout = false;
      std::cout << text << std::endl;
      break;
    case Progress::StandardError:
      startLine(marksOnStderr, std::cerr);
      marksOnStderr = false;
      std::cerr << text << std::endl;
      break;
    case Progress::Off:
      break;
  }
}

void error(std::string_view message) {
  endMarksLine();
  std::cerr << message << std::endl;
}

void error(std::string_view prefix, std::string_view name) {
  endMarksLine();
  std::cerr << prefix << printableName(name) << std::endl;
}

void error(std::string_view prefix, std::string_view name, std::string_view reason) {
  if (reason.empty()) return error(prefix, name);
  endMarksLine();
  std::cerr << prefix << printableName(name) << messages::kReasonSeparator << reason << std::endl;
}

void warning(std::string_view name, std::string_view problem) {
  endMarksLine();
  std::cerr << messages::kWarning << printableName(name) << problem << std::endl;
}

}  // namespace spq::console
