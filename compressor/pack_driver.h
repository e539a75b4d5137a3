#pragma once

namespace spq {

// Runs spqpack with its command line, "spqpack infile.wav [redparam factor]"
// with options (or --help, or --version); returns the exit status. With
// --snr DB the factor is the step that step_search.h finds for DB.
//
// Packs infile.wav into the .SPQ file that its name gives: the header (magic,
// name field, factor, a canonical 44-byte WAV header), then one block per 512
// samples of its data chunk, showing one "*" per block. A command-line
// error, a file that is no 16-bit PCM WAV file or holds more than 0xFFFFFFFF
// bytes of audio (each refusal with a line on what was found), a file that
// cannot be opened or written, an output that would be the input itself and
// lack of memory are reported on standard error and give status 1; a layout
// other than the canonical one, number arguments that are not plain decimal
// numbers, arguments after the third, a data chunk shorter than declared (or
// a crashed recording's, declaring 0) and coefficient parts limited to
// +-32767 are warned of and still give status 0.
int runPack(int argc, char** argv);

}  // namespace spq
