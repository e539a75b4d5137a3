#include "command_line.h"

#include <array>
#include <charconv>
#include <cmath>

#include "printable_name.h"

namespace spq {
namespace {

enum class OptionId {
  Help,
  Version,
  Stdout,
  Output,
  Force,
  Quiet,
  Name,
  Coded,
  Snr,
  Threads,
  Midpoint,
  NoMidpoint,
  List,
  Test
};

struct Option {
  std::string_view spelling;
  OptionId id;
  // The programs that take it; an option of the other one is a fault, not
  // a positional argument, so that a slip is never taken for a file name.
  bool pack;
  bool unpack;
  // What its value is called in "-o needs a name"; empty for a flag.
  std::string_view value;
  // The values it takes, for "--snr needs a number above 0, not ..."; empty
  // when it takes any.
  std::string_view range = "";
};

constexpr std::array kOptions = {
    Option{"-h", OptionId::Help, true, true, ""},
    Option{"--help", OptionId::Help, true, true, ""},
    Option{"--version", OptionId::Version, true, true, ""},
    Option{"-c", OptionId::Stdout, true, true, ""},
    Option{"--stdout", OptionId::Stdout, true, true, ""},
    Option{"-o", OptionId::Output, true, true, "a name"},
    Option{"--output", OptionId::Output, true, true, "a name"},
    Option{"-f", OptionId::Force, true, true, ""},
    Option{"--force", OptionId::Force, true, true, ""},
    Option{"-q", OptionId::Quiet, true, true, ""},
    Option{"--quiet", OptionId::Quiet, true, true, ""},
    Option{"--name", OptionId::Name, true, false, "a name"},
    Option{"-z", OptionId::Coded, true, false, ""},
    Option{"--coded", OptionId::Coded, true, false, ""},
    Option{"--snr", OptionId::Snr, true, false, "a number", " above 0"},
    Option{"-j", OptionId::Threads, true, true, "a number", " from 0 to 64"},
    Option{"--threads", OptionId::Threads, true, true, "a number", " from 0 to 64"},
    Option{"--midpoint", OptionId::Midpoint, true, true, ""},
    Option{"--no-midpoint", OptionId::NoMidpoint, true, true, ""},
    Option{"-l", OptionId::List, false, true, ""},
    Option{"--list", OptionId::List, false, true, ""},
    Option{"-t", OptionId::Test, false, true, ""},
    Option{"--test", OptionId::Test, false, true, ""},
};

constexpr std::string_view kEndOfOptions = "--";

const Option* findOption(std::string_view spelling) {
  for (const Option& option : kOptions) {
    if (option.spelling == spelling) return &option;
  }
  return nullptr;
}

std::string_view programName(Program program) {
  return program == Program::Pack ? "spqpack" : "spqunpack";
}

Program otherProgram(Program program) {
  return program == Program::Pack ? Program::Unpack : Program::Pack;
}

// The decibels of a --snr value: the whole text a finite decimal number
// above 0, nothing otherwise.
std::optional<double> decibelsValue(std::string_view text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (fault != std::errc() || stop != end || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// The thread count of a -j value: digits alone, 0 to kMaxThreads.
std::optional<int> threadCount(std::string_view text) {
  int count = -1;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, count);
  if (text.empty() || text.front() < '0' || text.front() > '9' || fault != std::errc() ||
      stop != end || count > kMaxThreads) {
    return std::nullopt;
  }
  return count;
}

bool takes(const Option& option, Program program) {
  return program == Program::Pack ? option.pack : option.unpack;
}

// Sets what option id says; false when its value is not one it takes.
bool apply(CommandLine& line, OptionId id, std::string value) {
  switch (id) {
    case OptionId::Help:
      line.help = true;
      break;
    case OptionId::Version:
      line.version = true;
      break;
    case OptionId::Stdout:
      line.toStdout = true;
      break;
    case OptionId::Output:
      line.outputName = std::move(value);
      break;
    case OptionId::Force:
      line.force = true;
      break;
    case OptionId::Quiet:
      line.quiet = true;
      break;
    case OptionId::Name:
      line.storedName = std::move(value);
      break;
    case OptionId::Coded:
      line.coded = true;
      break;
    case OptionId::Snr:
      line.targetSnr = decibelsValue(value);
      return line.targetSnr.has_value();
    case OptionId::Threads:
      line.threads = threadCount(value);
      return line.threads.has_value();
    case OptionId::Midpoint:
      line.midpoint = true;
      break;
    case OptionId::NoMidpoint:
      line.midpoint = false;
      break;
    case OptionId::List:
      line.list = true;
      break;
    case OptionId::Test:
      line.test = true;
      break;
  }
  return true;
}

}  // namespace

std::variant<CommandLine, CommandLineFault> parseCommandLine(Program program, int argc,
                                                             char** argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const Option* option = optionsEnded ? nullptr : findOption(argument);
    if (!optionsEnded && argument == kEndOfOptions) {
      optionsEnded = true;
    } else if (option == nullptr) {
      line.positional.emplace_back(argument);
    } else if (!takes(*option, program)) {
      return CommandLineFault{std::string(argument) + " is an option of " +
                              std::string(programName(otherProgram(program))) + ", not of " +
                              std::string(programName(program))};
    } else if (option->value.empty()) {
      apply(line, option->id, {});
    } else if (i + 1 == argc) {
      return CommandLineFault{std::string(argument) + " needs " + std::string(option->value)};
    } else if (!apply(line, option->id, argv[++i])) {
      return CommandLineFault{std::string(argument) + " needs " + std::string(option->value) +
                              std::string(option->range) + ", not \"" + printableName(argv[i]) +
                              '"'};
    }
  }
  if (line.toStdout && line.outputName) {
    return CommandLineFault{"-c and -o cannot be used together"};
  }
  // The third positional argument of spqpack is the factor, which --snr
  // chooses itself.
  if (line.targetSnr && line.positional.size() >= 3) {
    return CommandLineFault{"--snr chooses the factor itself; give no factor with it: \"" +
                            printableName(line.positional[2]) + '"'};
  }
  return line;
}

}  // namespace spq
