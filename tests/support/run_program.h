// Runs a built program as a user would: in a given working directory, with
// standard input on /dev/null (or a given file), capturing standard output and standard error.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace spq::test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

enum class Stdout { Capture, Closed, BrokenPipe };

// The descriptor on which a program run with RunOptions::whenStopped tells
// that it is about to stop itself: one byte written, then SIGSTOP.
inline constexpr int kStopNoticeFd = 3;

struct RunOptions {
  std::string workingDirectory = ".";
  Stdout stdoutMode = Stdout::Capture;
  // The file (or FIFO) opened as standard input; /dev/null when empty.
  std::string stdinFile{};
  // Added to the environment that the program inherits ("NAME=value").
  std::vector<std::string> environment{};
  // The largest file the program may write (RLIMIT_FSIZE), with SIGXFSZ at
  // its default action (which would end the program) as under ulimit -f.
  std::optional<std::uint64_t> fileSizeLimit{};
  // When set, the program gets the write end of a pipe as kStopNoticeFd; each
  // time it writes a byte there, the runner waits until the program has
  // stopped and calls whenStopped with its process id. The program stays
  // stopped until the call sends it SIGCONT (or a signal that ends it).
  std::function<void(pid_t)> whenStopped{};
};

// Runs program with arguments (argv[1] onwards); waits for it to end.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});

// The two programs under test, as built.
inline const std::string kSpqpack = SPQPACK_PATH;
inline const std::string kSpqunpack = SPQUNPACK_PATH;

}  // namespace spq::test
