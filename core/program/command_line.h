// The options that spqpack and spqunpack take, and the arguments that are
// left: one table of both programs' options, read by option_parser.h.
//
// Options are recognised wherever they stand, in their spellings: a value
// follows as the next argument, after '=' in a long form ("--output=x.SPQ")
// or attached to a short one ("-j4", "-ox.SPQ"); short options are not
// grouped ("-qc" is no option). Every other argument is positional, as
// typed, but one that begins with '-' is refused as an unknown option where
// a file is expected; "-" itself (standard input) is a file, and a negative
// number ("-1") stays a number where spqpack takes its numbers. "--" ends
// the options: every argument after it is positional, "-x.wav" a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/standard_streams.h"
#include "program/option_parser.h"

namespace spq {

// The programs that share these options; some options belong to one alone.
enum class Program { Pack, Unpack };

struct CommandLine {
  bool help = false;                      // -h, --help
  bool version = false;                   // --version
  bool toStdout = false;                  // -c, --stdout
  bool force = false;                     // -f, --force
  bool quiet = false;                     // -q, --quiet
  bool coded = false;                     // -z, --coded (spqpack)
  bool midpoint = false;                  // --midpoint, --no-midpoint: the last given wins
  bool midpointGiven = false;             // either of them given (else a coded file's mark)
  bool list = false;                      // -l, --list (spqunpack)
  bool test = false;                      // -t, --test (spqunpack)
  std::optional<std::string> outputName;  // -o NAME, --output NAME
  std::optional<std::string> storedName;  // --name NAME (spqpack)
  std::optional<double> targetSnr;        // --snr DB (spqpack): a finite number above 0
  // -j N, --threads N: the threads that code blocks, 1 to kMaxThreads, or
  // 0 for every core the process may run on; none given: the default.
  std::optional<int> threads;
  std::optional<double> redparamOption;  // --redparam R (spqpack)
  std::optional<double> factorOption;    // --factor F (spqpack)
  std::vector<std::string> positional;
};

// Sorts argv[1] onwards into options and positional arguments for program.
// A fault: an unknown option, an option that needs a value and has none or
// takes none and has one, -c together with -o, an option of the other
// program, a --snr value that is no number above 0, a -j value that is no
// whole number from 0 to kMaxThreads, a --redparam or --factor value that
// is no decimal number, --snr together with a factor, --redparam or
// --factor together with the number argument they stand for, and with
// several files "-" among them, or -c, -o or --name.
std::variant<CommandLine, CommandLineFault> parseCommandLine(Program program, int argc,
                                                             char** argv);

// Whether line names several files: for spqunpack more than one, for
// spqpack more than three positional arguments or a second or third one
// that does not begin as a number ("take2.wav"), whereas "spqpack IN.wav
// [redparam factor]" names one file and its numbers.
bool namesSeveralFiles(Program program, const CommandLine& line);

// The most threads that -j takes.
inline constexpr int kMaxThreads = 64;

// The thread count of a -j value: digits alone, 0 to kMaxThreads; none
// for any other text.
std::optional<int> threadCount(std::string_view text);

}  // namespace spq
