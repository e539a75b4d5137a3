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

bool answerInfoOption(bool help, bool version, std::string_view programName,
                      std::string_view helpText) {
  if (help) {
    printInfo(helpText);
    return true;
  }
  if (version) {
    printVersion(programName);
    return true;
  }
  return false;
}

bool answerInfoOption(int argc, char** argv, std::string_view programName,
                      std::string_view helpText) {
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  return answerInfoOption(option == "--help" || option == "-h", option == "--version", programName,
                          helpText);
}

}  // namespace spq
