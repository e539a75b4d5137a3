// How spqpack, spqunpack, spqz and spqmeasure start: the console prepared,
// the command line read by the program's own table, a fault reported as its
// message and the program's usage on standard error with status 1, -h,
// --help and --version answered with status 0, and then the run, every
// failure of which is reported (run_guard.h).
#pragma once

#include <string_view>
#include <variant>

#include "program/console.h"
#include "program/info_options.h"
#include "program/option_parser.h"
#include "program/run_guard.h"

namespace spq {

// What a program shows of itself.
struct ProgramTexts {
  std::string_view name;  // "spqz", before the version
  std::string_view help;  // --help's text
  // The line or lines after a command-line fault: the usage, or where to
  // read it ("spqz --help shows the options").
  std::string_view usage;
  // -h, --help and --version are answered only as the only argument: the
  // program's options stand before its files, and it documents them so.
  bool infoOnlyAlone = false;
};

// Writes message, when there is one, then texts.usage to standard error;
// returns kExitFailure.
int refuseCommandLine(const ProgramTexts& texts, std::string_view message = "");

// Prepares the console and runs the program inside runReportingFailures:
// parse(argc, argv) gives the program's line or a CommandLineFault; a line
// that asks for the help or the version (its help and version fields) is
// answered; any other line goes to run, whose status is returned.
template <class Parse, class Run>
int runProgram(const ProgramTexts& texts, int argc, char** argv, Parse&& parse, Run&& run) {
  console::prepare();
  return runReportingFailures([&] {
    if (texts.infoOnlyAlone && answerInfoOption(argc, argv, texts.name, texts.help)) {
      return kExitSuccess;
    }
    const auto parsed = parse(argc, argv);
    if (const auto* fault = std::get_if<CommandLineFault>(&parsed)) {
      return refuseCommandLine(texts, fault->message);
    }
    const auto& line = std::get<0>(parsed);
    // A line without these fields takes them only alone, answered above.
    if constexpr (requires { line.help&& line.version; }) {
      if (answerInfoOption(line.help, line.version, texts.name, texts.help)) return kExitSuccess;
    }
    return run(line);
  });
}

}  // namespace spq
