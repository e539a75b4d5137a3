#include "files/printable_name.h"

#include <gtest/gtest.h>

namespace spq {
namespace {

TEST(PrintableName, ControlsAndBytesOfNoUtf8CharacterBecomeOctalEscapes) {
  struct Case {
    std::string name, shown;
  };
  for (const Case& c :
       {Case{"song.wav", "song.wav"}, Case{"\033[31mred.wav", "\\033[31mred.wav"},
        Case{"bell\a.wav", "bell\\007.wav"}, Case{std::string("nul\0x", 5), "nul\\000x"},
        Case{"tab\tnew\nline", "tab\\011new\\012line"}, Case{"del\x7F", "del\\177"},
        Case{"back\\slash é.wav", "back\\slash é.wav"}, Case{"", ""},
        // UTF-8 is kept, up to its longest characters.
        Case{"\u00e9t\u00e9 \u20ac \U0001F3B5 \U0010FFFF.wav",
             "\u00e9t\u00e9 \u20ac \U0001F3B5 \U0010FFFF.wav"},
        // The C1 controls in UTF-8: CSI (U+009B) is ESC [ to a terminal.
        Case{"\u009b2Jx", "\\302\\2332Jx"},
        Case{"\u0080\u009f\u00a0", "\\302\\200\\302\\237\u00a0"},
        // Bytes of no UTF-8 character: Latin-1, stray continuation bytes, a
        // raw 8-bit CSI, sequences cut short, overlong forms, surrogates,
        // values beyond U+10FFFF.
        Case{"caf\xe9.wav", "caf\\351.wav"}, Case{"\x9b[2J", "\\233[2J"},
        Case{"\x80\xbf", "\\200\\277"}, Case{"cut\xe2\x82", "cut\\342\\202"},
        Case{"\xe2\x82x", "\\342\\202x"}, Case{"\xc0\xaf", "\\300\\257"},
        Case{"\xe0\x80\xaf", "\\340\\200\\257"}, Case{"\xf0\x80\x80\xaf", "\\360\\200\\200\\257"},
        Case{"\xed\xa0\x80", "\\355\\240\\200"}, Case{"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
        Case{"\xf5\x80", "\\365\\200"}, Case{"\xff\xfe", "\\377\\376"},
        // A lead byte that starts no whole character is escaped alone, and
        // the character after it kept.
        Case{"\xe2\u00e9", "\\342\u00e9"}}) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(printableName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace spq
