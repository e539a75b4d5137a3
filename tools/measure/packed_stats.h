// Figures of a packed file's block area: how many blocks it holds and how
// its stored values fall into zeros and runs of zeros.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zero_runs.h"

namespace spq {

struct PackedStats {
  std::int64_t blocks = 0;           // those spqunpack restores (packed_extent.h)
  std::int64_t declaredSamples = 0;  // those its WAV header declares
  ZeroRuns zeros;                    // over all stored values of those blocks, in file order
  bool truncated = false;            // the file holds less than its header declares
};

// Reads the packed file name; a coded (.SPQZ) one is read as the packed
// file it stands for, checked whole. The blocks counted are those the
// copied WAV header's data size declares, as far as the file holds them:
// the extent by which spqunpack restores it. The values missing from a
// last block cut short count as zeros, as spqunpack decodes them. Returns
// nothing when the packed file does not start with its magic. Throws
// FileError (Open, Read) when name cannot be opened or read, DamagedInput
// for a damaged coded file, std::bad_alloc when memory runs out.
std::optional<PackedStats> measurePacked(const std::string& name);

}  // namespace spq
