/*
 * Answers help and version requests on standard output through an OutputFile; the argv form fills
 * a CommandLine and leaves the choice to the other overload, whose true tells the caller that an
 * answer was written.
 */
#include "program/info_options.h"

#include <cstdint>
#include <span>
#include <string>

#include "files/output_file.h"
#include "program/version.h"

namespace spq {

void printInfo(std::string_view text) {
  OutputFile out(kStandardOutput);
  const std::string line = std::string(text) + "\n";
  out.write(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  out.commit();
}

void printVersion(std::string_view programName) {
  printInfo(std::string(programName) + " " + std::string(kVersion));
}

bool answerInfoOption(const CommandLine& line, std::string_view programName,
                      std::string_view helpText) {
  // Help comes first, so with both flags set no version is printed.
  if (line.help) {
    printInfo(helpText);
    return true;
  }
  if (line.version) {
    printVersion(programName);
    return true;
  }
  return false;
}

bool answerInfoOption(int argc, char** argv, std::string_view programName,
                      std::string_view helpText) {
  // Only a lone argument counts: "--help x" makes argc 3 and gives false.
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  CommandLine line;
  line.help = option == "--help" || option == "-h";
  line.version = option == "--version";
  return answerInfoOption(line, programName, helpText);
}

}  // namespace spq
