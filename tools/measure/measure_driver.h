// spqmeasure: how far packing reduced audio to zeros and how much fidelity
// that cost.
//
//   spqmeasure original.wav packed.SPQ restored.wav [original packed restored ...]
//
// For each triple, the packed file's blocks, the share of its stored values
// that are zero, the mean and longest run of zeros in its block area, and
// the signal-to-noise ratio of the restored audio against the original;
// then the same over all triples. Status 0, or 1 with a message on standard
// error for a wrong command line, a file that cannot be opened or a packed
// file without the packed file's magic.
#pragma once

namespace spq {

int runMeasure(int argc, char** argv);

}  // namespace spq
