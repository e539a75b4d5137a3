// Raised when bytes given as a coded (.SPQZ) file cannot be decoded.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace spq::spqz {

class CodedError : public std::runtime_error {
 public:
  enum class Kind {
    NotCoded,      // the bytes do not start with the coded form's magic
    WrongVersion,  // a version of the coded form that this library does not read
    Truncated,     // the coded data ends before its end
    Malformed,     // a field holds what no encoder writes, or bytes follow the end
    CheckFailed,   // the restored bytes do not match the stored length and CRC-32
  };

  explicit CodedError(Kind kind) : std::runtime_error(std::string(describe(kind))), kind_(kind) {}
  // Damage found in one segment of a version-2 file (counted from 1).
  CodedError(Kind kind, std::uint64_t segment)
      : std::runtime_error(std::string(describe(kind)) + " in segment " + std::to_string(segment)),
        kind_(kind),
        segment_(segment) {}

  Kind kind() const noexcept { return kind_; }
  // The damaged segment, counted from 1; 0 when none is named.
  std::uint64_t segment() const noexcept { return segment_; }

  // What failed, in a few words for a message after the file's name.
  static constexpr std::string_view describe(Kind kind) noexcept {
    switch (kind) {
      case Kind::NotCoded:
        return "not a .SPQZ file";
      case Kind::WrongVersion:
        return "a .SPQZ file of a version this program cannot read";
      case Kind::Truncated:
        return "damaged .SPQZ file: it is truncated";
      case Kind::Malformed:
        return "damaged .SPQZ file: its coded data is invalid";
      case Kind::CheckFailed:
        break;
    }
    return "damaged .SPQZ file: the check of the restored bytes failed";
  }

 private:
  Kind kind_;
  std::uint64_t segment_ = 0;
};

}  // namespace spq::spqz
