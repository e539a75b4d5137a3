// The names spqpack derives from its input name: the packed file's name and
// the name field stored in it.
#include "name_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "packed_name.h"

namespace spq {
namespace {

TEST(Names, PackedNameAndNameFieldOfAnInputName) {
  struct Case {
    std::string input;
    std::optional<std::string> packed;  // no packed name: the input is refused
    std::string stored;                 // the field's bytes up to its zero padding
  };
  const std::string n76(76, 'n');
  const std::string longDir = std::string(150, 'd') + ".x/" + std::string(40, 'e') + "/";
  const std::string longFile = std::string(90, 'f') + ".wav";
  const Case cases[] = {
      {"song.wav", "song.SPQ", "song.wav"},
      {"song.mp3", "song.SPQ", "song.mp3"},
      {"a.b.wav", "a.SPQ", "a.b.wav"},
      {"song.", "song.SPQ", "song."},
      {".wav", ".SPQ", ".wav"},
      // The '.' is searched in the last component only; the directory part stays.
      {"./a.wav", "./a.SPQ", "./a.wav"},
      {"../d/x.wav", "../d/x.SPQ", "../d/x.wav"},
      {"dir.d/x.wav", "dir.d/x.SPQ", "dir.d/x.wav"},
      {"a/./b/../c.wav", "a/./b/../c.SPQ", "a/./b/../c.wav"},
      {"/tmp/Song.WAV", "/tmp/Song.SPQ", "/tmp/Song.WAV"},
      {"d/.hidden.wav", "d/.SPQ", "d/.hidden.wav"},
      {"song", std::nullopt, "song"},
      {"", std::nullopt, ""},
      {"dir.d/noext", std::nullopt, "dir.d/noext"},
      {"x.wav/", std::nullopt, "x.wav/"},
      {".", std::nullopt, "."},
      {"..", std::nullopt, ".."},
      {"a.b/..", std::nullopt, "a.b/.."},
      // Exactly 80 bytes: stored whole, with no zero byte.
      {n76 + ".wav", n76 + ".SPQ", n76 + ".wav"},
      {"d/" + std::string(74, 'n') + ".wav", "d/" + std::string(74, 'n') + ".SPQ",
       "d/" + std::string(74, 'n') + ".wav"},
      // Longer: the last component is stored; the '.' is found past byte 80.
      {longDir + "song.wav", longDir + "song.SPQ", "song.wav"},
      {longDir + "C:\\MUSIC\\SONG.WAV", longDir + "C:\\MUSIC\\SONG.SPQ", "SONG.WAV"},
      {longDir + "noext", std::nullopt, "noext"},
      // A file name longer than the field keeps its extension.
      {std::string(80, 'n') + ".wav", std::string(80, 'n') + ".SPQ", std::string(76, 'n') + ".wav"},
      {"d/" + longFile, "d/" + std::string(90, 'f') + ".SPQ", std::string(76, 'f') + ".wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    EXPECT_EQ(packedNameFor(c.input), c.packed);
    const NameField field(c.input);
    ASSERT_EQ(field.bytes().size(), 80u);
    ASSERT_LE(c.stored.size(), 80u);
    EXPECT_EQ(std::string(field.bytes().begin(), field.bytes().begin() + c.stored.size()),
              c.stored);
    EXPECT_TRUE(std::all_of(field.bytes().begin() + c.stored.size(), field.bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// File names that must be shortened, in UTF-8 and other bytes: the stem is
// cut between characters, the extension kept whole, and the stored name is
// what spqunpack restores.
TEST(Names, ALongFileNameKeepsItsExtensionAndWholeCharacters) {
  const std::string e = "\xC3\xA9";             // é, 2 bytes
  const std::string yen = "\xE5\x86\x86";       // 円, 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
  struct Case {
    const char* what;
    std::string input;
    std::string stored;
  };
  const Case cases[] = {
      {"81 bytes", std::string(77, 'a') + ".wav", std::string(76, 'a') + ".wav"},
      {"a 2-byte character across the cut", std::string(75, 'a') + e + "zz.wav",
       std::string(75, 'a') + ".wav"},
      {"a 2-byte character just before the cut", std::string(74, 'a') + e + "zz.wav",
       std::string(74, 'a') + e + ".wav"},
      {"3-byte characters only, cut inside the 26th",
       [&] {
         std::string n;
         for (int i = 0; i < 30; ++i) n += yen;
         return n + ".wav";
       }(),
       [&] {
         std::string n;
         for (int i = 0; i < 25; ++i) n += yen;
         return n + ".wav";
       }()},
      {"4-byte characters, 3 bytes of the 20th would fit",
       [&] {
         std::string n;
         for (int i = 0; i < 25; ++i) n += clef;
         return "x/" + n + "-mix.wav";
       }(),
       [&] {
         std::string n;
         for (int i = 0; i < 19; ++i) n += clef;
         return n + ".wav";
       }()},
      {"a multi-byte extension, kept whole", std::string(90, 'a') + "." + yen + yen,
       std::string(73, 'a') + "." + yen + yen},
      {"the last '.' begins the extension", std::string(90, 'a') + ".take2.wav",
       std::string(76, 'a') + ".wav"},
      {"no '.' at all: cut to whole characters", std::string(79, 'a') + e + "bbbb",
       std::string(79, 'a')},
      {"an extension with no room for the stem: cut as a whole", "ab." + std::string(90, 'x'),
       "ab." + std::string(77, 'x')},
      {"bytes that are no UTF-8 count one each", std::string(76, 'a') + "\xE9\xE9zz.wav",
       std::string(76, 'a') + ".wav"},
      {"Latin-1 bytes that look like continuations", "\xB0" + std::string(85, 'a') + ".wav",
       "\xB0" + std::string(75, 'a') + ".wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NameField field(c.input);
    EXPECT_TRUE(field.shortened());
    EXPECT_EQ(field.storedName(), c.stored);
    EXPECT_LE(field.storedName().size(), 80u);
  }
  EXPECT_FALSE(NameField(std::string(76, 'a') + ".wav").shortened());
  EXPECT_FALSE(NameField(std::string(200, 'd') + "/" + std::string(76, 'a') + ".wav").shortened());
}

}  // namespace
}  // namespace spq
