/*
 * Checks two string functions in turn: one keeps the last component of a stored path, the other
 * decides whether a name can stand for a file in the current directory. Both are needed, since
 * stripping folders can still leave an empty name, "." or "..".
 */
#include "packed/restored_name.h"

#include <gtest/gtest.h>

namespace spq {
namespace {

TEST(RestoredName, KeepsOnlyTheLastComponentOfTheStoredName) {
  struct Case {
    std::string stored, output;
  };
  // Slash and backslash both end a component, even mixed in one name, but a colon does not.
  for (const Case& c :
       {Case{"song.wav", "song.wav"}, Case{"../evil.wav", "evil.wav"},
        Case{"../../.bashrc", ".bashrc"}, Case{"/tmp/x/evil.wav", "evil.wav"},
        Case{"sub/dir/ok.wav", "ok.wav"}, Case{"C:\\MUSIC\\SONG.WAV", "SONG.WAV"},
        Case{"mixed\\dir/and\\name.Wav", "name.Wav"}, Case{"C:SONG.WAV", "C:SONG.WAV"},
        Case{"\033[31m/\007bell.wav", "\007bell.wav"}, Case{"dir/", ""}, Case{"/", ""},
        Case{"", ""}, Case{"a/..", ".."}, Case{"a\\.", "."}}) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(restoredNameFor(c.stored), c.output);
  }
}

TEST(RestoredName, OnlyNamesOfAFileInTheCurrentDirectoryArePlain) {
  struct Case {
    std::string name;
    bool plain;
  };
  for (const Case& c : {Case{"", false}, Case{".", false}, Case{"..", false}, Case{"...", true},
                        Case{".hidden", true}, Case{"a", true}, Case{"song.wav", true}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isPlainFileName(c.name), c.plain);
  }
}

}  // namespace
}  // namespace spq
