// Runs a built program with the fault-injection library (tests/fault_injection/)
// preloaded and told where to fail or stop by environment variables.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

namespace spq::test {

// options with LD_PRELOAD and the given variables ("SPQ_FAULT_...=value")
// added to its environment.
RunOptions withFaults(RunOptions options, const std::vector<std::string>& variables);

// What the library counted in a run that had SPQ_FAULT_REPORT=path.
struct FaultCounts {
  long mallocs = -1;  // calls of malloc from the start of main to its end
  long writes = -1;   // writes to files opened for writing
};
FaultCounts readFaultCounts(const std::string& path);

}  // namespace spq::test
