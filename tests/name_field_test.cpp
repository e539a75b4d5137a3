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
      {std::string(80, 'n') + ".wav", std::string(80, 'n') + ".SPQ", std::string(80, 'n')},
      {"d/" + longFile, "d/" + std::string(90, 'f') + ".SPQ", longFile.substr(0, 80)},
      {longDir + "noext", std::nullopt, "noext"},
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

}  // namespace
}  // namespace spq
