#pragma once

#include <cstddef>
#include <string_view>

namespace spq {

// The columns that text, in UTF-8 as printableName gives it, takes on a
// terminal: one for most characters, none for a combining mark or a
// zero-width character, two for a wide character (CJK ideographs, kana,
// Hangul, fullwidth forms, emoji). Columns of a listing are padded by it, so
// that a name in Japanese or one with decomposed accents (as macOS stores
// them) keeps the columns after it in line.
std::size_t shownWidth(std::string_view text);

}  // namespace spq
