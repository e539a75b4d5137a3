/*
 * Reports a refused command line on standard error, leaving out an empty message.
 */
#include "program/program_prologue.h"

namespace spq {

int refuseCommandLine(const ProgramTexts& texts, std::string_view message) {
  if (!message.empty()) console::error(message);
  console::error(texts.usage);
  return kExitFailure;
}

}  // namespace spq
