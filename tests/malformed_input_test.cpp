// Malformed and hostile files given to the built programs, for the cases that
// a fuzzer reaches only rarely: files cut short at every field, headers that
// promise far more data than the file holds, data sizes at the edges of the
// 32-bit range, WAV layouts that are not the canonical 44-byte header, and
// packed files with hostile names and steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "le_bytes.h"
#include "packed_format.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr std::size_t kWavHeaderSize = 44;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A step at which no coefficient of 16-bit audio is clamped.
constexpr double kFineStep = 1.0 / 64;

const std::string kNotCanonical =
    " is not a canonical 16-bit PCM WAV file; its bytes from offset 44 are read as 16-bit "
    "samples\n";

std::string warning(const std::string& name, const std::string& problem) {
  return "warning: " + name + problem;
}
std::string truncated(const std::string& name) {
  return warning(name, " is truncated; missing data read as zeros\n");
}

std::vector<std::int16_t> tone(int count) {
  std::vector<std::int16_t> samples(count);
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(12000 * std::sin(0.05 * i) + 5000 * std::sin(0.9 * i));
  }
  return samples;
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes withDataSize(Bytes bytes, std::uint32_t dataSize) {
  writeLE32(&bytes[40], static_cast<std::int32_t>(dataSize));
  return bytes;
}

// A packed file named song.wav, whose one block holds only coefficient 0 =
// dc, for 512 Samples.
Bytes dcBlock(std::int16_t dc, double factor, const std::string& name = "song.wav") {
  std::vector<std::int16_t> values(packed::kBlockValues, 0);
  values[0] = dc;
  return test::packedImage(name, factor, test::wavHeader(2 * packed::kBlockSize), values);
}

// The WAV file of count Samples that all equal sample, with its header for dataSize.
Bytes constantWav(std::int32_t dataSize, int count, std::int16_t sample) {
  return test::wavImage(std::vector<std::int16_t>(count, sample), dataSize);
}

Bytes packedHeaderOf(const std::string& name, double factor, const Bytes& first44) {
  return test::packedImage(name, factor, first44, {});
}

enum class Program { Pack, Unpack };

struct Case {
  std::string what;
  Program program;
  std::string input;           // the file given on the command line
  std::optional<Bytes> bytes;  // its content; none: a directory of that name
  int status = 0;
  std::string err{};
  std::string output{};                       // the one file the run creates; empty: none
  std::function<void(const Bytes&)> check{};  // what that file must hold
  std::optional<Bytes> expected{};            // or its exact bytes
};

void expectZeroBlocks(const Bytes& packedFile, std::int64_t blocks) {
  ASSERT_EQ(static_cast<std::int64_t>(packedFile.size()), packed::blockOffset(blocks));
  EXPECT_TRUE(std::all_of(packedFile.begin() + packed::kHeaderSize, packedFile.end(),
                          [](std::uint8_t b) { return b == 0; }))
      << "missing samples must be encoded as zeros";
}

TEST(MalformedInputTest, EachProgramOnFilesThatAreCutShortOrLieAboutTheirSize) {
  const Bytes song = test::wavImage(tone(700));
  const Bytes twoBlocks = test::packedImage("song.wav", kFineStep, test::wavHeader(2000),
                                            std::vector<std::int16_t>(2 * packed::kBlockValues, 3));
  const Bytes wavOf20 = cut(test::wavHeader(0), 20);
  const std::string name80(80, 'n');
  const std::string controls = "\033[31mred\a.wav";

  const std::vector<Case> cases = {
      {.what = "spqpack: a zero-length file is an empty header, packed as such",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = Bytes{},
       .err = warning("in.wav", kNotCanonical),
       .output = "in.SPQ",
       .expected = packedHeaderOf("in.wav", 1.0, Bytes(kWavHeaderSize, 0))},
      {.what = "spqpack: a directory",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = std::nullopt,
       .status = 1,
       .err = "File open error: in.wav\n"},
      {.what = "spqpack: a WAV file of 20 bytes has its header zero-filled",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = wavOf20,
       .err = warning("in.wav", kNotCanonical),
       .output = "in.SPQ",
       .expected = packedHeaderOf("in.wav", 1.0,
                                  [&] {
                                    Bytes h = wavOf20;
                                    h.resize(kWavHeaderSize, 0);
                                    return h;
                                  }())},
      {.what = "spqpack: 44 bytes that claim 1 MiB of data: zeros encoded, one warning",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = test::wavHeader(1 << 20),
       .err = truncated("in.wav"),
       .output = "in.SPQ",
       .check = [](const Bytes& p) { expectZeroBlocks(p, (1 << 19) / packed::kBlockSize); }},
      {.what = "spqpack: data size 0",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = withDataSize(song, 0),
       .output = "in.SPQ",
       .expected = packedHeaderOf("in.wav", 1.0, cut(withDataSize(song, 0), kWavHeaderSize))},
      {.what = "spqpack: data size FF FF FF FF (-1)",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = withDataSize(song, 0xFFFFFFFF),
       .output = "in.SPQ",
       .expected =
           packedHeaderOf("in.wav", 1.0, cut(withDataSize(song, 0xFFFFFFFF), kWavHeaderSize))},
      {.what = "spqpack: data size FD FF FF FF (-3)",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = withDataSize(song, 0xFFFFFFFD),
       .output = "in.SPQ",
       .expected =
           packedHeaderOf("in.wav", 1.0, cut(withDataSize(song, 0xFFFFFFFD), kWavHeaderSize))},

      {.what = "spqunpack: a zero-length file",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = Bytes{},
       .status = 1,
       .err = "illegal .spq file\n"},
      {.what = "spqunpack: a directory",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = std::nullopt,
       .status = 1,
       .err = "File open error: in.spq\n"},
      {.what = "spqunpack: 1 byte",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 1),
       .status = 1,
       .err = "illegal .spq file\n"},
      {.what = "spqunpack: the magic alone (4 bytes)",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 4),
       .status = 1,
       .err = "illegal .spq file\n"},
      {.what = "spqunpack: magic and name (84 bytes)",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 84),
       .status = 1,
       .err = "illegal .spq file\n"},
      {.what = "spqunpack: cut inside the factor (91 bytes)",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 91),
       .status = 1,
       .err = "illegal .spq file\n"},
      {.what = "spqunpack: one byte short of the header (135 bytes)",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 135),
       .status = 1,
       .err = "illegal .spq file\n"},
      {.what = "spqunpack: the header and no block (136 bytes): silence, one warning",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 136),
       .err = truncated("in.spq"),
       .output = "song.wav",
       .expected = constantWav(2000, 1000, 0)},
      {.what = "spqunpack: a stored name with control characters keeps its bytes",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(0, 1.0, controls),
       .output = controls,
       .expected = constantWav(1024, 512, 0)},
      {.what = "spqunpack: a stored name of 80 bytes with no zero byte",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(0, 1.0, name80),
       .output = name80,
       .expected = constantWav(1024, 512, 0)},
      {.what = "spqunpack: a stored name made only of '/'",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(0, 1.0, "////"),
       .status = 1,
       .err = "File open error: \n"},
      {.what = "spqunpack: a stored name made only of '\\'",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(0, 1.0, "\\\\\\"),
       .status = 1,
       .err = "File open error: \n"},
      {.what = "spqunpack: a stored name ending in a separator",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(0, 1.0, "music/../"),
       .status = 1,
       .err = "File open error: \n"},
      {.what = "spqunpack: factor NaN gives silence",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(1, kNaN),
       .output = "song.wav",
       .expected = constantWav(1024, 512, 0)},
      {.what = "spqunpack: factor +inf (0 x inf is NaN everywhere) gives silence",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(1, kInf),
       .output = "song.wav",
       .expected = constantWav(1024, 512, 0)},
      {.what = "spqunpack: factor -0.0",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(1, -0.0),
       .output = "song.wav",
       .expected = constantWav(1024, 512, 0)},
      {.what = "spqunpack: a subnormal factor",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(1, std::numeric_limits<double>::denorm_min()),
       .output = "song.wav",
       .expected = constantWav(1024, 512, 0)},
      {.what = "spqunpack: factor 1e308 saturates",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(1, 1e308),
       .err = "warning: in.spq: 512 samples were saturated to the 16-bit range -32768..32767\n",
       .output = "song.wav",
       .expected = constantWav(1024, 512, 32767)},
      {.what = "spqunpack: factor -1e308 saturates",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = dcBlock(1, -1e308),
       .err = "warning: in.spq: 512 samples were saturated to the 16-bit range -32768..32767\n",
       .output = "song.wav",
       .expected = constantWav(1024, 512, -32768)},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    const std::string input = (work / c.input).string();
    if (c.bytes) {
      test::writeFile(input, *c.bytes);
    } else {
      fs::create_directory(input);
    }

    const auto& program = c.program == Program::Pack ? test::kSpqpack : test::kSpqunpack;
    const test::ProgramResult result = test::runProgram(program, {c.input}, {work.string()});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);

    std::set<std::string> expectedEntries{c.input};
    if (!c.output.empty()) expectedEntries.insert(c.output);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(work))
      entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, expectedEntries);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a file was written outside the working directory";
    if (c.bytes) {
      EXPECT_EQ(test::readFile(input), *c.bytes) << "the input was changed";
    }

    if (c.output.empty() || !test::fileExists((work / c.output).string())) continue;
    const Bytes written = test::readFile((work / c.output).string());
    if (c.expected) {
      EXPECT_EQ(written, *c.expected);
    }
    if (c.check) c.check(written);
  }
}

// WAV layouts other than the canonical 44-byte header. Both programs take the
// first 44 bytes as the header, whatever they hold, the data size from bytes
// 40 to 43 and the samples from byte 44: the packed file carries those 44
// bytes, the restored file starts with them again, and its samples are the
// 16-bit words found from byte 44 on, within the error that the step allows.
struct Layout {
  std::string what;
  Bytes header;             // everything before the first 16-bit word of audio
  std::int32_t audioBytes;  // what the data chunk holds after it
  bool canonical = false;   // a 16-bit PCM header in the 44-byte layout: no warning
};

class WavBuilder {
 public:
  WavBuilder& text(const char* t) {
    bytes_.insert(bytes_.end(), t, t + std::char_traits<char>::length(t));
    return *this;
  }
  WavBuilder& le16(std::int16_t v) {
    test::appendLE16(bytes_, v);
    return *this;
  }
  WavBuilder& le32(std::int32_t v) {
    std::uint8_t b[4];
    writeLE32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
  }
  // tag, channels, rate 44100, byte rate, block alignment, bits.
  WavBuilder& format(std::int16_t tag, std::int16_t channels, std::int16_t bits) {
    return le16(tag)
        .le16(channels)
        .le32(44100)
        .le32(44100 * channels * bits / 8)
        .le16(static_cast<std::int16_t>(channels * bits / 8))
        .le16(bits);
  }
  WavBuilder& bytes(std::initializer_list<std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b);
    return *this;
  }
  Bytes build() const { return bytes_; }

 private:
  Bytes bytes_;
};

std::vector<Layout> nonCanonicalLayouts() {
  auto riff = [](std::int32_t formatSize, std::int32_t audioBytes) {
    WavBuilder b;
    b.text("RIFF").le32(4 + 8 + formatSize + 8 + audioBytes).text("WAVEfmt ").le32(formatSize);
    return b;
  };
  constexpr std::int32_t kAudio = 1400;
  // With an 18-byte format chunk bytes 40 to 43 are "ta" and the low half of
  // the real data size; a size of 64 KiB makes that a data size of 24948.
  constexpr std::int32_t kAudioAfter18 = 1 << 16;
  return {
      {"a LIST chunk before the data chunk (bytes 40 to 43 are the LIST size, 26)",
       riff(16, kAudio)
           .format(1, 1, 16)
           .text("LIST")
           .le32(26)
           .text("INFOISFT")
           .le32(14)
           .text("spq test file")
           .bytes({0})
           .text("data")
           .le32(kAudio)
           .build(),
       kAudio},
      {"WAVE_FORMAT_EXTENSIBLE (bytes 40 to 43 are the channel mask, 3)",
       riff(40, kAudio)
           .format(static_cast<std::int16_t>(0xFFFE), 2, 16)
           .le16(22)
           .le16(16)
           .le32(3)
           .bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
                   0x38, 0x9B, 0x71})
           .text("data")
           .le32(kAudio)
           .build(),
       kAudio},
      {"an 18-byte format chunk",
       riff(18, kAudioAfter18).format(1, 1, 16).le16(0).text("data").le32(kAudioAfter18).build(),
       kAudioAfter18},
      {"8-bit samples", riff(16, kAudio).format(1, 1, 8).text("data").le32(kAudio).build(), kAudio},
      {"24-bit samples", riff(16, kAudio).format(1, 1, 24).text("data").le32(kAudio).build(),
       kAudio},
      {"float samples", riff(16, kAudio).format(3, 1, 32).text("data").le32(kAudio).build(),
       kAudio},
      {"stereo: the 44-byte layout, its frames read as a sequence of Samples",
       riff(16, kAudio).format(1, 2, 16).text("data").le32(kAudio).build(), kAudio, true},
  };
}

TEST(MalformedInputTest, NonCanonicalWavLayoutsAreReadByTheFortyFourByteRuleAndSurviveARoundTrip) {
  for (const Layout& layout : nonCanonicalLayouts()) {
    SCOPED_TRACE(layout.what);
    Bytes file = layout.header;
    for (std::int16_t s : tone(layout.audioBytes / 2)) test::appendLE16(file, s);
    const Bytes first44(file.begin(), file.begin() + kWavHeaderSize);
    const std::int32_t total = packed::sampleTotal(readLE32(&file[40]));

    test::TempDir dir;
    test::writeFile(dir.file("in.wav"), file);
    const test::ProgramResult pack =
        test::runProgram(test::kSpqpack, {"in.wav", "0", "0.015625"}, {dir.path().string()});
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(pack.err, layout.canonical ? "" : warning("in.wav", kNotCanonical));
    const Bytes packedFile = test::readFile(dir.file("in.SPQ"));
    ASSERT_EQ(static_cast<std::int64_t>(packedFile.size()),
              packed::blockOffset(packed::blockCount(total)));
    EXPECT_TRUE(
        std::equal(first44.begin(), first44.end(), packedFile.begin() + packed::kWavHeaderOffset));

    fs::remove(dir.file("in.wav"));
    fs::rename(dir.file("in.SPQ"), dir.file("packed.SPQ"));
    const test::ProgramResult unpack =
        test::runProgram(test::kSpqunpack, {"packed.SPQ"}, {dir.path().string()});
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.err, "");
    const Bytes restored = test::readFile(dir.file("in.wav"));
    ASSERT_EQ(restored.size(), kWavHeaderSize + 2 * static_cast<std::size_t>(total));
    EXPECT_TRUE(std::equal(first44.begin(), first44.end(), restored.begin()));

    // The words from byte 44 on, not those of the real data chunk: within
    // 2048 x step + 0.5 in RMS over the 512 Samples of each block at this step.
    double squaredError = 0;
    for (std::int32_t i = 0; i < total; ++i) {
      const double d =
          readLE16(&restored[kWavHeaderSize + 2 * i]) - readLE16(&file[kWavHeaderSize + 2 * i]);
      squaredError += d * d;
    }
    const double blockSamples = static_cast<double>(packed::blockCount(total) * packed::kBlockSize);
    EXPECT_LT(std::sqrt(squaredError / std::max(blockSamples, 1.0)), 2048 * kFineStep + 0.5);
  }
}

}  // namespace
}  // namespace spq
