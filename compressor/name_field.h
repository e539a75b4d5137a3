// The packed file's name field: the input name that spqunpack restores the
// WAV file under.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codec/packed_format.h"

namespace spq {

class NameField {
 public:
  // A name of at most 80 bytes as it is, the bytes after a shorter one zero
  // (an 80-byte field leaves no zero byte). A longer name is replaced by its
  // file name, the text after its last '/' or '\' (what spqunpack restores
  // in any case), stored the same way when it fits. A file name longer than
  // the field is shortened: its extension (from its last '.') is kept and
  // its stem cut to whole UTF-8 characters so that both fit, so the restored
  // file still ends in ".wav" and holds no broken character. When not even
  // one character of the stem fits beside the extension, the file name as a
  // whole is cut to whole characters instead.
  explicit NameField(std::string_view name);

  // The field as it is stored in the packed file.
  const std::array<std::uint8_t, packed::kNameSize>& bytes() const noexcept { return bytes_; }

  // The stored name: the field up to its first zero byte.
  std::string_view storedName() const noexcept;

  // True when the file name had to be shortened to fit, so that spqunpack
  // will restore storedName() rather than the input's file name.
  bool shortened() const noexcept { return shortened_; }

 private:
  std::array<std::uint8_t, packed::kNameSize> bytes_{};
  bool shortened_ = false;
};

// The length of the longest start of text, at most limit bytes, that ends
// between two characters. Text is read as UTF-8: a lead byte with the
// continuation bytes it calls for is one character, and any other byte
// counts as a character of its own, so text in another encoding is still
// cut somewhere.
std::size_t wholeCharactersWithin(std::string_view text, std::size_t limit) noexcept;

}  // namespace spq
