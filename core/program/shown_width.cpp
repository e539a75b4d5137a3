#include "program/shown_width.h"

#include <algorithm>
#include <array>
#include <span>

namespace spq {
namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Combining marks and zero-width characters in the blocks where names meet
// them; a terminal draws them over the character before or not at all.
constexpr std::array<CodeRange, 9> kZeroWidth = {{
    {0x0300, 0x036F},  // combining diacritical marks
    {0x0483, 0x0489},  // Cyrillic combining marks
    {0x0591, 0x05BD},  // Hebrew points
    {0x064B, 0x065F},  // Arabic vowel marks
    {0x1AB0, 0x1AFF},  // combining diacritical marks, extended
    {0x1DC0, 0x1DFF},  // combining diacritical marks, supplement
    {0x200B, 0x200F},  // zero-width space, joiners, direction marks
    {0x20D0, 0x20FF},  // combining marks for symbols
    {0xFE00, 0xFE0F},  // variation selectors
}};

// The East Asian wide and fullwidth characters and the emoji that
// terminals draw in two columns.
constexpr std::array<CodeRange, 14> kDoubleWidth = {{
    {0x1100, 0x115F},    // Hangul jamo
    {0x2E80, 0x303E},    // CJK radicals, punctuation
    {0x3041, 0x33FF},    // kana, CJK symbols
    {0x3400, 0x4DBF},    // CJK ideographs, extension A
    {0x4E00, 0x9FFF},    // CJK ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFF60},    // fullwidth forms
    {0xFFE0, 0xFFE6},    // fullwidth signs
    {0x1F300, 0x1F64F},  // pictographs, emoticons
    {0x1F900, 0x1F9FF},  // supplemental pictographs
    {0x20000, 0x3FFFD},  // CJK ideographs, extensions B and on
}};

bool within(char32_t code, std::span<const CodeRange> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [code](const CodeRange& range) {
    return code >= range.first && code <= range.last;
  });
}

int columnsOf(char32_t code) {
  if (within(code, kZeroWidth)) return 0;
  if (within(code, kDoubleWidth)) return 2;
  return 1;
}

}  // namespace

std::size_t shownWidth(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The sequence's length by its lead byte (a stray continuation byte,
    // which printableName never leaves, counts as one); its value from the
    // bits that lead and continuation bytes carry.
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
      code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    columns += static_cast<std::size_t>(columnsOf(code));
    at += length;
  }
  return columns;
}

}  // namespace spq
