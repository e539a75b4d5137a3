// Raised when a file cannot be opened for reading or created for writing.
#pragma once

#include <stdexcept>
#include <string>

namespace spq {

class FileOpenError : public std::runtime_error {
 public:
  // name: the file name exactly as it was handed to the system.
  explicit FileOpenError(const std::string& name) : std::runtime_error(name), name_(name) {}

  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};

}  // namespace spq
