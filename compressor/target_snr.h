// spqpack --snr DB: the step chosen for a target SNR before the packed file
// is made, and what the user is told about it.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/command_line.h"
#include "sample_checksum.h"

namespace spq {

class WAVFile;
struct WavLayout;

// The redparam of a run with --snr: --redparam's value or the second
// positional argument's when there is one, 0 (no coefficient zeroed)
// otherwise.
double targetSnrRedparam(const CommandLine& line);

// The step found for a target, and what it was found on.
struct SearchedStep {
  double step = 0.0;
  SampleChecksum audio;   // of the Samples that the search read
  struct stat opened {};  // the input as the search began
};

// The step for line.targetSnr, searched for in passes over the input that
// reader has open (its layout accepted; shownInput is its name in
// messages). Writes one line on standard error with the step, the predicted
// and the measured SNR and the passes (-q keeps it). Returns nothing, the
// reason written on standard error, when the input cannot be read again (a
// stream), is silent, cannot reach the target with any usable step, or
// changed while the search read it. Throws FileError when the input cannot
// be read, std::bad_alloc.
std::optional<SearchedStep> stepForTargetSnr(const CommandLine& line, std::string_view shownInput,
                                             WAVFile& reader, const WavLayout& layout);

// True when the packing did not read the audio that the search did: its
// Samples (packed) differ, or the file that reader has open has another
// size or modification time now (a write the Samples do not show, in the
// header, say). When true, writes "NAME: changed while it was read; pack it
// again" on standard error. Throws FileError when the system cannot tell of
// the file.
bool changedSinceSearch(const SearchedStep& searched, std::string_view shownInput,
                        const WAVFile& reader, const SampleChecksum& packed);

}  // namespace spq
