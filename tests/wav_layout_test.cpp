#include "wav_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "le_bytes.h"
#include "riff_image.h"
#include "temp_dir.h"
#include "wav_file.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;
using test::RiffImage;
using Kind = WavLayout::Kind;

WavLayout walk(const Bytes& file) {
  return walkWavLayout(
      [&file](std::uint8_t* dest, std::int64_t offset, int count) {
        // The walk must never ask for bytes beyond the end of the file.
        const bool within = offset >= 0 && offset + count <= static_cast<std::int64_t>(file.size());
        EXPECT_TRUE(within) << "read of " << count << " bytes at " << offset;
        if (!within) return std::int64_t{0};
        std::copy_n(file.begin() + offset, count, dest);
        return std::int64_t{count};
      },
      static_cast<std::int64_t>(file.size()));
}

const Bytes kAudio = test::sampleBytes({1, -2, 3, -4, 5, -6});  // 12 bytes
const Bytes kMono16 = test::formatBody(1, 1, 8000, 16);

TEST(WalkWavLayout, FindsTheFormatAndDataChunksOfEveryLayout) {
  struct Case {
    const char* what;
    Bytes file;
    Kind kind;
    std::int64_t dataOffset = 0;
    std::uint32_t declared = 0;
    std::int64_t held = 0;
  };
  Bytes canonical = test::wavImage({1, -2, 3, -4, 5, -6});
  Bytes canonicalOdd = test::wavImage({1, -2, 3}, 7);
  canonicalOdd.push_back(9);
  Bytes oddChunkFile = RiffImage()
                           .chunk("fmt ", kMono16)
                           .chunk("odd ", Bytes{1, 2, 3})  // and its pad byte
                           .chunk("data", kAudio)
                           .build();
  Bytes noPad = RiffImage()
                    .chunk("fmt ", kMono16)
                    .raw({'o', 'd', 'd', ' ', 3, 0, 0, 0, 1, 2, 3})
                    .chunk("data", kAudio)
                    .build();
  Bytes fmt18 = kMono16;
  fmt18.insert(fmt18.end(), {0, 0});
  const Case cases[] = {
      {"canonical", canonical, Kind::Canonical, 44, 12, 12},
      {"canonical, data size odd and held", canonicalOdd, Kind::Canonical, 44, 7, 7},
      {"canonical, declaring more than it holds", test::wavImage({1, 2}, 4000), Kind::Canonical,
       44, 4000, 4},
      {"canonical, declaring 0xFFFFFFFF", test::wavImage({1, 2}, -1), Kind::Canonical, 44,
       0xFFFFFFFF, 4},
      {"canonical layout, stereo 48 kHz",
       RiffImage().chunk("fmt ", test::formatBody(1, 2, 48000, 16)).chunk("data", kAudio).build(),
       Kind::Canonical, 44, 12, 12},
      {"the RIFF size is not what bounds the walk",
       RiffImage().chunk("fmt ", kMono16).chunk("LIST", Bytes(26, 'l')).chunk("data", kAudio).build(8),
       Kind::Chunked, 78, 12, 12},
      {"a LIST chunk before the data", RiffImage().chunk("fmt ", kMono16).chunk("LIST", Bytes(26, 'l')).chunk("data", kAudio).build(),
       Kind::Chunked, 78, 12, 12},
      {"a JUNK chunk before the format",
       RiffImage().chunk("JUNK", Bytes(28, 0)).chunk("fmt ", kMono16).chunk("data", kAudio).build(),
       Kind::Chunked, 80, 12, 12},
      {"an odd-sized chunk and its pad byte", oddChunkFile, Kind::Chunked, 56, 12, 12},
      {"an odd-sized chunk without its pad byte: the walk loses step", noPad, Kind::NotWav},
      {"an 18-byte format chunk", RiffImage().chunk("fmt ", fmt18).chunk("data", kAudio).build(),
       Kind::Chunked, 46, 12, 12},
      {"chunks after the data are never reached",
       RiffImage().chunk("fmt ", kMono16).chunk("data", kAudio).chunk("id3 ", Bytes(9, 1)).build(),
       Kind::Canonical, 44, 12, 12},
      {"a second format chunk is stepped over",
       RiffImage().chunk("fmt ", kMono16).chunk("fmt ", test::formatBody(3, 1, 8000, 32)).chunk("data", kAudio).build(),
       Kind::Chunked, 68, 12, 12},
      {"extensible, PCM, 16 valid bits",
       RiffImage().chunk("fmt ", test::extensibleFormatBody(6, 8000, 16, 16)).chunk("data", kAudio).build(),
       Kind::Chunked, 68, 12, 12},
      {"data cut short by the end of the file",
       RiffImage().chunk("fmt ", kMono16).chunk("LIST", Bytes(4, 'l')).chunk("data", kAudio, 0xFFFFFFFF).build(),
       Kind::Chunked, 56, 0xFFFFFFFF, 12},
      {"an empty data chunk", RiffImage().chunk("fmt ", kMono16).chunk("data", {}).build(),
       Kind::Canonical, 44, 0, 0},

      {"extensible, float sub-format",
       RiffImage().chunk("fmt ", test::extensibleFormatBody(2, 8000, 16, 16, 3)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 68, 12, 12},
      {"extensible, 12 valid bits in 16",
       RiffImage().chunk("fmt ", test::extensibleFormatBody(2, 8000, 16, 12)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 68, 12, 12},
      {"extensible, 24 bits",
       RiffImage().chunk("fmt ", test::extensibleFormatBody(1, 8000, 24, 24)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 68, 12, 12},
      {"extensible tag in a 16-byte format chunk",
       RiffImage().chunk("fmt ", test::formatBody(0xFFFE, 1, 8000, 16)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 44, 12, 12},
      {"8-bit PCM", RiffImage().chunk("fmt ", test::formatBody(1, 1, 8000, 8)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 44, 12, 12},
      {"24-bit PCM", RiffImage().chunk("fmt ", test::formatBody(1, 1, 8000, 24)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 44, 12, 12},
      {"float", RiffImage().chunk("fmt ", test::formatBody(3, 1, 8000, 32)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 44, 12, 12},
      {"A-law", RiffImage().chunk("fmt ", test::formatBody(6, 1, 8000, 8)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 44, 12, 12},
      {"format tag 0x55 (MP3) with 16 bits", RiffImage().chunk("fmt ", test::formatBody(0x55, 1, 8000, 16)).chunk("data", kAudio).build(),
       Kind::NotPcm16, 44, 12, 12},

      {"empty file", Bytes{}, Kind::NotWav},
      {"shorter than any WAV file", Bytes(canonical.begin(), canonical.begin() + 43), Kind::NotWav},
      {"RIFX", [&] { Bytes b = canonical; b[3] = 'X'; return b; }(), Kind::NotWav},
      {"not WAVE", [&] { Bytes b = canonical; std::copy_n("AVI ", 4, b.begin() + 8); return b; }(),
       Kind::NotWav},
      {"no format chunk", RiffImage().chunk("JUNK", Bytes(16, 0)).chunk("data", kAudio).build(),
       Kind::NotWav},
      {"data before the format chunk",
       RiffImage().chunk("data", kAudio).chunk("fmt ", kMono16).chunk("data", kAudio).build(),
       Kind::NotWav},
      {"no data chunk", RiffImage().chunk("fmt ", kMono16).chunk("LIST", Bytes(40, 'l')).build(),
       Kind::NotWav},
      {"a chunk that runs past the end hides the data",
       RiffImage().chunk("fmt ", kMono16).chunk("LIST", Bytes(4, 'l'), 0xFFFFFFF0).chunk("data", kAudio).build(),
       Kind::NotWav},
      {"a format chunk of 14 bytes",
       RiffImage().chunk("fmt ", Bytes(kMono16.begin(), kMono16.begin() + 14)).chunk("data", kAudio).chunk("pad ", Bytes(8, 0)).build(),
       Kind::NotWav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavLayout layout = walk(c.file);
    EXPECT_EQ(layout.kind, c.kind);
    if (c.kind == Kind::NotWav) continue;
    EXPECT_EQ(layout.dataOffset, c.dataOffset);
    EXPECT_EQ(layout.declaredSize, c.declared);
    EXPECT_EQ(layout.heldSize, c.held);
  }
}

TEST(WalkWavLayout, StoresACanonicalFileItsOwnHeaderAndAnyOtherTheCanonicalForm) {
  // A canonical file keeps its 44 bytes, whatever its RIFF size says.
  Bytes canonical = test::wavImage({1, 2, 3});
  writeLE32(&canonical[4], 12345);
  const WavLayout own = walk(canonical);
  EXPECT_TRUE(std::equal(own.header.begin(), own.header.end(), canonical.begin()));

  // Any other: "RIFF", "WAVE", a 16-byte format chunk of the file's first 16
  // format bytes with format tag 1, then "data"; the sizes are set later.
  const Bytes extensible = RiffImage()
                               .chunk("JUNK", Bytes(28, 0))
                               .chunk("fmt ", test::extensibleFormatBody(3, 22050, 16, 16))
                               .chunk("data", kAudio)
                               .build();
  const WavLayout chunked = walk(extensible);
  ASSERT_EQ(chunked.kind, Kind::Chunked);
  Bytes expected =
      RiffImage().chunk("fmt ", test::formatBody(1, 3, 22050, 16)).chunk("data", {}, 0).build(0);
  EXPECT_EQ(Bytes(chunked.header.begin(), chunked.header.end()), expected);
  EXPECT_EQ(chunked.format.channels, 3);
  EXPECT_EQ(chunked.format.sampleRate, 22050u);
}

TEST(ReadWavLayout, ReadsThroughTheReaderWithinTheFileLength) {
  const Bytes file = RiffImage()
                         .chunk("fmt ", kMono16)
                         .chunk("LIST", Bytes(26, 'l'))
                         .chunk("data", kAudio, 0xFFFFFFFF)
                         .build(0xFFFFFFFF);
  test::TempDir dir;
  test::writeFile(dir.file("in.wav"), file);
  WAVFile reader(dir.file("in.wav"), 512);
  EXPECT_EQ(reader.fileSize(), static_cast<std::int64_t>(file.size()));
  const WavLayout layout = readWavLayout(reader);
  EXPECT_EQ(layout.kind, Kind::Chunked);
  EXPECT_EQ(layout.dataOffset, 78);
  EXPECT_EQ(layout.heldSize, 12);
  EXPECT_FALSE(reader.truncated()) << "the walk read past the end of the file";
}

}  // namespace
}  // namespace spq
