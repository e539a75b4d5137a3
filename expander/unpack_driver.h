#pragma once

namespace spq {

// Runs spqunpack with its command line "spqunpack infile.spq" (or --help,
// --version as the only argument); returns the exit status. Calls
// console::prepare() first.
int runUnpack(int argc, char** argv);

}  // namespace spq
