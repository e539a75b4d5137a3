#include "program/command_line.h"

#include <array>
#include <charconv>
#include <cmath>

#include "files/printable_name.h"
#include "program/decimal_number.h"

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
  Test,
  Redparam,
  Factor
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
    Option{"--redparam", OptionId::Redparam, true, false, "a number"},
    Option{"--factor", OptionId::Factor, true, false, "a number"},
};

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kLongPrefix = "--";
constexpr std::size_t kShortLength = 2;  // "-j"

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

// The value of --redparam or --factor: the whole text a decimal number
// within a double's range, as the number arguments are read.
std::optional<double> numberValue(std::string_view text) {
  const DecimalNumber number = decimalNumber(text);
  if (!number.whole || number.outOfRange) return std::nullopt;
  return number.value;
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
      line.midpointGiven = true;
      break;
    case OptionId::NoMidpoint:
      line.midpoint = false;
      line.midpointGiven = true;
      break;
    case OptionId::List:
      line.list = true;
      break;
    case OptionId::Test:
      line.test = true;
      break;
    case OptionId::Redparam:
      line.redparamOption = numberValue(value);
      return line.redparamOption.has_value();
    case OptionId::Factor:
      line.factorOption = numberValue(value);
      return line.factorOption.has_value();
  }
  return true;
}

CommandLineFault unknownOption(std::string_view argument) {
  return CommandLineFault{"unknown option: " + printableName(argument)};
}

// An argument that begins with '-' as an option does: "-" alone is
// standard input, and after "--" nothing is an option.
bool looksLikeOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// One argument that is an option: its spelling, and its value when it was
// typed with it ("--output=x", "-ox").
struct TypedOption {
  const Option* option = nullptr;
  std::string_view spelling;
  std::optional<std::string_view> value;
};

// The option that argument is, if any: a spelling exactly, a long option
// and its value after '=', or a short option that takes a value and the
// value attached. A short flag with more after it ("-qc") is none.
TypedOption typedOption(std::string_view argument) {
  if (const Option* exact = findOption(argument)) return {exact, argument, std::nullopt};
  if (argument.starts_with(kLongPrefix)) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view spelling = argument.substr(0, equals);
    return {findOption(spelling), spelling, argument.substr(equals + 1)};
  }
  const std::string_view spelling = argument.substr(0, kShortLength);
  const Option* shortOption = findOption(spelling);
  if (shortOption == nullptr || shortOption->value.empty()) return {};
  return {shortOption, spelling, argument.substr(kShortLength)};
}

// The fault, if any, of positional arguments that look like options (by
// index in line.positional): where spqpack takes its numbers, one that
// begins as a number is one ("-1", "-0.5"); anywhere else such an argument
// stands where a file is expected and is taken for a mistyped option.
std::optional<CommandLineFault> optionLikeFault(Program program, const CommandLine& line,
                                                const std::vector<std::size_t>& optionLike) {
  const bool severalFiles = namesSeveralFiles(program, line);
  for (const std::size_t i : optionLike) {
    const std::string& argument = line.positional[i];
    const bool numberPosition = program == Program::Pack && i > 0 && (i < 3 || severalFiles);
    // Among several files a number is refused by the run, with a hint.
    if (!numberPosition || !beginsAsNumber(argument)) return unknownOption(argument);
  }
  return std::nullopt;
}

// The fault, if any, of options that do not go together, or that name one
// file when several are given.
std::optional<CommandLineFault> combinationFault(Program program, const CommandLine& line) {
  if (line.toStdout && line.outputName) {
    return CommandLineFault{"-c and -o cannot be used together"};
  }
  // Listing and testing (-l, -t) write no file and take any files, "-"
  // among them: their own checks follow.
  if (line.list || line.test) return std::nullopt;
  if (namesSeveralFiles(program, line)) {
    if (line.outputName) return CommandLineFault{"-o names the output of one file"};
    if (line.toStdout) return CommandLineFault{"-c writes the output of one file"};
    if (line.storedName) return CommandLineFault{"--name names the stored name of one file"};
    for (const std::string& file : line.positional) {
      if (file == kStandardInputArgument) {
        return CommandLineFault{"\"-\" (standard input) cannot be one of several files"};
      }
    }
    return std::nullopt;
  }
  // The third positional argument of spqpack is the factor, which --snr
  // chooses itself.
  if (line.targetSnr && line.positional.size() >= 3) {
    return CommandLineFault{"--snr chooses the factor itself; give no factor with it: \"" +
                            printableName(line.positional[2]) + '"'};
  }
  if (line.targetSnr && line.factorOption) {
    return CommandLineFault{"--snr chooses the factor itself; give no --factor with it"};
  }
  if (line.redparamOption && line.positional.size() >= 2) {
    return CommandLineFault{"--redparam and a redparam argument cannot be used together: \"" +
                            printableName(line.positional[1]) + '"'};
  }
  if (line.factorOption && line.positional.size() >= 3) {
    return CommandLineFault{"--factor and a factor argument cannot be used together: \"" +
                            printableName(line.positional[2]) + '"'};
  }
  return std::nullopt;
}

}  // namespace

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

bool namesSeveralFiles(Program program, const CommandLine& line) {
  const std::vector<std::string>& positional = line.positional;
  if (program == Program::Unpack) return positional.size() > 1;
  if (positional.size() > 3) return true;
  for (std::size_t i = 1; i < positional.size(); ++i) {
    if (!beginsAsNumber(positional[i])) return true;
  }
  return false;
}

std::variant<CommandLine, CommandLineFault> parseCommandLine(Program program, int argc,
                                                             char** argv) {
  CommandLine line;
  std::vector<std::size_t> optionLike;  // positional arguments that begin with '-'
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || !looksLikeOption(argument)) {
      line.positional.emplace_back(argument);
      continue;
    }
    if (argument == kEndOfOptions) {
      optionsEnded = true;
      continue;
    }
    const TypedOption typed = typedOption(argument);
    const Option* option = typed.option;
    if (option == nullptr) {
      // A long form is never a number; a short one may be ("-1").
      if (argument.starts_with(kLongPrefix))
        return unknownOption(typed.spelling.empty() ? argument : typed.spelling);
      optionLike.push_back(line.positional.size());
      line.positional.emplace_back(argument);
      continue;
    }
    const std::string spelling(typed.spelling);
    if (!takes(*option, program)) {
      return CommandLineFault{spelling + " is an option of " +
                              std::string(programName(otherProgram(program))) + ", not of " +
                              std::string(programName(program))};
    }
    if (option->value.empty()) {
      if (typed.value) return CommandLineFault{spelling + " takes no value"};
      apply(line, option->id, {});
      continue;
    }
    if (!typed.value && i + 1 == argc) {
      return CommandLineFault{spelling + " needs " + std::string(option->value)};
    }
    const std::string value = typed.value ? std::string(*typed.value) : std::string(argv[++i]);
    if (!apply(line, option->id, value)) {
      return CommandLineFault{spelling + " needs " + std::string(option->value) +
                              std::string(option->range) + ", not \"" + printableName(value) + '"'};
    }
  }
  if (auto fault = optionLikeFault(program, line, optionLike)) return *fault;
  if (auto fault = combinationFault(program, line)) return *fault;
  return line;
}

}  // namespace spq
