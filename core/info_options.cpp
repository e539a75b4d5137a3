/*
 * Matches the lone argument exactly and prints the answer through console.
 */
#include "info_options.h"

#include <string>

#include "console.h"
#include "version.h"

namespace spq {

bool answerInfoOption(int argc, char** argv, std::string_view programName,
                      std::string_view helpText) {
  // argc counts the program name too; the test also guards the read of argv[1] below.
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  if (option == kHelpOption) {
    console::printLine(helpText);
    return true;
  }
  if (option == kVersionOption) {
    console::printLine(std::string(programName) + " " + std::string(kVersion));
    return true;
  }
  return false;
}

}  // namespace spq
