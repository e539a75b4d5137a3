// Compares a restored WAV file with its original, sample by sample.
#pragma once

#include <cstdint>
#include <string>

#include "edge_error.h"
#include "signal_to_noise.h"

namespace spq {

// How a WAV file falls short of the audio it declares.
struct Shortfall {
  bool holdsLess = false;           // it holds less audio than its data chunk declares:
  std::uint64_t declaredBytes = 0;  // this many bytes declared,
  std::int64_t heldBytes = 0;       // this many held
  bool endedEarly = false;          // it ended before the audio it held was read (cut meanwhile)
};

struct AudioComparison {
  std::int64_t originalSamples = 0;  // each file's data size / 2
  std::int64_t restoredSamples = 0;
  SignalToNoise snr;  // over the longer of the two lengths
  EdgeError edges;    // the same pairs, by their place in the blocks
  Shortfall original;
  Shortfall restored;
};

// Reads both files through WavAudio, as spqpack reads WAV files. Where one
// file is shorter than the other, or holds less than its header says, its
// missing samples count as zeros. Throws FileError (Open) when a file cannot
// be opened, FileError (Read) when one cannot be read, std::bad_alloc when
// memory runs out.
AudioComparison compareAudio(const std::string& original, const std::string& restored);

}  // namespace spq
