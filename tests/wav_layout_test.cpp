/*
 * Checks how the walk over a WAV file's chunks classifies it, where it finds the audio and how
 * much the file holds, and which problem it reports when there is none. Files are built in memory
 * and handed to walkWavLayout through a read callback. Three helpers supply it: one serves a file
 * of known length, one a stream that cannot go back, one a short start followed by zeros up to any
 * length. The callbacks check the requests too, so a stray read fails a test even when the layout
 * comes out right. One test reads a file on disk through WAVFile instead.
 */
#include "wav/wav_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "riff_image.h"
#include "temp_dir.h"
#include "wav/wav_file.h"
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
        // EXPECT_TRUE only records the failure and goes on, so the callback has to stop here
        // itself: copy_n would read outside the vector. The walk is told that it got 0 bytes.
        if (!within) return std::int64_t{0};
        std::copy_n(file.begin() + offset, count, dest);
        return std::int64_t{count};
      },
      static_cast<std::int64_t>(file.size()));
}

// The same walk on the file as a stream: of unknown length, each byte read
// at most once and in order, as a pipe delivers them.
WavLayout walkStream(const Bytes& file) {
  std::int64_t next = 0;  // the first byte not yet read
  return walkWavLayout(
      [&file, &next](std::uint8_t* dest, std::int64_t offset, int count) {
        EXPECT_GE(offset, next) << "read of " << count << " bytes at " << offset << " goes back";
        // Going back gets nothing, as on a pipe. Going forward past next is allowed; the bytes in
        // between then count as gone.
        if (offset < next) return std::int64_t{0};
        // The walk does not know the length, so it may ask for more than is left: 6 bytes left of
        // 8 asked for give 6, and a request that starts past the end gives a negative difference,
        // clamped to 0.
        const std::int64_t held =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(file.size()) - offset, 0, count);
        std::copy_n(file.begin() + offset, held, dest);
        std::fill(dest + held, dest + count, std::uint8_t{0});
        // Advances by what was asked for, not by what was held, so that a short read at the end is
        // used up as well.
        next = offset + count;
        return held;
      },
      -1);
}

// The walk of a file fileSize bytes long: start, then zeros.
WavLayout walkPadded(const Bytes& start, std::int64_t fileSize) {
  // Nothing beyond start is stored, so a length of several GiB, or of 8 EiB, costs no memory.
  return walkWavLayout(
      [&start, fileSize](std::uint8_t* dest, std::int64_t offset, int count) {
        // Written as fileSize - count and not as offset + count: near the largest std::int64_t the
        // sum could overflow, while the difference stays in range.
        EXPECT_LE(offset, fileSize - count) << "read of " << count << " bytes at " << offset;
        for (int i = 0; i < count; ++i) {
          const auto at = static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(i);
          dest[i] = at < start.size() ? start[static_cast<std::size_t>(at)] : 0;
        }
        return std::int64_t{count};
      },
      fileSize);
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
  // Three samples are 6 bytes but 7 are declared; the byte added next is the seventh, so declared
  // and held agree on an odd size.
  Bytes canonicalOdd = test::wavImage({1, -2, 3}, 7);
  canonicalOdd.push_back(9);
  // The odd chunk's header is at 36 and its 3 bytes end at 47; the pad byte moves the data header
  // to 48, so the audio starts at 56.
  Bytes oddChunkFile = RiffImage()
                           .chunk("fmt ", kMono16)
                           .chunk("odd ", Bytes{1, 2, 3})  // and its pad byte
                           .chunk("data", kAudio)
                           .build();
  // raw puts the bytes in as they stand, without the pad byte that chunk adds: the data header
  // follows at 47 and the audio starts at 55.
  Bytes noPad = RiffImage()
                    .chunk("fmt ", kMono16)
                    .raw({'o', 'd', 'd', ' ', 3, 0, 0, 0, 1, 2, 3})
                    .chunk("data", kAudio)
                    .build();
  // Writers that leave out the pad byte after an odd-sized chunk: the next
  // chunk's header is found one byte early.
  const Bytes noPadBeforeFormat = RiffImage()
                                      .raw({'J', 'U', 'N', 'K', 3, 0, 0, 0, 'a', 'b', 'c'})
                                      .chunk("fmt ", kMono16)
                                      .chunk("data", kAudio)
                                      .build();
  // Read one byte late, this data chunk's header would begin "ataA", also
  // four letters.
  const Bytes noPadDataSizeOfALetter = RiffImage()
                                           .chunk("fmt ", kMono16)
                                           .raw({'o', 'd', 'd', ' ', 3, 0, 0, 0, 1, 2, 3})
                                           .chunk("data", kAudio, 'A')
                                           .build();
  // The pad byte at 47 makes "xdat" there, four letters that could pass for a chunk tag. The real
  // header is at 48, so the audio must be found at 56 and not at 55.
  const Bytes letterPad = RiffImage()
                              .chunk("fmt ", kMono16)
                              .raw({'o', 'd', 'd', ' ', 3, 0, 0, 0, 1, 2, 3, 'x'})
                              .chunk("data", kAudio)
                              .build();
  Bytes fmt18 = kMono16;
  fmt18.insert(fmt18.end(), {0, 0});
  // Each offset is a sum: 12 bytes of preamble, 24 of a 16-byte format chunk and 8 of data header
  // give 44. A LIST of 26 bytes adds 34, giving 78. In these rows Canonical goes with audio at 44
  // in an accepted 16-bit PCM format; the same audio at another offset is Chunked. A format that
  // is not accepted gives NotPcm16, still with the position and sizes of its data. NotWav rows
  // leave the three numbers at their defaults.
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
      {"an odd-sized chunk without its pad byte", noPad, Kind::Chunked, 55, 12, 12},
      {"an odd-sized chunk without its pad byte before the format chunk", noPadBeforeFormat,
       Kind::Chunked, 55, 12, 12},
      {"no pad byte, and a data size whose low byte is a letter", noPadDataSizeOfALetter,
       Kind::Chunked, 55, 'A', 12},
      {"a pad byte that is a letter", letterPad, Kind::Chunked, 56, 12, 12},
      {"12-bit PCM in 16-bit samples", RiffImage().chunk("fmt ", test::formatBody(1, 1, 8000, 12)).chunk("data", kAudio).build(),
       Kind::Canonical, 44, 12, 12},
      {"data before the format chunk",
       RiffImage().chunk("data", kAudio).chunk("fmt ", kMono16).build(),
       Kind::Chunked, 20, 12, 12},
      {"data before the format chunk, a chunk after it past the end",
       RiffImage().chunk("data", kAudio).chunk("fmt ", kMono16).chunk("LIST", Bytes(4, 'l'), 0xFFFFFFF0).build(),
       Kind::Chunked, 20, 12, 12},
      {"data before and after the format chunk: the one after",
       RiffImage().chunk("data", kAudio).chunk("fmt ", kMono16).chunk("data", Bytes(kAudio.begin(), kAudio.begin() + 8)).build(),
       Kind::Chunked, 64, 8, 8},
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
       Kind::Chunked, 68, 12, 12},
      {"extensible, 20 valid bits in 16",
       RiffImage().chunk("fmt ", test::extensibleFormatBody(2, 8000, 16, 20)).chunk("data", kAudio).build(),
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
    // A file that is no WAV file has no position or sizes to compare; the reason for refusing it
    // is tested by SaysWhyAFileIsNoWavFile.
    if (c.kind == Kind::NotWav) continue;
    EXPECT_EQ(layout.dataOffset, c.dataOffset);
    EXPECT_EQ(layout.declaredSize, c.declared);
    EXPECT_EQ(layout.heldSize, c.held);
  }
}

TEST(WalkWavLayout, StoresACanonicalFileItsOwnHeaderAndAnyOtherTheCanonicalForm) {
  // A canonical file keeps its 44 bytes, whatever its RIFF size says.
  Bytes canonical = test::wavImage({1, 2, 3});
  // Offset 4 is the RIFF size. 12345 does not fit this 50-byte file, so a header that was rebuilt
  // with a matching size instead of copied would fail the comparison below.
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
  // The file's extensible tag has become 1, and the JUNK chunk and the rest of the extensible body
  // are gone, which leaves 12 + 24 + 8 = 44 bytes. Both size fields are expected to be 0.
  Bytes expected =
      RiffImage().chunk("fmt ", test::formatBody(1, 3, 22050, 16)).chunk("data", {}, 0).build(0);
  EXPECT_EQ(Bytes(chunked.header.begin(), chunked.header.end()), expected);
  EXPECT_EQ(chunked.format.channels, 3);
  EXPECT_EQ(chunked.format.sampleRate, 22050u);
}

// An RF64 file's ds64 chunk: RIFF size, data size, sample count, no table.
Bytes ds64Body(std::uint64_t riffSize, std::uint64_t dataSize) {
  Bytes body(28, 0);
  writeLE64(&body[0], riffSize);
  writeLE64(&body[8], dataSize);
  writeLE64(&body[16], dataSize / 2);
  return body;
}

// file is taken by value, so the caller's image stays as it was and can serve several rows.
// Exactly 4 characters of tag are copied, without its ending zero.
Bytes retagged(Bytes file, const char* tag) {
  std::copy_n(tag, 4, file.begin());
  return file;
}

// An RF64 file (or one of the form tag): a ds64 chunk of riffSize and
// dataSize, a mono format chunk, and a data chunk of kAudio whose own size
// field is dataField.
Bytes rf64File(std::uint64_t riffSize, std::uint64_t dataSize, std::uint32_t dataField = 0xFFFFFFFF,
               const char* tag = "RF64") {
  // The ds64 chunk comes right after the preamble, before the data chunk whose size it supplies.
  // The audio starts at 12 + 36 + 24 + 8 = 80.
  return retagged(RiffImage()
                      .chunk("ds64", ds64Body(riffSize, dataSize))
                      .chunk("fmt ", kMono16)
                      .chunk("data", kAudio, dataField)
                      .build(0xFFFFFFFF),
                  tag);
}

TEST(WalkWavLayout, ReadsCrashedRecordingsToTheEndAndRf64WithItsDs64Sizes) {
  const Bytes stereo = test::formatBody(1, 2, 8000, 16);
  // A data header that states 0 bytes. The rows put the audio after it as raw bytes, so the data
  // size does not count it, as in a recording whose sizes were never filled in.
  const Bytes zeroData{'d', 'a', 't', 'a', 0, 0, 0, 0};
  Bytes oddTail = kAudio;
  oddTail.insert(oddTail.end(), {7, 0});  // 14 bytes: 3 whole stereo frames and a half
  struct Case {
    const char* what;
    Bytes file;
    Kind kind;
    std::uint64_t declared;
    std::int64_t held;
    std::int64_t samples;
    bool untilEnd = false;
  };
  // In these rows a data size of 0 is read to the end when the RIFF chunk ends no later than the
  // audio starts. RIFF size 36 ends at 8 + 36 = 44, just where the audio begins; 38 ends at 46,
  // inside the 12 bytes that follow, so they are no audio. In the RF64 rows the data size of ds64
  // counts while the data chunk's own field is 0xFFFFFFFF; a field of 12 wins over 1000 in ds64.
  const Case cases[] = {
      {"data size 0, RIFF size 36: to the end",
       RiffImage().chunk("fmt ", kMono16).raw(zeroData).raw(kAudio).build(36), Kind::Canonical, 0,
       12, 6, true},
      {"RIFF size 0", RiffImage().chunk("fmt ", kMono16).raw(zeroData).raw(kAudio).build(0),
       Kind::Canonical, 0, 12, 6, true},
      {"stereo: whole frames only",
       RiffImage().chunk("fmt ", stereo).raw(zeroData).raw(oddTail).build(36), Kind::Canonical, 0,
       14, 6, true},
      {"the RIFF size covers a chunk after the empty data",
       RiffImage().chunk("fmt ", kMono16).chunk("data", {}).chunk("LIST", kAudio).build(),
       Kind::Canonical, 0, 0, 0},
      {"RIFF size 36 and nothing after: an empty file",
       RiffImage().chunk("fmt ", kMono16).chunk("data", {}).build(36), Kind::Canonical, 0, 0, 0},
      {"a RIFF size that ends inside the bytes after: no crashed recording",
       RiffImage().chunk("fmt ", kMono16).raw(zeroData).raw(kAudio).build(38), Kind::Canonical, 0,
       0, 0},
      {"RF64, data size from ds64", rf64File(100, 12), Kind::Chunked, 12, 12, 6},
      {"RF64 claiming 4 GiB", rf64File(0, std::uint64_t{1} << 32), Kind::Chunked,
       std::uint64_t{1} << 32, 12, 6},
      {"RF64, a data chunk with its own size", rf64File(100, 1000, 12), Kind::Chunked, 12, 12, 6},
      {"BW64", rf64File(100, 12, 0xFFFFFFFF, "BW64"), Kind::Chunked, 12, 12, 6},
      {"RF64, ds64 RIFF size before the empty data: to the end", rf64File(10, 0), Kind::Chunked, 0,
       12, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavLayout layout = walk(c.file);
    EXPECT_EQ(layout.kind, c.kind);
    EXPECT_EQ(layout.declaredSize, c.declared);
    EXPECT_EQ(layout.heldSize, c.held);
    EXPECT_EQ(layout.heldSamples(), c.samples);
    EXPECT_EQ(layout.untilEnd, c.untilEnd);
    // complete() goes by what was declared, not by the end of the file: a recording read to the
    // end declares 0 and holds 6 samples, so it is not complete, while an empty data chunk, 0 of
    // 0, is.
    EXPECT_EQ(layout.complete(), c.samples == static_cast<std::int64_t>(c.declared / 2));
  }
}

// A WAV stream saved to a file keeps the placeholder size its writer left
// (sox 0x7FFFF000, ffmpeg 0xFFFFFFFF). When the file goes on past it, beyond
// the RIFF chunk that the sizes state, the audio runs to the end of the file;
// bytes after a data chunk that the RIFF size covers, or after a size that
// is no placeholder, are no audio. The files are as long as fileSize says:
// their start, then zeros.
TEST(WalkWavLayout, ReadsAPlaceholderSizeToTheEndWhenTheFileGoesOnPastIt) {
  constexpr std::int64_t kSox = 0x7FFFF000;
  constexpr std::int64_t kFfmpeg = 0xFFFFFFFF;
  // Builds only the start of a file, up to and including the data header; the audio is the zeros
  // that walkPadded supplies. With list, 34 more bytes come before the data header, so the audio
  // starts at 78 instead of 44.
  const auto withSizes = [](std::uint32_t riff, std::uint32_t data, bool list) {
    RiffImage image;
    image.chunk("fmt ", kMono16);
    if (list) image.chunk("LIST", Bytes(26, 'l'));
    Bytes file = image.chunk("data", {}, data).build(riff);
    return file;
  };
  struct Case {
    const char* what;
    Bytes start;
    std::int64_t audioBytes;  // after the start
    std::int64_t held;
    bool untilEnd;
  };
  // The RIFF chunk ends at 8 + its size. For kSox + 36 that is 44 + kSox, just where the stated
  // data ends, so the 8192 bytes beyond lie outside it and are audio. With 1000 added to the RIFF
  // size, the extra bytes lie inside it and are left out. The last row has 128 bytes after an
  // ordinary size of 1000, and 1000 stays.
  const Case cases[] = {
      {"sox's placeholder, 8 KiB more", withSizes(kSox + 36, kSox, false), kSox + 8192, kSox + 8192,
       true},
      {"sox's placeholder, as many as it states", withSizes(kSox + 36, kSox, false), kSox, kSox,
       false},
      {"sox's placeholder, fewer", withSizes(kSox + 36, kSox, false), 4096, 4096, false},
      {"ffmpeg's placeholders, past 4 GiB", withSizes(0xFFFFFFFF, 0xFFFFFFFF, true), kFfmpeg + 9,
       kFfmpeg + 9, true},
      {"a RIFF size covering chunks after the data", withSizes(kSox + 36 + 1000, kSox, false),
       kSox + 1000, kSox, false},
      {"no placeholder: a tag after the RIFF chunk", withSizes(1036, 1000, false), 1128, 1000,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavLayout layout =
        walkPadded(c.start, static_cast<std::int64_t>(c.start.size()) + c.audioBytes);
    EXPECT_EQ(layout.heldSize, c.held);
    EXPECT_EQ(layout.untilEnd, c.untilEnd);
    EXPECT_EQ(layout.heldSamples(), c.held / 2);
  }
}

TEST(WalkWavLayout, SaysWhyAFileIsNoWavFile) {
  using Problem = WavLayout::Problem;
  const Bytes canonical = test::wavImage({1, 2, 3});
  struct Case {
    const char* what;
    Bytes file;
    Problem problem;
    // A row that leaves the tag empty does not have it checked, but size and at are compared in
    // every row: left out here, they must come back as 0.
    std::string tag = "";
    std::int64_t size = 0;
    std::int64_t at = 0;
  };
  // What size means depends on the problem. For TooShort it is the length of the file; for NotRiff
  // it is at most the 12 bytes of the preamble, so the 50-byte file tagged fLaC gives 12. For
  // ShortFormat and ChunkPastEnd it is the size the chunk states, and for the latter at is the
  // offset of the chunk's header: 12 + 24 = 36.
  const Case cases[] = {
      {"empty", Bytes{}, Problem::Empty},
      {"two bytes", Bytes{'f', 'L'}, Problem::NotRiff, "", 2},
      {"FLAC", retagged(canonical, "fLaC"), Problem::NotRiff, "", 12},
      {"RIFF of 10 bytes", Bytes(canonical.begin(), canonical.begin() + 10), Problem::TooShort, "",
       10},
      {"RIFF of 43 bytes", Bytes(canonical.begin(), canonical.begin() + 43), Problem::TooShort, "",
       43},
      {"AVI",
       [&] {
         Bytes b = canonical;
         std::copy_n("AVI ", 4, b.begin() + 8);
         return b;
       }(),
       Problem::NotWave, "AVI "},
      {"RF64 without ds64", retagged(canonical, "RF64"), Problem::NoDs64},
      {"a short format chunk",
       RiffImage()
           .chunk("fmt ", Bytes(14, 0))
           .chunk("data", kAudio)
           .chunk("pad ", Bytes(8, 0))
           .build(),
       Problem::ShortFormat, "", 14},
      {"data and no format chunk", RiffImage().chunk("data", Bytes(40, 0)).build(),
       Problem::NoFormat},
      {"a chunk past the end",
       RiffImage()
           .chunk("fmt ", kMono16)
           .chunk("LIST", Bytes(4, 'l'), 0xFFFFFFF0)
           .chunk("data", kAudio)
           .build(),
       Problem::ChunkPastEnd, "LIST", 0xFFFFFFF0, 36},
      {"a format chunk past the end",
       RiffImage().raw({'f', 'm', 't', ' ', 16, 0, 0, 0}).raw(Bytes(32, 0)).build(),
       Problem::NoData},
      {"no format chunk", RiffImage().chunk("JUNK", Bytes(40, 0)).build(), Problem::NoFormat},
      {"no data chunk", RiffImage().chunk("fmt ", kMono16).chunk("LIST", Bytes(40, 'l')).build(),
       Problem::NoData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavLayout layout = walk(c.file);
    EXPECT_EQ(layout.kind, Kind::NotWav);
    EXPECT_EQ(layout.problem, c.problem);
    if (!c.tag.empty()) {
      EXPECT_EQ(std::string(layout.tag.begin(), layout.tag.end()), c.tag);
    }
    EXPECT_EQ(layout.size, c.size);
    EXPECT_EQ(layout.at, c.at);
  }
}

TEST(ReadWavLayout, ReadsThroughTheReaderWithinTheFileLength) {
  // Both sizes claim 0xFFFFFFFF while the file has only 12 + 24 + 34 + 8 + 12 = 90 bytes, so the
  // walk has to go by the real length to stay inside the file.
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

// A file as long as a file can be (8 EiB, sparse) whose ds64 data size
// runs to its very end: every position is compared with the end without a
// sum that could overflow.
TEST(WalkWavLayout, SizesUpToTheLargestFileThereIsDoNotOverflow) {
  using Problem = WavLayout::Problem;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kDataBody = 12 + 8 + 28 + 8;  // after the preamble, ds64 and data header
  // The data chunk comes before any format chunk and its own size field is 0xFFFFFFFF, so the walk
  // has to take the 64-bit size from ds64 and work out from it where a next chunk could be.
  const auto dataFirst = [](std::uint64_t dataSize) {
    return retagged(RiffImage()
                        .chunk("ds64", ds64Body(0, dataSize))
                        .chunk("data", {}, 0xFFFFFFFF)
                        .build(0xFFFFFFFF),
                    "RF64");
  };
  struct Case {
    const char* what;
    Bytes start;
    std::int64_t fileSize;
    Problem problem;
  };
  // The data starts at 56 and kLargest is odd, so kLargest - 56 is odd too, and its pad byte would
  // lie past the largest position. One less ends a byte before the end, with no room for a header.
  // Eight less leaves 8 bytes, enough for a header without the pad byte but not with it. In these
  // three the data fits and no format follows. One byte more, or ~0, which is -1 as a signed
  // number, runs past the end: DataBeforeFormat.
  const Case cases[] = {
      {"odd data size to the last byte", dataFirst(kLargest - kDataBody), kLargest,
       Problem::NoFormat},
      {"even data size to one byte before it", dataFirst(kLargest - kDataBody - 1), kLargest,
       Problem::NoFormat},
      {"odd data size 8 bytes before it", dataFirst(kLargest - kDataBody - 8), kLargest,
       Problem::NoFormat},
      {"a data size one past it", dataFirst(kLargest - kDataBody + 1), kLargest,
       Problem::DataBeforeFormat},
      {"the largest data size", dataFirst(~std::uint64_t{0}), kLargest, Problem::DataBeforeFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavLayout layout = walkPadded(c.start, c.fileSize);
    EXPECT_EQ(layout.kind, Kind::NotWav);
    EXPECT_EQ(layout.problem, c.problem);
  }
}

// A stream is walked in one pass: a missing pad byte is found without going
// back, and a data chunk before the format chunk cannot be come back to.
TEST(WalkWavLayout, WalksAStreamInOnePass) {
  using Problem = WavLayout::Problem;
  const Bytes noPad = RiffImage()
                          .chunk("fmt ", kMono16)
                          .raw({'o', 'd', 'd', ' ', 3, 0, 0, 0, 1, 2, 3})
                          .chunk("data", kAudio)
                          .build();
  const Bytes padded = RiffImage()
                           .chunk("fmt ", kMono16)
                           .chunk("odd ", Bytes{1, 2, 3})
                           .chunk("data", kAudio)
                           .build();
  for (const Bytes& file : {noPad, padded}) {
    const WavLayout layout = walkStream(file);
    EXPECT_EQ(layout.kind, Kind::Chunked);
    // The walk of known length is the reference; the first test pins its results for these two
    // layouts, 55 without the pad byte and 56 with it.
    EXPECT_EQ(layout.dataOffset, walk(file).dataOffset);
  }
  // With a known length this same layout is Chunked, its data at 20. In a stream those bytes are
  // gone by the time the format chunk at 32 is read, so the file has to be refused.
  const WavLayout dataFirst =
      walkStream(RiffImage().chunk("data", kAudio).chunk("fmt ", kMono16).build());
  EXPECT_EQ(dataFirst.kind, Kind::NotWav);
  EXPECT_EQ(dataFirst.problem, Problem::DataBeforeFormat);
}

}  // namespace
}  // namespace spq
