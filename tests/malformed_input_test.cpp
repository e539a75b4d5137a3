// Malformed and hostile files given to the built programs, for the cases that
// a fuzzer reaches only rarely: files cut short at every field, headers that
// promise far more data than the file holds, data sizes at the edges of the
// 32-bit range, and packed files with hostile names and steps.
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

// Also the length of the WAV header stored inside a packed file; its last four bytes, from offset
// 40, are the data size.
constexpr std::size_t kWavHeaderSize = 44;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A step at which no coefficient of 16-bit audio is clamped.
constexpr double kFineStep = 1.0 / 64;

// The expected text is compared whole with the program's error output, so wording and final
// newline must match exactly. The declared size is unsigned: FF FF FF FF has to appear as
// 4294967295, not as -1. Both numbers are bytes, unlike those of unpackShort.
std::string packShort(const std::string& name, std::uint32_t declared, std::int64_t held) {
  return "warning: " + name + " declares " + std::to_string(declared) +
         " bytes of audio but holds " + std::to_string(held) + "; " + std::to_string(held) +
         " were packed and the stored header says so\n";
}
// Counts here are samples, half the byte count: a stored data size of 2000 is reported as 1000
// samples.
std::string unpackShort(const std::string& name, std::int64_t restored, std::int64_t declared) {
  return "warning: " + name + " ends early; " + std::to_string(restored) + " of its " +
         std::to_string(declared) +
         " samples restored, values missing from a block as zeros, and the WAV header says so\n";
}

// Two sines whose amplitudes add up to at most 17000, so the cast to 16 bits cannot overflow.
std::vector<std::int16_t> tone(int count) {
  std::vector<std::int16_t> samples(count);
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(12000 * std::sin(0.05 * i) + 5000 * std::sin(0.9 * i));
  }
  return samples;
}

// Takes its bytes by value, so one image can be cut to many lengths and stay whole. A size above
// the current one would pad with zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Overwrites only the data size at offset 40, so the bytes must hold at least 44. The RIFF size at
// offset 4 keeps its old value and then disagrees with the data size. The parameter is unsigned so
// that sizes such as 0xFFFFFFFF can be given as they are stored.
Bytes withDataSize(Bytes bytes, std::uint32_t dataSize) {
  writeLE32(&bytes[40], static_cast<std::int32_t>(dataSize));
  return bytes;
}

// A packed file named song.wav, whose one block holds only coefficient 0 =
// dc, for 512 Samples.
Bytes dcBlock(std::int16_t dc, double factor, const std::string& name = "song.wav") {
  std::vector<std::int16_t> values(packed::kBlockValues, 0);
  values[0] = dc;
  // The header declares two bytes for each of the block's samples, 1024 in all, so the single
  // block is complete and no warning about an early end is due.
  return test::packedImage(name, factor, test::wavHeader(2 * packed::kBlockSize), values);
}

// The WAV file of count Samples that all equal sample, with its header for dataSize.
Bytes constantWav(std::int32_t dataSize, int count, std::int16_t sample) {
  // The two sizes are passed separately and the caller keeps them in step: 512 samples go with a
  // dataSize of 1024, and 0 with 0 gives a header without samples.
  return test::wavImage(std::vector<std::int16_t>(count, sample), dataSize);
}

// The packed file that has a header but no blocks, which is what packing a WAV file of data size 0
// must produce.
Bytes packedHeaderOf(const std::string& name, double factor, const Bytes& first44) {
  return test::packedImage(name, factor, first44, {});
}

enum class Program { Pack, Unpack };

// One run of one program and all it may leave behind. Members with a default can be left out of an
// entry: the run must then exit with status 0, print nothing to the error output and create no
// file. An entry that names an output gives either check or expected for its content.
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

// A packed file of blocks blocks whose stored WAV header declares dataSize bytes.
void expectBlocksAndDataSize(const Bytes& packedFile, std::int64_t blocks, std::int32_t dataSize) {
  // The size must be asserted first, since the reads below index into the header. A failed ASSERT
  // leaves only this function, so the caller's loop goes on to the next case.
  ASSERT_EQ(static_cast<std::int64_t>(packedFile.size()), packed::blockOffset(blocks));
  EXPECT_EQ(readLE32(&packedFile[packed::kWavHeaderOffset + 40]), dataSize);
  // The RIFF size counts everything after its own field: 36 more header bytes plus the data, so
  // 1436 for 1400 bytes of data. Checking both fields shows that a corrected header agrees with
  // itself.
  EXPECT_EQ(readLE32(&packedFile[packed::kWavHeaderOffset + 4]), 36 + dataSize);
}

TEST(MalformedInputTest, EachProgramOnFilesThatAreCutShortOrLieAboutTheirSize) {
  // 700 samples are 1400 bytes, which fill one block of 512 and part of a second; hence the two
  // blocks expected when all of them are packed.
  const Bytes song = test::wavImage(tone(700));
  // The stored header declares 2000 bytes, that is 1000 samples, which need two blocks. The cases
  // below cut this image at 136 bytes or earlier, so none of them keeps any block data.
  const Bytes twoBlocks = test::packedImage("song.wav", kFineStep, test::wavHeader(2000),
                                            std::vector<std::int16_t>(2 * packed::kBlockValues, 3));
  const Bytes wavOf20 = cut(test::wavHeader(0), 20);
  // Fills the 80-byte name field completely, so a reader that relied on a terminating zero would
  // run on into the factor.
  const std::string name80(80, 'n');
  // An escape sequence and a bell character, with no separator, so the whole string is a valid
  // file name on a POSIX system.
  const std::string controls = "\033[31mred\a.wav";

  // The pack cases pass no parameters, and the expected header then holds the factor 1.0. With
  // data size 0 the 1400 bytes that follow are ignored without a warning, and the stored header is
  // the input's first 44 bytes unchanged. A declared size of 1 << 20 with nothing behind it gives
  // a packed file of 136 bytes. Of the factors, a subnormal one times level 1 rounds to 0, while
  // 1e308 drives all 512 samples to the limit of its sign.
  const std::vector<Case> cases = {
      {.what = "spqpack: a zero-length file is no WAV file",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = Bytes{},
       .status = 1,
       .err = "not a WAV file: in.wav\n"},
      {.what = "spqpack: a directory",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = std::nullopt,
       .status = 1,
       .err = "File open error: in.wav\n"},
      {.what = "spqpack: a WAV file cut to 20 bytes",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = wavOf20,
       .status = 1,
       .err = "not a WAV file: in.wav\n"},
      {.what = "spqpack: 44 bytes that claim 1 MiB of data: no block, one warning",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = test::wavHeader(1 << 20),
       .err = packShort("in.wav", 1 << 20, 0),
       .output = "in.SPQ",
       .check = [](const Bytes& p) { expectBlocksAndDataSize(p, 0, 0); }},
      {.what = "spqpack: data size 0",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = withDataSize(song, 0),
       .output = "in.SPQ",
       .expected = packedHeaderOf("in.wav", 1.0, cut(withDataSize(song, 0), kWavHeaderSize))},
      {.what = "spqpack: data size FF FF FF FF: the 700 samples held",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = withDataSize(song, 0xFFFFFFFF),
       .err = packShort("in.wav", 0xFFFFFFFF, 1400),
       .output = "in.SPQ",
       .check = [](const Bytes& p) { expectBlocksAndDataSize(p, 2, 1400); }},
      {.what = "spqpack: data size FD FF FF FF: the 700 samples held",
       .program = Program::Pack,
       .input = "in.wav",
       .bytes = withDataSize(song, 0xFFFFFFFD),
       .err = packShort("in.wav", 0xFFFFFFFD, 1400),
       .output = "in.SPQ",
       .check = [](const Bytes& p) { expectBlocksAndDataSize(p, 2, 1400); }},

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
      {.what = "spqunpack: the header and no block (136 bytes): no samples, one warning",
       .program = Program::Unpack,
       .input = "in.spq",
       .bytes = cut(twoBlocks, 136),
       .err = unpackShort("in.spq", 0, 1000),
       .output = "song.wav",
       .expected = constantWav(0, 0, 0)},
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
    // The program runs one level below the temporary directory, so a file written to the parent by
    // way of a stored name such as music/../ can be noticed afterwards.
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
    // A run killed by a signal is told apart from one that reports an error and exits by itself.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);

    // The exact set of names is compared, so a failed run must leave no partial output, and a
    // stray temporary file counts as a failure too.
    std::set<std::string> expectedEntries{c.input};
    if (!c.output.empty()) expectedEntries.insert(c.output);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(work))
      entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, expectedEntries);
    // The outer directory must still hold one entry, the work directory itself; a
    // default-constructed iterator marks the end.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a file was written outside the working directory";
    if (c.bytes) {
      EXPECT_EQ(test::readFile(input), *c.bytes) << "the input was changed";
    }

    // A missing output has already failed the comparison of entries; skipping it here keeps the
    // loop from reading a file that does not exist.
    if (c.output.empty() || !test::fileExists((work / c.output).string())) continue;
    const Bytes written = test::readFile((work / c.output).string());
    if (c.expected) {
      EXPECT_EQ(written, *c.expected);
    }
    if (c.check) c.check(written);
  }
}

}  // namespace
}  // namespace spq
