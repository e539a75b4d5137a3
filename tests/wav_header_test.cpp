/*
 * Checks WAV headers in both directions. parseFormatChunk turns a format chunk's body and declared
 * size into fields, and isPcm16 judges the sample layout from them. canonicalHeader writes such
 * fields back as a 44-byte header with both sizes zero, which withDataSize then fills in.
 */
#include "codec/wav_header.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "codec/le_bytes.h"
#include "riff_image.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

TEST(FormatChunk, NamesEachFieldAndTheExtensibleOnesOnlyWhenAllFortyBytesAreThere) {
  const Bytes plain = test::formatBody(3, 2, 48000, 32);
  const wav::FormatChunk f = wav::parseFormatChunk(plain, 16);
  EXPECT_EQ(f.size, 16u);
  EXPECT_EQ(f.formatTag, 3);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 48000u);
  // Two channels of 32 bits make blocks of 2 * 4 = 8 bytes, and the byte rate is that times the
  // sample rate.
  EXPECT_EQ(f.byteRate, 48000u * 8);
  EXPECT_EQ(f.blockAlign, 8);
  EXPECT_EQ(f.bitsPerSample, 32);
  EXPECT_FALSE(f.extensible);

  const Bytes extensible = test::extensibleFormatBody(6, 44100, 24, 20, 3);
  const wav::FormatChunk e = wav::parseFormatChunk(extensible, 40);
  EXPECT_TRUE(e.extensible);
  EXPECT_EQ(e.validBits, 20);
  EXPECT_EQ(e.subFormat, wav::subFormatOf(3));
  // A chunk that declares 40 bytes but holds fewer has no sub-format.
  EXPECT_FALSE(wav::parseFormatChunk(std::span(extensible).first(30), 40).extensible);
  EXPECT_FALSE(wav::parseFormatChunk(std::span(extensible).first(16), 16).extensible);
}

TEST(FormatChunk, Is16BitPcmByTagOrBySubFormatAndValidBits) {
  struct Case {
    const char* what;
    Bytes body;
    bool pcm16;
  };
  // The width that counts is that of the stored sample: 12 bits pass when each sample fills 2
  // bytes. Valid bits of 0 pass too, but 20 valid bits cannot fit in 16.
  const Case cases[] = {
      {"PCM, 16 bits", test::formatBody(1, 1, 8000, 16), true},
      {"PCM, 24 bits", test::formatBody(1, 1, 8000, 24), false},
      {"float", test::formatBody(3, 1, 8000, 16), false},
      {"extensible PCM, 16 valid bits", test::extensibleFormatBody(2, 8000, 16, 16), true},
      // The valid bits are the top ones of each 16-bit sample.
      {"extensible PCM, 12 valid bits", test::extensibleFormatBody(2, 8000, 16, 12), true},
      {"extensible PCM, valid bits 0", test::extensibleFormatBody(2, 8000, 16, 0), true},
      {"extensible PCM, 20 valid bits in 16", test::extensibleFormatBody(2, 8000, 16, 20), false},
      {"PCM, 12 bits in blocks of 2 bytes", test::formatBody(1, 1, 8000, 12), true},
      {"PCM, 12 bits in blocks of 3 bytes",
       [] {
         // Byte 12 is the low byte of the block size. Two channels in 3 bytes leave 1.5 bytes a
         // sample, so these samples are not stored in 16 bits each.
         Bytes b = test::formatBody(1, 2, 8000, 12);
         b[12] = 3;
         return b;
       }(),
       false},
      {"PCM, 8 bits", test::formatBody(1, 2, 8000, 8), false},
      {"extensible float", test::extensibleFormatBody(2, 8000, 16, 16, 3), false},
      {"extensible tag, 16 bytes", test::formatBody(0xFFFE, 1, 8000, 16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The declared size equals the bytes held, so a 40-byte body is read with its sub-format.
    EXPECT_EQ(wav::parseFormatChunk(c.body, static_cast<std::uint32_t>(c.body.size())).isPcm16(),
              c.pcm16);
  }
}

TEST(CanonicalHeader, HoldsTheFormatFieldsWithTagOneAndTheSizesThatWithDataSizeSets) {
  const Bytes body = test::extensibleFormatBody(3, 22050, 16, 16);
  const wav::Header header = wav::canonicalHeader(wav::parseFormatChunk(body, 40));
  // The extensible input must come out as a plain 16-byte format chunk with tag 1.
  const Bytes expected =
      test::RiffImage().chunk("fmt ", test::formatBody(1, 3, 22050, 16)).chunk("data", {}).build(0);
  EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
  EXPECT_EQ(wav::dataSize(header), 0u);

  const wav::Header sized = wav::withDataSize(header, 1000);
  // The RIFF size counts what follows its own field: 36 more header bytes plus 1000 of data.
  EXPECT_EQ(readLE32(&sized[4]), 1036);
  EXPECT_EQ(wav::dataSize(sized), 1000u);
  // Only the sizes at bytes 4 and 40 may change; the bytes between them must not.
  EXPECT_TRUE(std::equal(sized.begin() + 8, sized.begin() + 40, expected.begin() + 8));
  // Adding 36 to this size passes 32 bits and would wrap to 20, so the RIFF size stops at its
  // maximum while the data size is kept exactly.
  const wav::Header huge = wav::withDataSize(header, 0xFFFFFFF0u);
  EXPECT_EQ(static_cast<std::uint32_t>(readLE32(&huge[4])), 0xFFFFFFFFu) << "RIFF size saturates";
  EXPECT_EQ(wav::dataSize(huge), 0xFFFFFFF0u);

  // The canonical file of the same format and sizes, byte for byte.
  const Bytes canonical = test::wavImage({1, 2, 3});
  const wav::FormatChunk mono = wav::parseFormatChunk(
      std::span(canonical).subspan(wav::kFormatBodyAt, wav::kFormatBodySize), 16);
  // Three 16-bit samples take 6 bytes.
  const wav::Header rebuilt = wav::withDataSize(wav::canonicalHeader(mono), 6);
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), canonical.begin()));
}

}  // namespace
}  // namespace spq
