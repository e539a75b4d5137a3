/*
 * Checks how the arguments typed for either program, Pack or Unpack, become a CommandLine or a
 * CommandLineFault holding one message. Most tests run a table of cases through the helper parse,
 * which builds an argv and calls parseCommandLine, then compare fields of the result or the exact
 * message text. The test of namesSeveralFiles instead fills in a CommandLine by hand. The tests
 * share no state, so they can run in any order.
 */
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace spq {
namespace {

// Takes the arguments by value because it adds to them and because argv needs writable characters.
// The strings and the pointer array die when this returns, so a result must not keep pointers into
// them.
std::variant<CommandLine, CommandLineFault> parse(Program program,
                                                  std::vector<std::string> arguments) {
  // Stands in for argv[0]. It has to go in before the pointers are collected, since inserting
  // moves the strings and would leave earlier pointers dangling.
  arguments.insert(arguments.begin(), "program");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  // argc counts the added program name, so {"-q", "x.wav"} gives 3. No null pointer follows the
  // last entry, so argc alone marks the end.
  return parseCommandLine(program, static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, SortsOptionsFromPositionalArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> positional;
  };
  // Options may stand between files, and a negative number after the file, such as -1 or -1e3,
  // stays positional for Pack. A lone "-" is positional too. The first "--" ends the options and
  // is dropped; a second one is kept as a plain argument.
  const std::vector<Case> cases = {
      {{"x.wav", "-1", "0.5"}, {"x.wav", "-1", "0.5"}},
      {{"-"}, {"-"}},
      {{"-q", "x.wav", "-c", "2"}, {"x.wav", "2"}},
      {{"--", "-q", "--help"}, {"-q", "--help"}},
      {{"-o", "-q", "x.wav"}, {"x.wav"}},  // a value is taken as typed
      {{"--", "-x.wav", "--"}, {"-x.wav", "--"}},
      {{"./-x.wav", "-0.5", "-1e3"}, {"./-x.wav", "-0.5", "-1e3"}},
      {{"a.wav", "b.wav", "-j4", "c.wav"}, {"a.wav", "b.wav", "c.wav"}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(Program::Pack, c.arguments);
    // std::get throws on the wrong alternative, so asserting first ends the test with a readable
    // failure that shows the first argument of the case.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << c.arguments.front();
    EXPECT_EQ(std::get<CommandLine>(parsed).positional, c.positional) << c.arguments.front();
  }
}

// Mixes short and long spellings in one call. Help and version come last and the fields before
// them must still be set, so neither cuts the parse short.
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
  // Needs its own parse because -c and -o together are a fault. It also shows that a line without
  // any file parses.
  EXPECT_TRUE(std::get<CommandLine>(parse(Program::Unpack, {"--stdout"})).toStdout);
  EXPECT_FALSE(line.targetSnr);
}

TEST(CommandLine, TakesValuesAttachedAndAfterEquals) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> outputName;
    std::optional<int> threads;
  };
  // An equals sign splits only at its first occurrence, so --output=a=b gives "a=b". A separate
  // value is taken whole even when it looks like an option: -o followed by --output=z names the
  // output "--output=z". Empty braces mean the option was not given.
  const std::vector<Case> cases = {
      {{"-oy.SPQ", "x.wav"}, "y.SPQ", {}},
      {{"--output=y.SPQ", "x.wav"}, "y.SPQ", {}},
      {{"--output=a=b", "x.wav"}, "a=b", {}},
      {{"-o", "--output=z", "x.wav"}, "--output=z", {}},
      {{"-j4", "x.wav"}, {}, 4},
      {{"--threads=4", "x.wav"}, {}, 4},
      {{"-j", "4", "x.wav"}, {}, 4},
  };
  for (const Program program : {Program::Pack, Program::Unpack}) {
    for (const Case& c : cases) {
      const auto parsed = parse(program, c.arguments);
      ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << c.arguments.front();
      const CommandLine& line = std::get<CommandLine>(parsed);
      EXPECT_EQ(line.outputName, c.outputName) << c.arguments.front();
      EXPECT_EQ(line.threads, c.threads) << c.arguments.front();
      // Shows that the value was consumed: for -j 4 x.wav, the 4 must not remain among the
      // positional arguments.
      EXPECT_EQ(line.positional, std::vector<std::string>{"x.wav"}) << c.arguments.front();
    }
  }
  const auto numbers = parse(Program::Pack, {"--redparam=-0.5", "--factor", "0.25", "--snr=3"});
  ASSERT_TRUE(std::holds_alternative<CommandLineFault>(numbers));  // --snr with --factor
  const auto both = parse(Program::Pack, {"--redparam=-0.5", "--factor", "0.25", "x"});
  const CommandLine& line = std::get<CommandLine>(both);
  // Exact comparison works here because -0.5 and 0.25 are both exact in binary. An option that was
  // never set would compare unequal to either.
  EXPECT_EQ(line.redparamOption, -0.5);
  EXPECT_EQ(line.factorOption, 0.25);
}

TEST(CommandLine, TellsOneFileAndItsNumbersFromSeveralFiles) {
  struct Case {
    Program program;
    std::vector<std::string> positional;
    bool several;
  };
  // Pack allows one file followed by at most two arguments that begin as numbers. "0,5" begins
  // with a digit and passes, "abc" does not, and a third number already makes it several files.
  // Unpack takes no numbers, so a second argument is always another file.
  const std::vector<Case> cases = {
      {Program::Pack, {"a.wav"}, false},
      {Program::Pack, {"a.wav", "0.5", "2"}, false},
      {Program::Pack, {"a.wav", "0,5", "1e"}, false},  // begin as numbers: warned of
      {Program::Pack, {"a.wav", "-1"}, false},
      {Program::Pack, {"a.wav", "b.wav"}, true},
      {Program::Pack, {"a.wav", "0", "abc"}, true},
      {Program::Pack, {"a.wav", "1", "2", "3"}, true},
      {Program::Unpack, {"a.SPQ"}, false},
      {Program::Unpack, {"a.SPQ", "b.SPQ"}, true},
  };
  for (const Case& c : cases) {
    // Built directly, without parsing, so that only the positional arguments and the program can
    // decide the answer.
    CommandLine line;
    line.positional = c.positional;
    EXPECT_EQ(namesSeveralFiles(c.program, line), c.several) << c.positional.back();
  }
}

// The first number after the file is the redparam and may accompany --snr, as 0.5 does here. A
// second number would be the factor, which is a fault tested in NamesEachFault.
TEST(CommandLine, TakesATargetSnrWithARedparamButNoFactor) {
  for (const auto& [arguments, decibels] : std::vector<std::pair<std::vector<std::string>, double>>{
           {{"--snr", "40", "x.wav"}, 40.0},
           {{"x.wav", "0.5", "--snr", "32.5"}, 32.5},
           {{"--snr", "1e-3", "x.wav"}, 0.001},
       }) {
    const auto parsed = parse(Program::Pack, arguments);
    // The message uses the second argument because the first is "--snr" in two of the cases. A new
    // case therefore needs at least two arguments.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << arguments[1];
    EXPECT_EQ(std::get<CommandLine>(parsed).targetSnr, decibels) << arguments[1];
  }
}

// With neither option the field is false. The order of the two options decides, wherever the file
// stands between them, and after "--" the text is only a file name.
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
  // The program is part of each case because the same argument can fail differently: -z alone is
  // refused by Unpack as an option of the other program, while -zq is unknown to both, so short
  // options are not bundled.
  struct Case {
    Program program;
    std::vector<std::string> arguments;
    std::string message;
  };
  // Messages are compared whole, so rewording one means changing it here. A missing value is
  // reported under the spelling typed, but the clash of -c and -o is reported in short form even
  // for --output=, whose empty value still counts as given. Numbers must fill the whole argument:
  // "4O" ends in a letter, " 40" starts with a space, and 1e999 is too large for a double. Unknown
  // long options are shown without their value, so --outptu=y becomes --outptu. Escapes are three
  // octal digits per byte, so the two UTF-8 bytes of U+009B appear as \302\233.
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
       {"--snr", "40", "x.wav", "0", "2\u009bJ"},
       "--snr chooses the factor itself; give no factor with it: \"2\\302\\233J\""},
      {Program::Pack,
       {"--snr=40", "x.wav", "0", "1"},
       "--snr chooses the factor itself; give no factor with it: \"1\""},
      {Program::Pack,
       {"--snr", "40", "--factor", "1", "x.wav"},
       "--snr chooses the factor itself; give no --factor with it"},
      {Program::Pack,
       {"--redparam=1", "x.wav", "0"},
       "--redparam and a redparam argument cannot be used together: \"0\""},
      {Program::Pack,
       {"--factor", "2", "x.wav", "0", "1"},
       "--factor and a factor argument cannot be used together: \"1\""},
      {Program::Pack, {"--factor", "abc", "x.wav"}, "--factor needs a number, not \"abc\""},
      {Program::Pack, {"--redparam=1e999", "x.wav"}, "--redparam needs a number, not \"1e999\""},
      // Options as users mistype them: never taken for a file.
      {Program::Pack, {"--quite", "x.wav"}, "unknown option: --quite"},
      {Program::Pack, {"x.wav", "--outptu=y"}, "unknown option: --outptu"},
      {Program::Pack, {"-9", "x.wav"}, "unknown option: -9"},
      {Program::Pack, {"x.wav", "-k"}, "unknown option: -k"},
      {Program::Pack, {"x.wav", "0", "-v"}, "unknown option: -v"},
      {Program::Pack, {"a.wav", "b.wav", "-x.wav"}, "unknown option: -x.wav"},
      {Program::Pack, {"-zq", "x.wav"}, "unknown option: -zq"},
      {Program::Unpack, {"-k", "x.SPQ"}, "unknown option: -k"},
      {Program::Unpack, {"x.SPQ", "-1"}, "unknown option: -1"},
      {Program::Unpack, {"-zq", "x.SPQ"}, "unknown option: -zq"},
      {Program::Unpack, {"-z", "x.SPQ"}, "-z is an option of spqpack, not of spqunpack"},
      {Program::Unpack, {"--snr=40", "x.SPQ"}, "--snr is an option of spqpack, not of spqunpack"},
      {Program::Unpack,
       {"x.SPQ", "--factor=2"},
       "--factor is an option of spqpack, not of spqunpack"},
      {Program::Pack, {"--quiet=1", "x.wav"}, "--quiet takes no value"},
      {Program::Unpack, {"--output=", "x.SPQ", "-c"}, "-c and -o cannot be used together"},
      {Program::Unpack, {"unknown\033", "--\033x"}, "unknown option: --\\033x"},
      // Several files take no option that names one output.
      {Program::Pack, {"-o", "y.SPQ", "a.wav", "b.wav"}, "-o names the output of one file"},
      {Program::Unpack, {"--output=y.wav", "a.SPQ", "b.SPQ"}, "-o names the output of one file"},
      {Program::Unpack, {"-c", "a.SPQ", "b.SPQ"}, "-c writes the output of one file"},
      {Program::Pack,
       {"--name", "n.wav", "a.wav", "b.wav"},
       "--name names the stored name of one file"},
      {Program::Pack,
       {"a.wav", "-", "b.wav"},
       "\"-\" (standard input) cannot be one of several files"},
      {Program::Unpack, {"a.SPQ", "-"}, "\"-\" (standard input) cannot be one of several files"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.program, c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineFault>(parsed)) << c.message;
    EXPECT_EQ(std::get<CommandLineFault>(parsed).message, c.message);
  }
}

// Both programs accept 0 to 64 inclusive, with leading zeros allowed. A sign, a space, a fraction
// or trailing text is a fault, and 99999999999, too large for a 32-bit int, must be refused and
// not wrap into range.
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
      // Passing the value as its own argument lets "" and "-1" reach -j. The -1 is then reported
      // as a bad thread count, not as an unknown option.
      const auto parsed = parse(program, {"-j", c.value, "x"});
      // Tests whether a count is expected, not its value, so the case expecting 0 still takes this
      // branch.
      if (c.threads) {
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).threads, c.threads);
        EXPECT_EQ(std::get<CommandLine>(parsed).positional, std::vector<std::string>{"x"});
      } else {
        ASSERT_TRUE(std::holds_alternative<CommandLineFault>(parsed));
        // The value can be pasted in unchanged because none of these cases holds control bytes,
        // which the message would show escaped.
        EXPECT_EQ(std::get<CommandLineFault>(parsed).message,
                  "-j needs a number from 0 to 64, not \"" + c.value + "\"");
      }
    }
  }
  EXPECT_EQ(std::get<CommandLine>(parse(Program::Pack, {"--threads", "3"})).threads, 3);
  // Without the option the field stays empty, which callers can tell apart from an explicit 0.
  EXPECT_FALSE(std::get<CommandLine>(parse(Program::Pack, {"x"})).threads);
}

}  // namespace
}  // namespace spq
