#pragma once

namespace spq {

// Runs spqpack with its command line; returns the exit status.
int runPack(int argc, char** argv);

}  // namespace spq
