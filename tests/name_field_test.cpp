#include "name_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace spq {
namespace {

TEST(NameField, HoldsTheFirst80BytesZeroPadded) {
  struct Case {
    std::string name, stored;  // stored: the field's bytes up to its zero padding
  };
  const std::string eighty = std::string(76, 'n') + ".wav";
  for (const Case& c :
       {Case{"TEST.WAV", "TEST.WAV"}, Case{"", ""}, Case{eighty, eighty},
        Case{eighty + "x", eighty}, Case{std::string(200, 'z'), std::string(80, 'z')}}) {
    SCOPED_TRACE(c.name);
    const NameField field(c.name);
    ASSERT_EQ(field.bytes().size(), 80u);
    EXPECT_EQ(std::string(field.bytes().begin(), field.bytes().begin() + c.stored.size()),
              c.stored);
    EXPECT_TRUE(std::all_of(field.bytes().begin() + c.stored.size(), field.bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(NameField, OutputNameEndsTheFieldAtItsFirstDot) {
  struct Case {
    std::string name;
    std::optional<std::string> output;
  };
  for (const Case& c : {
           Case{"song.wav", "song.SPQ"},
           Case{"x.wav", "x.SPQ"},
           Case{"song.mp3", "song.SPQ"},
           Case{"a.b.wav", "a.SPQ"},
           Case{"song.", "song.SPQ"},
           Case{".wav", ".SPQ"},
           Case{"../x.wav", ".SPQ"},
           Case{"dir.d/x.wav", "dir.SPQ"},
           Case{"/tmp/Song.WAV", "/tmp/Song.SPQ"},
           Case{"song", std::nullopt},
           Case{"", std::nullopt},
           Case{std::string(79, 'n') + ".wav", std::string(79, 'n') + ".SPQ"},
           Case{std::string(80, 'n') + ".wav", std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameField(c.name).outputName(), c.output);
  }
}

}  // namespace
}  // namespace spq
