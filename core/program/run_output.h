// The output file of a spqpack or spqunpack run, with the progress sent
// where it does not mix with it.
#pragma once

#include <string>

#include "files/output_file.h"
#include "program/console.h"

namespace spq {

// Standard output when toStdout (the progress then on standard error),
// otherwise a new file to be saved under name (the progress on standard
// output); no progress when quiet. Throws what OutputFile throws.
inline OutputFile openRunOutput(bool quiet, bool toStdout, const std::string& name) {
  console::setProgress(quiet      ? console::Progress::Off
                       : toStdout ? console::Progress::StandardError
                                  : console::Progress::StandardOutput);
  return toStdout ? OutputFile(kStandardOutput) : OutputFile(name);
}

}  // namespace spq
