// spqmeasure: what packing did to a file, as zeros, fidelity and size after
// compression.
//
//   spqmeasure [--csv] [--packed-only] [--compressors] original.wav packed.SPQ restored.wav [...]
//   spqmeasure --cut SECONDS input.wav output.wav
//   spqmeasure --help | --version
//
// For each triple, the packed file's blocks, the share of its stored values
// that are zero, the mean and longest run of zeros in its block area, the
// signal-to-noise ratio of the restored audio against the original, and
// the sizes of the packed file, of its coded form and of the original's
// audio as FLAC; then the same over all triples. The packed file is read
// once, in order, so it may be a stream. --compressors adds the sizes of
// the packed file and of the original after zstd, xz and gzip, run side by
// side; --csv prints the figures as CSV; --packed-only leaves out the
// original's compressed and FLAC sizes. --cut writes the first SECONDS of input's audio
// as a canonical WAV file. Status 0, or 1 with a message on standard error
// for a wrong command line, a file that cannot be opened or written, a
// packed file without the packed file's magic or an input to cut without a
// format.
#pragma once

namespace spq {

int runMeasure(int argc, char** argv);

}  // namespace spq
