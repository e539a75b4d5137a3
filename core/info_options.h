// The two options that each program answers when one of them is its only
// argument. Neither can be a real input name: "--help" has no '.', and a
// file of that name can still be given as "./--help".
#pragma once

#include <string_view>

namespace spq {

inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";

// When the command line is exactly "program --help" or "program --version",
// writes helpText, or programName and the version, to standard output and
// returns true: the program then ends with status 0. Otherwise does nothing.
bool answerInfoOption(int argc, char** argv, std::string_view programName,
                      std::string_view helpText);

}  // namespace spq
