/*
 * Extends a run's environment for the fault-injection library and parses the counts that such a
 * run reports.
 */
#include "fault_run.h"

#include <fstream>

namespace spq::test {

RunOptions withFaults(RunOptions options, const std::vector<std::string>& variables) {
  options.environment.push_back(std::string("LD_PRELOAD=") + FAULT_INJECTION_PATH);
  options.environment.insert(options.environment.end(), variables.begin(), variables.end());
  return options;
}

FaultCounts readFaultCounts(const std::string& path) {
  FaultCounts counts;
  std::ifstream in(path);
  std::string word;
  long value = 0;
  // Takes pairs of a word and a number until one fails to parse; a count not found stays -1.
  while (in >> word >> value) {
    if (word == "mallocs") counts.mallocs = value;
    if (word == "writes") counts.writes = value;
  }
  return counts;
}

}  // namespace spq::test
