// spqpack --snr DB: the step chosen for a target SNR before the packed file
// is made, and what the user is told about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace spq {

class WAVFile;
struct WavLayout;

// The redparam of a run with --snr: --redparam's value or the second
// positional argument's when there is one, 0 (no coefficient zeroed)
// otherwise.
double targetSnrRedparam(const CommandLine& line);

// The step for line.targetSnr, searched for in passes over the input that
// reader has open (its layout accepted; shownInput is its name in
// messages). Writes one line on standard error with the step, the predicted
// and the measured SNR and the passes (none with -q). Returns nothing, the
// reason written on standard error, when the input cannot be read again (a
// stream), is silent, or cannot reach the target with any usable step.
// Throws FileError when the input cannot be read, std::bad_alloc.
std::optional<double> stepForTargetSnr(const CommandLine& line, std::string_view shownInput,
                                       WAVFile& reader, const WavLayout& layout);

}  // namespace spq
