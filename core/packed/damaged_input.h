// Raised when an input's bytes cannot be what its kind says: a coded
// (.SPQZ) file that is truncated, damaged or of an unknown version.
#pragma once

#include <stdexcept>
#include <string>

namespace spq {

class DamagedInput : public std::runtime_error {
 public:
  // name: the input's name as shown in messages; problem: what failed
  // ("damaged .SPQZ file: it is truncated").
  DamagedInput(const std::string& name, const std::string& problem)
      : std::runtime_error(problem), name_(name) {}

  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};

}  // namespace spq
