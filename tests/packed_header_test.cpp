/*
 * Checks the packed header in both directions: serialize against an image built separately by
 * test::packedImage, and parsePackedHeader against whole, cut and altered bytes. The header takes
 * 136 bytes, with the magic in the first four and the WAV data size in the last four. Parsing
 * short input gives a result rather than an error, and legal() combines the two facts complete and
 * hasMagic.
 */
#include "codec/packed_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

PackedHeader sampleHeader() {
  PackedHeader h;
  const std::string name = "song.wav";
  // Copies the eight characters without a terminator; storedName() finds the end because the rest
  // of the field is zero in a new PackedHeader.
  std::copy(name.begin(), name.end(), h.name.begin());
  // This is 2 to the power of -6, which a double holds exactly, so the tests can compare it with
  // EXPECT_EQ after a round trip.
  h.factor = 0.015625;
  const Bytes wav = test::wavHeader(4096);
  std::copy(wav.begin(), wav.end(), h.wavHeader.begin());
  return h;
}

// The writer lays the fields out as the test images (and so spqunpack) expect.
TEST(PackedHeader, SerializeGivesTheFieldsAtTheirOffsets) {
  const auto bytes = serialize(sampleHeader());
  // With no block values the image is the header alone, so the comparison also fixes the length
  // that serialize returns.
  const Bytes expected = test::packedImage("song.wav", 0.015625, test::wavHeader(4096), {});
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

TEST(PackedHeader, ReadsWhatWasWritten) {
  const auto bytes = serialize(sampleHeader());
  const ParsedPackedHeader parsed = parsePackedHeader(bytes);
  EXPECT_TRUE(parsed.legal());
  EXPECT_EQ(parsed.header.storedName(), "song.wav");
  EXPECT_EQ(parsed.header.factor, 0.015625);
  EXPECT_EQ(parsed.header.wavHeader, sampleHeader().wavHeader);
  EXPECT_EQ(parsed.header.dataSize(), 4096u);
}

// Whether a file is a packed file is decided by these two facts alone.
TEST(PackedHeader, SaysWhetherTheHeaderIsCompleteAndTheMagicRight) {
  const Bytes whole = test::packedImage("a.wav", 1.0, test::wavHeader(2), {7, 7});
  struct Case {
    const char* what;
    Bytes bytes;
    bool complete, hasMagic;
  };
  // The magic needs all four of its bytes, the blank included, but not a complete header: 4 or 135
  // bytes have the magic and are still not legal.
  const Case cases[] = {
      {"no bytes", {}, false, false},
      {"three bytes of the magic", Bytes(whole.begin(), whole.begin() + 3), false, false},
      {"the magic alone", Bytes(whole.begin(), whole.begin() + 4), false, true},
      {"one byte short of the header", Bytes(whole.begin(), whole.begin() + 135), false, true},
      {"the header exactly", Bytes(whole.begin(), whole.begin() + 136), true, true},
      {"header and blocks", whole, true, true},
      {"lower-case magic", test::packedImage("a.wav", 1.0, test::wavHeader(2), {}, "spq "), true,
       false},
      {"magic without its blank", test::packedImage("a.wav", 1.0, test::wavHeader(2), {}, "SPQ_"),
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedPackedHeader parsed = parsePackedHeader(c.bytes);
    EXPECT_EQ(parsed.complete, c.complete);
    EXPECT_EQ(parsed.hasMagic, c.hasMagic);
    EXPECT_EQ(parsed.legal(), c.complete && c.hasMagic);
  }
}

TEST(PackedHeader, FieldsOfAHeaderCutShortReadTheMissingBytesAsZero) {
  const Bytes whole = test::packedImage("a.wav", 1.0, test::wavHeader(0x01020304), {});
  // Cut inside the data size: its two low bytes are there.
  const ParsedPackedHeader parsed = parsePackedHeader(Bytes(whole.begin(), whole.begin() + 134));
  // The size is stored low byte first as 04 03 02 01 from offset 132. Keeping 134 bytes leaves 04
  // 03, and the two missing bytes read as zero.
  EXPECT_EQ(parsed.header.dataSize(), 0x0304u);
  EXPECT_EQ(parsed.header.factor, 1.0);
}

TEST(PackedHeader, StoredNameEndsAtTheFirstZeroOrFillsTheField) {
  PackedHeader h;
  EXPECT_EQ(h.storedName(), "");
  std::fill(h.name.begin(), h.name.end(), 'x');
  // A full field has no zero at its end, so the name must be bounded by the field's 80 bytes
  // rather than by a terminator.
  EXPECT_EQ(h.storedName(), std::string(80, 'x'));
  h.name[3] = 0;
  EXPECT_EQ(h.storedName(), "xxx");
}

}  // namespace
}  // namespace spq
