// Raised when a file cannot be opened or created, read or written.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_messages.h"

namespace spq {

class FileError : public std::runtime_error {
 public:
  enum class Kind { Open, Read, Write };

  // name: the file name exactly as it was handed to the system (for an
  // output, the name it is saved under, never a temporary one). error: the
  // errno value that the failing call left, taken at that call before
  // anything else could change it; 0 when the system gave no reason.
  FileError(Kind kind, const std::string& name, int error)
      : std::runtime_error(name), kind_(kind), name_(name), error_(error) {}

  Kind kind() const noexcept { return kind_; }
  const std::string& name() const noexcept { return name_; }
  int error() const noexcept { return error_; }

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

  // The system's text for error ("No such file or directory"); empty when
  // there is none.
  std::string reason() const {
    return error_ == 0 ? std::string() : std::generic_category().message(error_);
  }

 private:
  Kind kind_;
  std::string name_;
  int error_;
};

}  // namespace spq
