#include "info_options.h"

#include <string>

#include "console.h"
#include "version.h"

namespace spq {

bool answerInfoOption(const CommandLine& line, std::string_view programName,
                      std::string_view helpText) {
  if (line.help) {
    console::printLine(helpText);
    return true;
  }
  if (line.version) {
    console::printLine(std::string(programName) + " " + std::string(kVersion));
    return true;
  }
  return false;
}

bool answerInfoOption(int argc, char** argv, std::string_view programName,
                      std::string_view helpText) {
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  CommandLine line;
  line.help = option == "--help" || option == "-h";
  line.version = option == "--version";
  return answerInfoOption(line, programName, helpText);
}

}  // namespace spq
