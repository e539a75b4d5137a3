// The packed file's name field: the input name that spqunpack restores the
// WAV file under.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "packed_format.h"

namespace spq {

class NameField {
 public:
  // A name of at most 80 bytes as it is, the bytes after a shorter one zero.
  // A longer name is replaced by its last path component (the text after its
  // last '/'), so that the field still holds the input's own file name; that
  // component fills the field the same way, cut to 80 bytes when it is
  // longer. An 80-byte field leaves no zero byte.
  explicit NameField(std::string_view name);

  // The field as it is stored in the packed file.
  const std::array<std::uint8_t, packed::kNameSize>& bytes() const noexcept { return bytes_; }

 private:
  std::array<std::uint8_t, packed::kNameSize> bytes_{};
};

}  // namespace spq
