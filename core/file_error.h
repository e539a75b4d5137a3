// Raised when a file cannot be opened or created, read or written.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "messages.h"

namespace spq {

class FileError : public std::runtime_error {
 public:
  enum class Kind { Open, Read, Write };

  // name: the file name exactly as it was handed to the system (for an
  // output, the name it is saved under, never a temporary one).
  FileError(Kind kind, const std::string& name)
      : std::runtime_error(name), kind_(kind), name_(name) {}

  Kind kind() const noexcept { return kind_; }
  const std::string& name() const noexcept { return name_; }

  // What the report of this failure starts with, before the name.
  std::string_view prefix() const noexcept {
    switch (kind_) {
      case Kind::Open:
        return messages::kFileOpenError;
      case Kind::Read:
        return messages::kFileReadError;
      case Kind::Write:
        break;
    }
    return messages::kFileWriteError;
  }

 private:
  Kind kind_;
  std::string name_;
};

}  // namespace spq
