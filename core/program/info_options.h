// The options that make a program tell about itself and do nothing else:
// -h or --help, and --version, wherever they stand on the command line.
#pragma once

#include <string_view>

#include "program/command_line.h"

namespace spq {

// Writes text and a newline to standard output, which takes nothing else
// before it. The text is the run's output: throws FileError (Open, Write)
// carrying "standard output" when it is closed or the write fails (a full
// disk), so that the run does not end with status 0.
void printInfo(std::string_view text);

// Writes programName and the version (by printInfo, which throws).
void printVersion(std::string_view programName);

// When line asks for the help or the version, writes helpText, or
// programName and the version, to standard output (by printInfo, which
// throws) and returns true: the program then ends with status 0. Otherwise
// does nothing.
bool answerInfoOption(const CommandLine& line, std::string_view programName,
                      std::string_view helpText);

// The same for a program that reads its own options (spqmeasure): only
// when one of the three is its only argument.
bool answerInfoOption(int argc, char** argv, std::string_view programName,
                      std::string_view helpText);

}  // namespace spq
