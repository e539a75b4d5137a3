// Compares a restored WAV file with its original, sample by sample.
#pragma once

#include <cstdint>
#include <string>

#include "edge_error.h"
#include "signal_to_noise.h"

namespace spq {

struct AudioComparison {
  std::int64_t originalSamples = 0;  // each file's data size / 2
  std::int64_t restoredSamples = 0;
  SignalToNoise snr;               // over the longer of the two lengths
  EdgeError edges;                 // the same pairs, by their place in the blocks
  bool originalTruncated = false;  // a file holds less data than its header says
  bool restoredTruncated = false;
};

// Reads both files through WavAudio, as spqpack reads WAV files. Where one
// file is shorter than the other, or holds less than its header says, its
// missing samples count as zeros. Throws FileError (Open) when a file cannot
// be opened, FileError (Read) when one cannot be read, std::bad_alloc when
// memory runs out.
AudioComparison compareAudio(const std::string& original, const std::string& restored);

}  // namespace spq
