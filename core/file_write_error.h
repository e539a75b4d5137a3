// Raised when a write to an output file, or its final flush and close, fails.
#pragma once

#include <stdexcept>
#include <string>

namespace spq {

class FileWriteError : public std::runtime_error {
 public:
  // name: the name of the output file whose write failed.
  explicit FileWriteError(const std::string& name) : std::runtime_error(name), name_(name) {}

  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};

}  // namespace spq
