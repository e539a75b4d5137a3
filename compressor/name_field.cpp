/*
 * Fits a file name into a fixed-size byte field. A name that is too long first loses its
 * directories, then the end of its stem, so that the extension survives where possible. Cuts fall
 * between UTF-8 characters, and storedName reads the name back up to the first zero byte.
 */
#include "name_field.h"

#include <algorithm>
#include <string>

namespace spq {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence that begins with lead: 1 for ASCII and for a
// byte that begins none.
std::size_t sequenceLength(unsigned char lead) {
  // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only values past U+10FFFF,
  // so they count as single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Bytes of the character at the start of text.
std::size_t characterLength(std::string_view text) {
  // text must not be empty. A truncated or malformed sequence counts as one byte, so a scan always
  // advances.
  const std::size_t length = sequenceLength(static_cast<unsigned char>(text[0]));
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[i]))) return 1;
  }
  return length;
}

}  // namespace

// Returns the longest prefix, in bytes, that ends between characters and fits limit: "abc" plus a
// two-byte character gives 3 for a limit of 4.
std::size_t wholeCharactersWithin(std::string_view text, std::size_t limit) noexcept {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + characterLength(text.substr(end));
    if (next > limit) break;
    end = next;
  }
  return end;
}

NameField::NameField(std::string_view name) {
  // A zero byte ends the name as the system sees it.
  std::string_view used = name.substr(0, name.find('\0'));
  std::string shortenedName;
  if (used.size() > bytes_.size()) {
    const std::size_t separator = used.find_last_of("/\\");
    if (separator != std::string_view::npos) used.remove_prefix(separator + 1);
  }
  if (used.size() > bytes_.size()) {
    const std::size_t dot = used.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : used.substr(dot);
    const std::string_view stem = used.substr(0, used.size() - extension.size());
    // An extension that fills the field alone leaves no room for a stem; testing this first also
    // keeps the unsigned subtraction from wrapping.
    const std::size_t stemKept = extension.size() < bytes_.size()
                                     ? wholeCharactersWithin(stem, bytes_.size() - extension.size())
                                     : 0;
    // With no stem character kept, the name is cut from its end instead, extension included.
    if (stemKept > 0) {
      shortenedName = std::string(stem.substr(0, stemKept)) + std::string(extension);
    } else {
      shortenedName = used.substr(0, wholeCharactersWithin(used, bytes_.size()));
    }
    // used now views shortenedName, which is declared outside this block so that it lives until
    // the copy.
    used = shortenedName;
    shortened_ = true;
  }
  std::copy(used.begin(), used.end(), bytes_.begin());
}

// A name that fills the field has no zero byte, and the view then spans all of it. The view points
// into this object and must not outlive it.
std::string_view NameField::storedName() const noexcept {
  const auto end = std::find(bytes_.begin(), bytes_.end(), std::uint8_t{0});
  return {reinterpret_cast<const char*>(bytes_.data()),
          static_cast<std::size_t>(end - bytes_.begin())};
}

}  // namespace spq
