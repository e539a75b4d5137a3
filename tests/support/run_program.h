// Runs a built program as a user would: in a given working directory, with
// standard input on /dev/null, capturing standard output and standard error.
#pragma once

#include <cstdint>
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

struct RunOptions {
  std::string workingDirectory = ".";
  Stdout stdoutMode = Stdout::Capture;
  // Largest file, in bytes, that the program may write (RLIMIT_FSIZE); a
  // write beyond it fails instead of raising SIGXFSZ.
  std::optional<std::uint64_t> fileSizeLimit = std::nullopt;
};

// Runs program with arguments (argv[1] onwards); waits for it to end.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});

// The two programs under test, as built.
inline const std::string kSpqpack = SPQPACK_PATH;
inline const std::string kSpqunpack = SPQUNPACK_PATH;

}  // namespace spq::test
