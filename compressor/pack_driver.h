#pragma once

namespace spq {

// Runs spqpack with its command line, "spqpack infile.wav [redparam factor]"
// (or --help, or --version, as the only argument); returns the exit status.
//
// Packs infile.wav into the .SPQ file that its name gives: the header (magic,
// name field, factor, the input's 44 header bytes), then one block per 512
// samples, showing one "*" per block. A command-line error, a file that
// cannot be opened or written, an output that would be the input itself
// and lack of memory are reported on standard error and give status 1; a
// non-canonical header, number arguments that are not plain decimal numbers,
// arguments after the third, input shorter than its data size and
// coefficient parts limited to +-32767 are warned of and still give status 0.
int runPack(int argc, char** argv);

}  // namespace spq
