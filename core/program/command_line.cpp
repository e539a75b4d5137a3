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

constexpr std::string_view kPack = "spqpack";
constexpr std::string_view kUnpack = "spqunpack";

// Both programs' options; one that names a program belongs to it alone.
constexpr std::array kOptions = {
    option("-h", OptionId::Help),
    option("--help", OptionId::Help),
    option("--version", OptionId::Version),
    option("-c", OptionId::Stdout),
    option("--stdout", OptionId::Stdout),
    option("-o", OptionId::Output, "a name"),
    option("--output", OptionId::Output, "a name"),
    option("-f", OptionId::Force),
    option("--force", OptionId::Force),
    option("-q", OptionId::Quiet),
    option("--quiet", OptionId::Quiet),
    option("--name", OptionId::Name, "a name", "", kPack),
    option("-z", OptionId::Coded, "", "", kPack),
    option("--coded", OptionId::Coded, "", "", kPack),
    option("--snr", OptionId::Snr, "a number", " above 0", kPack),
    option("-j", OptionId::Threads, "a number", " from 0 to 64"),
    option("--threads", OptionId::Threads, "a number", " from 0 to 64"),
    option("--midpoint", OptionId::Midpoint),
    option("--no-midpoint", OptionId::NoMidpoint),
    option("-l", OptionId::List, "", "", kUnpack),
    option("--list", OptionId::List, "", "", kUnpack),
    option("-t", OptionId::Test, "", "", kUnpack),
    option("--test", OptionId::Test, "", "", kUnpack),
    option("--redparam", OptionId::Redparam, "a number", "", kPack),
    option("--factor", OptionId::Factor, "a number", "", kPack),
};

std::string_view programName(Program program) { return program == Program::Pack ? kPack : kUnpack; }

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

// Sets what option id says; false when its value is not one it takes.
bool apply(CommandLine& line, OptionId id, std::string_view value) {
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
      line.outputName = std::string(value);
      break;
    case OptionId::Force:
      line.force = true;
      break;
    case OptionId::Quiet:
      line.quiet = true;
      break;
    case OptionId::Name:
      line.storedName = std::string(value);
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
  const OptionRules rules{.program = programName(program), .options = kOptions};
  auto read = readArguments(rules, argc, argv, [&](int id, std::string_view value) {
    return apply(line, static_cast<OptionId>(id), value);
  });
  if (auto* fault = std::get_if<CommandLineFault>(&read)) return std::move(*fault);
  ReadArguments& arguments = std::get<ReadArguments>(read);
  line.positional = std::move(arguments.positional);
  if (auto fault = optionLikeFault(program, line, arguments.optionLike)) return *fault;
  if (auto fault = combinationFault(program, line)) return *fault;
  return line;
}

}  // namespace spq
