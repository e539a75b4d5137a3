/*
 * Turns the argument list of spqz into a ConvertOptions or a fault to report. A table gives each
 * spelling an id and, where it takes one, the words that describe its value; readArguments goes
 * through argv by that table and calls back with id and value, and the callback fills the options.
 * The file names are taken over after that, and the check for options that exclude each other
 * comes last because it needs the number of files.
 */
#include "convert_options.h"

#include <array>
#include <string_view>

#include "convert_messages.h"
#include "program/command_line.h"
#include "program/packed_scan.h"

namespace spq {
namespace {

// The option parser carries these as plain int, and the callback casts them back. A new id needs
// either a flag in flagOf or a case of its own in the callback.
enum class OptionId {
  Decode,
  Stdout,
  Keep,
  Force,
  Quiet,
  List,
  Test,
  Help,
  Version,
  Output,
  Midpoint,
  NoMidpoint,
  Threads
};

// As "-o needs the name of the output file" calls it.
constexpr std::string_view kOutputValue = "the name of the output file";

constexpr std::array kOptions = {
    option("-d", OptionId::Decode),
    option("--decompress", OptionId::Decode),
    option("-c", OptionId::Stdout),
    option("--stdout", OptionId::Stdout),
    option("-k", OptionId::Keep),
    option("--keep", OptionId::Keep),
    option("-f", OptionId::Force),
    option("--force", OptionId::Force),
    option("-q", OptionId::Quiet),
    option("--quiet", OptionId::Quiet),
    option("-l", OptionId::List),
    option("--list", OptionId::List),
    option("-t", OptionId::Test),
    option("--test", OptionId::Test),
    option("-h", OptionId::Help),
    option("--help", OptionId::Help),
    option("--version", OptionId::Version),
    option("--midpoint", OptionId::Midpoint),
    option("--no-midpoint", OptionId::NoMidpoint),
    option("-j", OptionId::Threads, "a number", " from 0 to 64"),
    option("--threads", OptionId::Threads, "a number", " from 0 to 64"),
    option("-o", OptionId::Output, kOutputValue),
    // Messages call --output by its short spelling, as they always have.
    OptionSpec{.spelling = "--output",
               .id = static_cast<int>(OptionId::Output),
               .value = kOutputValue,
               .shownAs = "-o"},
};

constexpr OptionRules kRules{.program = convert_messages::kProgramName,
                             .options = kOptions,
                             .valueAfterEquals = true,
                             .groupsShortOptions = true};

// Gives the member to set, not its value, so one line in the callback serves all plain switches.
// The ids that end in null carry a value or share a field, and must be handled before flagOf is
// asked.
bool ConvertOptions::*flagOf(OptionId id) {
  switch (id) {
    case OptionId::Decode:
      return &ConvertOptions::decode;
    case OptionId::Stdout:
      return &ConvertOptions::toStdout;
    case OptionId::Keep:
      return &ConvertOptions::keep;
    case OptionId::Force:
      return &ConvertOptions::force;
    case OptionId::Quiet:
      return &ConvertOptions::quiet;
    case OptionId::List:
      return &ConvertOptions::list;
    case OptionId::Test:
      return &ConvertOptions::test;
    case OptionId::Help:
      return &ConvertOptions::help;
    case OptionId::Version:
      return &ConvertOptions::version;
    case OptionId::Output:
    case OptionId::Midpoint:
    case OptionId::NoMidpoint:
    case OptionId::Threads:
      break;
  }
  return nullptr;
}

// The fault, if any, of options that do not go together.
std::optional<std::string> combinationFault(const ConvertOptions& o) {
  // Comes first, so a fault found here for -l or -t is reported ahead of those below. -o and -c
  // count alike as asking for an output.
  if (auto fault = examinationFault(o.list, o.test, o.output || o.toStdout)) {
    return std::string(*fault);
  }
  if (o.output && o.toStdout) return std::string(convert_messages::kStdoutAndOutput);
  if (o.output && o.files.size() > 1) return std::string(convert_messages::kOutputForOneFile);
  // Only coding is limited to one file: "-c a b" is refused, while "-d -c a b" passes.
  if (o.toStdout && !o.decode && o.files.size() > 1) {
    return std::string(convert_messages::kCodedStdoutForOneFile);
  }
  return std::nullopt;
}

}  // namespace

std::variant<ConvertOptions, CommandLineFault> parseConvertOptions(int argc, char** argv) {
  ConvertOptions o;
  auto read = readArguments(kRules, argc, argv, [&](int id, std::string_view value) {
    switch (static_cast<OptionId>(id)) {
      case OptionId::Output:
        // A second -o replaces the first. The value is kept as given, so "-" is stored like a
        // name.
        o.output = std::string(value);
        return true;
      case OptionId::Midpoint:
      case OptionId::NoMidpoint:
        // Of the two, the last given wins.
        o.midpoint = static_cast<OptionId>(id) == OptionId::Midpoint;
        return true;
      case OptionId::Threads:
        o.threads = threadCount(value);
        // A value that threadCount turns down leaves threads empty and makes the callback return
        // false, where the other cases return true. 0 is a valid count and passes, as the test is
        // for presence and not for the number.
        return o.threads.has_value();
      default:
        o.*flagOf(static_cast<OptionId>(id)) = true;
        return true;
    }
  });
  // Has to precede the std::get below, which would throw if read held a fault.
  if (auto* fault = std::get_if<CommandLineFault>(&read)) return std::move(*fault);
  o.files = std::move(std::get<ReadArguments>(read).positional);
  if (auto fault = combinationFault(o)) return CommandLineFault{std::move(*fault)};
  return o;
}

}  // namespace spq
