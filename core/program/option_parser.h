// One reading of a command line for every program: each program gives its
// options as a table, and the parser sorts the arguments into options, which
// it hands to the program one by one in the order typed, and positional
// arguments. Every fault is one line ("-o needs a name"), the first one met.
//
// An argument that begins with '-' is an option; "-" alone (standard input)
// is positional, and "--" ends the options: every argument after it is
// positional. A long option may take its value after '=' ("--output=x")
// where the program's rules allow it; a short one takes it attached
// ("-ox") or as the next argument.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace spq {

// One spelling of an option in a program's table.
struct OptionSpec {
  std::string_view spelling;  // "-o", "--output"
  int id;                     // what the program calls the option (its own enum)
  // What its value is called in "-o needs a name"; empty for a flag.
  std::string_view value = "";
  // The values it takes, for "--snr needs a number above 0, not ..."; empty
  // when it takes any.
  std::string_view range = "";
  // The one program that takes it, when the table serves several: another
  // is refused with "-z is an option of spqpack, not of spqunpack", so that
  // a slip is never taken for a file name. Empty: every program takes it.
  std::string_view program = "";
  // The spelling that messages give it, when not its own (spqz's --output
  // is "-o" in "-o needs the name of the output file").
  std::string_view shownAs = "";
  // Every argument after it is positional, as after "--": an option that
  // stands for a command of its own (spqmeasure --cut SECONDS IN OUT).
  bool endsOptions = false;
};

// A table entry by the program's own name for the option (an enum's
// value): option("-j", OptionId::Threads, "a number", " from 0 to 64").
template <class Id>
constexpr OptionSpec option(std::string_view spelling, Id id, std::string_view value = "",
                            std::string_view range = "", std::string_view program = "") {
  return OptionSpec{spelling, static_cast<int>(id), value, range, program};
}

// How one program reads its command line.
struct OptionRules {
  std::string_view program = "";  // the program reading: "spqunpack"
  std::span<const OptionSpec> options = {};
  // "--output=x" gives a long option its value, "--force=1" is a fault.
  bool valueAfterEquals = true;
  // As gzip: "-dk" is "-d -k", and a short option that takes a value takes
  // the rest of the argument or the next one ("-ko NAME", "-kNAME"). A
  // letter that is no option is a fault. Without it, a short option with
  // more after it that takes no value ("-qc") is no option (see
  // ReadArguments::optionLike).
  bool groupsShortOptions = false;
  // The first positional argument ends the options ("--csv" after a file
  // name is a file).
  bool optionsBeforeFiles = false;
};

// What is wrong with a command line, as one line for standard error; empty
// when the program's usage alone tells.
struct CommandLineFault {
  std::string message;
};

// "unknown option: SPELLING", the spelling shown as printableName shows it.
CommandLineFault unknownOption(std::string_view spelling);

// The arguments that are no options.
struct ReadArguments {
  std::vector<std::string> positional;  // as typed
  // The indexes in positional of those that begin with '-' and are no
  // option of the table ("-1", "-qc"): the program judges them, as it
  // knows what stands at each place (spqpack takes negative numbers).
  std::vector<std::size_t> optionLike;
};

// Takes one option, its value empty for a flag; false when the value is
// not one that the option takes.
using OptionTaker = std::function<bool(int id, std::string_view value)>;

// Reads argv[1] onwards by rules, handing each option to take in the order
// typed. A fault: an unknown option, an option of another program, one that
// needs a value and has none or takes none and has one ("-f takes no
// value"), or a value that take refuses.
std::variant<ReadArguments, CommandLineFault> readArguments(const OptionRules& rules, int argc,
                                                            char** argv, const OptionTaker& take);

}  // namespace spq
