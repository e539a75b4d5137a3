#pragma once

namespace spq {

// Runs spqunpack with its command line (the options, then the packed or
// coded files to restore, list or test; --help and --version wherever they
// stand); returns the exit status. Calls console::prepare() first.
int runUnpack(int argc, char** argv);

}  // namespace spq
