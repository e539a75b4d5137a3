#include "program/shown_width.h"

#include <gtest/gtest.h>

#include <string>

namespace spq {
namespace {

TEST(ShownWidth, CountsTheColumnsATerminalGivesEachCharacter) {
  struct Case {
    std::string text;
    std::size_t columns;
  };
  for (const Case& c : {
           Case{"", 0}, Case{"song.SPQ", 8}, Case{"caf\u00e9.SPQ", 8},  // é precomposed
           Case{"cafe\u0301.SPQ", 8},                                   // e and a combining acute
           Case{"\u65e5\u672c\u8a9e.SPQ", 10},                          // ideographs, two each
           Case{"\uac00\u30ab\uff21", 6},     // Hangul, katakana, fullwidth A
           Case{"\U0001F3B5 \U00020000", 5},  // an emoji, an extension B ideograph
           Case{"a\u200bb", 2},               // a zero-width space
           Case{"\\033[31m", 8},              // an escape as printableName shows it
           Case{std::string("\x80x", 2), 2},  // a stray continuation byte
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shownWidth(c.text), c.columns);
  }
}

}  // namespace
}  // namespace spq
