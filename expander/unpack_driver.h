#pragma once

namespace spq {

// Runs spqunpack with its command line; returns the exit status.
int runUnpack(int argc, char** argv);

}  // namespace spq
