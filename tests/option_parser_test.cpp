/*
 * Runs the command-line reader over short argument lists under three sets of rules and compares
 * what it gave with one line of text. A helper builds an argv, records each option as the reader
 * hands it over, and appends the positional arguments, or returns the fault's message instead.
 * Each case is therefore a rule set, its arguments and a string, so order, values and wording are
 * checked together.
 */
#include "program/option_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace spq {
namespace {

// The numeric values show in the expected texts: A is 0, B 1, Number 2, Output 3 and Mode 4.
enum class Id { A, B, Number, Output, Mode };

// The entries differ in the rule they exercise: -a and --all share an id, -b is reported as
// belonging to another program, --output is called -o in messages, and --mode makes whatever
// follows it positional, even "--".
constexpr std::array kOptions = {
    option("-a", Id::A),
    option("--all", Id::A),
    option("-b", Id::B, "", "", "other"),
    option("-n", Id::Number, "a number", " from 1 to 9"),
    OptionSpec{.spelling = "--output",
               .id = static_cast<int>(Id::Output),
               .value = "a name",
               .shownAs = "-o"},
    OptionSpec{.spelling = "--mode", .id = static_cast<int>(Id::Mode), .endsOptions = true},
};

// What a reading gave: the options taken in order ("n=4"), then "|" and
// the positional arguments, with '*' before those like an option; or the
// fault's message.
std::string readWith(OptionRules rules, std::vector<std::string> arguments) {
  rules.program = "this";
  rules.options = kOptions;
  // Stands in for argv[0], which the reader passes over. It must go in before the pointers are
  // taken, since inserting moves the strings.
  arguments.insert(arguments.begin(), "program");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  std::string taken;
  const auto read = readArguments(
      rules, static_cast<int>(argv.size()), argv.data(), [&](int id, std::string_view value) {
        taken += std::to_string(id) + "=" + std::string(value) + " ";
        // Returning false refuses the value and becomes a fault. The test is loose: one character
        // not below '1', so "0" is refused while the "a" of "-na" passes as "2=a".
        return id != static_cast<int>(Id::Number) || (value.size() == 1 && value[0] >= '1');
      });
  if (const auto* fault = std::get_if<CommandLineFault>(&read)) return fault->message;
  const ReadArguments& result = std::get<ReadArguments>(read);
  taken += "|";
  for (std::size_t i = 0; i < result.positional.size(); ++i) {
    // optionLike holds indexes into positional, not the arguments themselves.
    const bool optionLike =
        std::find(result.optionLike.begin(), result.optionLike.end(), i) != result.optionLike.end();
    taken += " " + std::string(optionLike ? "*" : "") + result.positional[i];
  }
  return taken;
}

TEST(OptionParser, ReadsByEachProgramsRules) {
  constexpr OptionRules kPlain{};
  constexpr OptionRules kGrouped{.valueAfterEquals = false, .groupsShortOptions = true};
  constexpr OptionRules kBeforeFiles{.optionsBeforeFiles = true};
  struct Case {
    OptionRules rules;
    std::vector<std::string> arguments;
    std::string read;
  };
  // In the first case "-" stays as a positional argument, while "--" is dropped and makes the last
  // "-a" positional without a star. The two cases pairing "-n 0" with "--none" show that the fault
  // met first is the one reported. The byte 0x9b is 155, shown in octal as \233.
  const std::vector<Case> cases = {
      // Options wherever they stand; values attached, after '=' or next.
      {kPlain, {"x", "-a", "-n4", "--output=o", "-", "--", "-a"}, "0= 2=4 3=o | x - -a"},
      {kPlain, {"--output", "-a", "-n", "7"}, "3=-a 2=7 |"},
      {kPlain, {"-ab", "-1", "x"}, "| *-ab *-1 x"},
      {kPlain, {"--all=1"}, "--all takes no value"},
      {kPlain, {"--none=1"}, "unknown option: --none"},
      {kPlain, {"-n"}, "-n needs a number"},
      {kPlain, {"-n", "0", "--none"}, "-n needs a number from 1 to 9, not \"0\""},
      {kPlain, {"--none", "-n", "0"}, "unknown option: --none"},
      {kPlain, {"-b"}, "-b is an option of other, not of this"},
      {kPlain, {"x", "--output"}, "-o needs a name"},
      {kPlain, {"--mode", "-a", "--", "x"}, "4= | -a -- x"},
      // gzip's grouping: letter by letter, a value taking the rest or the next.
      {kGrouped, {"-an4", "-na", "-a"}, "0= 2=4 2=a 0= |"},
      {kGrouped, {"-an", "5", "x"}, "0= 2=5 | x"},
      {kGrouped, {"-ax"}, "unknown option: -x"},
      {kGrouped, {"-a\x9b"}, "unknown option: -\\233"},
      {kGrouped, {"--output=o"}, "unknown option: --output=o"},
      {kGrouped, {"-ab"}, "-b is an option of other, not of this"},
      // The first file ends the options.
      {kBeforeFiles, {"-a", "x", "-a", "--none"}, "0= | x -a --none"},
      {kBeforeFiles, {"-x", "-a"}, "| *-x -a"},
      {kBeforeFiles, {"--none", "x"}, "unknown option: --none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(readWith(c.rules, c.arguments), c.read);
  }
}

}  // namespace
}  // namespace spq
