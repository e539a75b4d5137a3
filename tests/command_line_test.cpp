#include "command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace spq {
namespace {

std::variant<CommandLine, CommandLineFault> parse(Program program,
                                                  std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "program");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  return parseCommandLine(program, static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, SortsOptionsFromPositionalArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> positional;
  };
  const std::vector<Case> cases = {
      {{"x.wav", "-1", "0.5"}, {"x.wav", "-1", "0.5"}},
      {{"-x.wav"}, {"-x.wav"}},
      {{"-"}, {"-"}},
      {{"-q", "x.wav", "-c", "2"}, {"x.wav", "2"}},
      {{"--", "-q", "--help"}, {"-q", "--help"}},
      {{"-o", "-q", "x.wav"}, {"x.wav"}},  // a value is taken as typed
      {{"--quiet=1", "-qc", "---"}, {"--quiet=1", "-qc", "---"}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(Program::Pack, c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << c.arguments.front();
    EXPECT_EQ(std::get<CommandLine>(parsed).positional, c.positional) << c.arguments.front();
  }
}

TEST(CommandLine, SetsEachOption) {
  const auto parsed = parse(Program::Pack, {"-q", "--force", "--name", "n.wav", "--output", "o",
                                            "x.wav", "-h", "--version"});
  const CommandLine& line = std::get<CommandLine>(parsed);
  EXPECT_TRUE(line.quiet);
  EXPECT_TRUE(line.force);
  EXPECT_TRUE(line.help);
  EXPECT_TRUE(line.version);
  EXPECT_FALSE(line.toStdout);
  EXPECT_EQ(line.storedName, "n.wav");
  EXPECT_EQ(line.outputName, "o");
  EXPECT_TRUE(std::get<CommandLine>(parse(Program::Unpack, {"--stdout"})).toStdout);
  EXPECT_FALSE(line.targetSnr);
}

TEST(CommandLine, TakesATargetSnrWithARedparamButNoFactor) {
  for (const auto& [arguments, decibels] : std::vector<std::pair<std::vector<std::string>, double>>{
           {{"--snr", "40", "x.wav"}, 40.0},
           {{"x.wav", "0.5", "--snr", "32.5"}, 32.5},
           {{"--snr", "1e-3", "x.wav"}, 0.001},
       }) {
    const auto parsed = parse(Program::Pack, arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << arguments[1];
    EXPECT_EQ(std::get<CommandLine>(parsed).targetSnr, decibels) << arguments[1];
  }
}

TEST(CommandLine, TheLastOfMidpointAndNoMidpointWinsInBothPrograms) {
  struct Case {
    std::vector<std::string> arguments;
    bool midpoint;
  };
  const Case cases[] = {
      {{"x"}, false},
      {{"--midpoint", "x"}, true},
      {{"x", "--no-midpoint"}, false},
      {{"--midpoint", "x", "--no-midpoint"}, false},
      {{"--no-midpoint", "--midpoint", "x"}, true},
      {{"--", "--midpoint"}, false},  // a file name
  };
  for (const Program program : {Program::Pack, Program::Unpack}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.arguments));
      const auto parsed = parse(program, c.arguments);
      ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
      EXPECT_EQ(std::get<CommandLine>(parsed).midpoint, c.midpoint);
    }
  }
}

TEST(CommandLine, NamesEachFault) {
  struct Case {
    Program program;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Program::Pack, {"x.wav", "-o"}, "-o needs a name"},
      {Program::Unpack, {"--output"}, "--output needs a name"},
      {Program::Pack, {"--name"}, "--name needs a name"},
      {Program::Pack, {"-c", "-o", "y", "x.wav"}, "-c and -o cannot be used together"},
      {Program::Unpack,
       {"--name", "y", "x.SPQ"},
       "--name is an option of spqpack, not of spqunpack"},
      {Program::Pack, {"x.wav", "-j"}, "-j needs a number"},
      {Program::Unpack, {"x.SPQ", "--threads"}, "--threads needs a number"},
      {Program::Pack, {"x.wav", "--snr"}, "--snr needs a number"},
      {Program::Unpack,
       {"--snr", "40", "x.SPQ"},
       "--snr is an option of spqpack, not of spqunpack"},
      {Program::Pack, {"--snr", "4O", "x.wav"}, "--snr needs a number above 0, not \"4O\""},
      {Program::Pack, {"--snr", "", "x.wav"}, "--snr needs a number above 0, not \"\""},
      {Program::Pack, {"--snr", " 40", "x.wav"}, "--snr needs a number above 0, not \" 40\""},
      {Program::Pack, {"--snr", "0", "x.wav"}, "--snr needs a number above 0, not \"0\""},
      {Program::Pack, {"--snr", "-3", "x.wav"}, "--snr needs a number above 0, not \"-3\""},
      {Program::Pack, {"--snr", "inf", "x.wav"}, "--snr needs a number above 0, not \"inf\""},
      {Program::Pack, {"--snr", "nan", "x.wav"}, "--snr needs a number above 0, not \"nan\""},
      {Program::Pack, {"--snr", "1e999", "x.wav"}, "--snr needs a number above 0, not \"1e999\""},
      {Program::Pack,
       {"--snr", "40", "x.wav", "0", "0.01"},
       "--snr chooses the factor itself; give no factor with it: \"0.01\""},
      // What was typed is shown as names are, its control bytes escaped.
      {Program::Unpack,
       {"-j", "\033[2J", "x.SPQ"},
       "-j needs a number from 0 to 64, not \"\\033[2J\""},
      {Program::Pack,
       {"--snr", "\033]0;x\a", "x.wav"},
       "--snr needs a number above 0, not \"\\033]0;x\\007\""},
      {Program::Pack,
       {"--snr", "40", "x.wav", "0", "\u009b2J"},
       "--snr chooses the factor itself; give no factor with it: \"\\302\\2332J\""},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.program, c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineFault>(parsed)) << c.message;
    EXPECT_EQ(std::get<CommandLineFault>(parsed).message, c.message);
  }
}

TEST(CommandLine, TakesThreadCountsFromZeroToTheMost) {
  struct Case {
    std::string value;
    std::optional<int> threads;  // none: a fault
  };
  const std::vector<Case> cases = {
      {"0", 0},   {"1", 1}, {"7", 7},   {"64", 64}, {"007", 7},  {"65", {}},          {"-1", {}},
      {"+2", {}}, {"", {}}, {"2x", {}}, {" 2", {}}, {"1.0", {}}, {"99999999999", {}}, {"four", {}},
  };
  for (const Program program : {Program::Pack, Program::Unpack}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("-j \"" + c.value + "\"");
      const auto parsed = parse(program, {"-j", c.value, "x"});
      if (c.threads) {
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).threads, c.threads);
        EXPECT_EQ(std::get<CommandLine>(parsed).positional, std::vector<std::string>{"x"});
      } else {
        ASSERT_TRUE(std::holds_alternative<CommandLineFault>(parsed));
        EXPECT_EQ(std::get<CommandLineFault>(parsed).message,
                  "-j needs a number from 0 to 64, not \"" + c.value + "\"");
      }
    }
  }
  EXPECT_EQ(std::get<CommandLine>(parse(Program::Pack, {"--threads", "3"})).threads, 3);
  EXPECT_FALSE(std::get<CommandLine>(parse(Program::Pack, {"x"})).threads);
}

}  // namespace
}  // namespace spq
