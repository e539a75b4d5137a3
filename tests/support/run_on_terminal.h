// Runs a built program on a pseudo-terminal, as a person at a terminal
// would: standard input, output and error all on the terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace spq::test {

struct TerminalResult {
  int status = -1;     // exit status, or -1 when the program did not exit normally
  std::string screen;  // everything the program wrote to the terminal
};

// Runs program with arguments in workingDirectory. Once the terminal shows
// prompt, types answer (a line with its newline, or "\x04" for the end of
// the input); with no prompt given, types nothing.
TerminalResult runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory, const std::string& prompt = {},
                             const std::string& answer = {});

}  // namespace spq::test
