#include "printable_name.h"

#include <gtest/gtest.h>

namespace spq {
namespace {

TEST(PrintableName, ControlBytesBecomeOctalEscapes) {
  struct Case {
    std::string name, shown;
  };
  for (const Case& c :
       {Case{"song.wav", "song.wav"}, Case{"\033[31mred.wav", "\\033[31mred.wav"},
        Case{"bell\a.wav", "bell\\007.wav"}, Case{std::string("nul\0x", 5), "nul\\000x"},
        Case{"tab\tnew\nline", "tab\\011new\\012line"}, Case{"del\x7F", "del\\177"},
        Case{"back\\slash é.wav", "back\\slash é.wav"}, Case{"", ""}}) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(printableName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace spq
