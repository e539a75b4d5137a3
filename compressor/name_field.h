// The packed file's name field and the output name derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "packed_format.h"

namespace spq {

class NameField {
 public:
  // The first 80 bytes of name; the bytes after a shorter name are zero, a
  // name of 80 or more bytes fills the field with no zero byte.
  explicit NameField(std::string_view name);

  // The field as it is stored in the packed file.
  const std::array<std::uint8_t, packed::kNameSize>& bytes() const noexcept { return bytes_; }

  // The field's bytes before its first '.' followed by ".SPQ", so song.wav
  // gives song.SPQ, a.b.wav a.SPQ and dir.d/x.wav dir.SPQ. The search looks
  // at no more than the field and stops at its first zero byte; without a
  // '.' there is no output name.
  std::optional<std::string> outputName() const;

 private:
  std::array<std::uint8_t, packed::kNameSize> bytes_{};
};

}  // namespace spq
