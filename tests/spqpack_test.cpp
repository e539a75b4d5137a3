// End-to-end tests of the built spqpack: each case runs it in a fresh
// directory and checks standard output, standard error, the exit status and
// the files there afterwards, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "file_bytes.h"
#include "program/version.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

const std::string kUsageLine =
    "spqpack infile.wav [redparam factor]\nspqpack [options] infile.wav...\n";
// "not .wav file" and the line that says what the input is.
std::string notWav(const std::string& input, const std::string& what) {
  return "not .wav file\n  " + input + ": " + what + "\n";
}
const std::string kNoDot =
    "its file name has no '.' to put .SPQ in place of; -o names the packed file";

std::string shortWarning(const std::string& shownName, std::uint32_t declared, std::int64_t held) {
  return "warning: " + shownName + " declares " + std::to_string(declared) +
         " bytes of audio but holds " + std::to_string(held) + "; " + std::to_string(held / 2 * 2) +
         " were packed and the stored header says so\n";
}

// A sine of amplitude 8000 over noise of up to +-10000: coefficients of
// magnitude from near 0 to about 60, so that every threshold from 0 to a few
// hundred zeroes a different set of them.
std::vector<std::int16_t> signal(int count) {
  std::vector<std::int16_t> samples(count);
  std::uint32_t state = 12345;
  for (int i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const int noise = static_cast<int>(state >> 16) % 20001 - 10000;
    const double tone = 8000 * std::sin(i * 0.3);
    samples[i] =
        static_cast<std::int16_t>(std::clamp(noise + static_cast<int>(tone), -32768, 32767));
  }
  return samples;
}

Bytes signalWav(int count, std::optional<std::int32_t> dataSize = std::nullopt) {
  return test::wavImage(signal(count), dataSize);
}

// FNV-1a, 64 bits: a digest to pin bytes by.
std::uint64_t digest(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3;
  return hash;
}

// The samples that the canonical WAV file wav holds, up to its data size.
std::span<const std::uint8_t> heldAudio(const Bytes& wav) {
  const auto declared = static_cast<std::uint32_t>(readLE32(&wav[40]));
  const std::int64_t held =
      std::min<std::int64_t>(declared, static_cast<std::int64_t>(wav.size()) - 44) / 2;
  return std::span(wav).subspan(44, static_cast<std::size_t>(2 * held));
}

// The 136-byte header that spqpack must write for the canonical WAV file wav
// under the name field argument: when the file holds fewer samples than it
// declares, the stored WAV header says how many it holds.
Bytes expectedHeader(const std::string& name, const Bytes& wav, double factor) {
  Bytes header(wav.begin(), wav.begin() + packed::kWavHeaderSize);
  const auto declared = static_cast<std::uint32_t>(readLE32(&header[40]));
  const auto held = static_cast<std::uint32_t>(heldAudio(wav).size());
  if (held / 2 < declared / 2) {
    writeLE32(&header[4], static_cast<std::int32_t>(36 + held));
    writeLE32(&header[40], static_cast<std::int32_t>(held));
  }
  return test::packedImage(name, factor, header, {});
}

// The blocks that spqpack makes of the tests' inputs, pinned as digests of
// the bytes after the header, by the digest of the audio packed and the two
// numbers. They were taken from a build whose bytes the golden corpus and the
// reference transform vouch for; a change here is a change of the format.
struct GoldenBlocks {
  std::uint64_t audio;
  double redparam;
  double factor;
  std::uint64_t blocks;
};
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr GoldenBlocks kGoldenBlocks[] = {
// Audio digest, redparam, factor, blocks digest.
#include "spqpack_golden_blocks.inc"
};

// Checks packedFile against the header and the pinned blocks that name,
// wav, redparam and factor call for.
void expectPacked(const Bytes& packedFile, const std::string& name, const Bytes& wav,
                  double redparam, double factor) {
  const Bytes header = expectedHeader(name, wav, factor);
  ASSERT_GE(packedFile.size(), header.size());
  EXPECT_TRUE(Bytes(packedFile.begin(), packedFile.begin() + 136) == header)
      << "the packed header differs from the expected one";
  const std::uint64_t audio = digest(heldAudio(wav));
  const std::uint64_t blocks = digest(std::span(packedFile).subspan(136));
  for (const GoldenBlocks& golden : kGoldenBlocks) {
    if (golden.audio == audio && golden.redparam == redparam && golden.factor == factor) {
      EXPECT_EQ(blocks, golden.blocks) << "the blocks differ from the pinned ones";
      return;
    }
  }
  ADD_FAILURE() << "no pinned blocks for this input; if these are right, pin them:\n"
                << std::hex << "{0x" << audio << ", " << redparam << ", " << factor << ", 0x"
                << blocks << "},";
}

std::string marks(int blocks) { return std::string(blocks, '*') + "\n"; }

// A fresh directory for one run of spqpack.
class Sandbox {
 public:
  test::ProgramResult pack(const std::vector<std::string>& arguments,
                           test::Stdout mode = test::Stdout::Capture,
                           const std::string& from = ".") {
    return test::runProgram(test::kSpqpack, arguments, {file(from), mode});
  }
  // With options, whose working directory is this one.
  test::ProgramResult pack(const std::vector<std::string>& arguments, test::RunOptions options) {
    options.workingDirectory = dir_.path().string();
    return test::runProgram(test::kSpqpack, arguments, options);
  }

  const fs::path& path() const { return dir_.path(); }

  std::string file(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const Bytes& bytes) const {
    test::writeFile(file(name), bytes);
  }

  // Names in the directory, and the bytes of its regular files.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  std::map<std::string, Bytes> contents() const {
    std::map<std::string, Bytes> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file())
        found[entry.path().filename().string()] = test::readFile(entry.path());
    }
    return found;
  }

 private:
  test::TempDir dir_;
};

using Arrange = std::function<void(Sandbox&)>;

// Runs that end with status 1 and leave every file as it was.
TEST(Spqpack, RefusesWithoutTouchingAnyFile) {
  struct Case {
    const char* what;
    Arrange setup;
    std::vector<std::string> arguments;
    std::string err;
    std::set<std::string> names;  // afterwards
  };
  const Case cases[] = {
      {"no argument", [](Sandbox&) {}, {}, kUsageLine, {}},
      {"no '.'",
       [](Sandbox& t) { t.write("song", signalWav(600)); },
       {"song"},
       notWav("song", "a WAV file, but " + kNoDot),
       {"song"}},
      {"a directory",
       [](Sandbox& t) { fs::create_directory(t.file("somedir")); },
       {"somedir"},
       notWav("somedir", "a directory"),
       {"somedir"}},
      {"a '.' only in a directory part",
       [](Sandbox& t) {
         fs::create_directory(t.file("dir.d"));
         t.write("dir.d/noext", signalWav(600));
       },
       {"dir.d/noext"},
       notWav("dir.d/noext", "a WAV file, but " + kNoDot),
       {"dir.d"}},
      {"a zero-length file",
       [](Sandbox& t) { t.write("x.wav", {}); },
       {"x.wav"},
       "not a WAV file: x.wav\n  it is empty\n",
       {"x.wav"}},
      {"a header cut inside its format chunk",
       [](Sandbox& t) {
         Bytes h = test::wavHeader(1000);
         h.resize(20);
         t.write("x.wav", h);
       },
       {"x.wav"},
       "not a WAV file: x.wav\n  it holds only 20 bytes; a WAV file holds at least 44\n",
       {"x.wav"}},
      {"a header cut inside its data size",
       [](Sandbox& t) {
         Bytes h = test::wavHeader(1000);
         h.resize(42);
         t.write("x.wav", h);
       },
       {"x.wav"},
       "not a WAV file: x.wav\n  it holds only 42 bytes; a WAV file holds at least 44\n",
       {"x.wav"}},
      {"--help after --, as a name",
       [](Sandbox&) {},
       {"--", "--help"},
       notWav("--help", "no such file"),
       {}},
      {"missing input",
       [](Sandbox&) {},
       {"missing.wav"},
       "File open error: missing.wav: No such file or directory\n",
       {}},
      {"missing input, arguments that would be warned of",
       [](Sandbox&) {},
       {"missing.wav", "1x", "1e999"},
       "File open error: missing.wav: No such file or directory\n",
       {}},
      {"several files, missing ones and a number among them: each named, none packed",
       [](Sandbox& t) { t.write("a.wav", signalWav(600)); },
       {"a.wav", "abc", "1e999", "b.wav"},
       "File open error: abc: No such file or directory\n"
       "\"1e999\" is a number among files; give the numbers of several files with --redparam "
       "and --factor\n"
       "File open error: b.wav: No such file or directory\n",
       {"a.wav"}},
      {"several files whose outputs collide: each pair named, none packed",
       [](Sandbox& t) {
         t.write("take.1.wav", signalWav(600));
         t.write("take.2.wav", signalWav(600));
         t.write("a.wav", signalWav(600));
       },
       {"a.wav", "take.1.wav", "take.2.wav", "./a.wav"},
       "take.1.wav and take.2.wav would both be packed to take.SPQ\n"
       "a.wav and ./a.wav would both be packed to ./a.SPQ\n",
       {"a.wav", "take.1.wav", "take.2.wav"}},
      {"missing input, name with control bytes",
       [](Sandbox&) {},
       {"\033[2J\agone.wav"},
       "File open error: \\033[2J\\007gone.wav: No such file or directory\n",
       {}},
      {"a directory as the input",
       [](Sandbox& t) { fs::create_directory(t.file("dir.wav")); },
       {"dir.wav"},
       "File open error: dir.wav: Is a directory\n",
       {"dir.wav"}},
      // It states 0 bytes and holds more: read to its end as a stream is.
      {"a file of the kernel's, which states no size",
       [](Sandbox&) {},
       {"-o", "x.SPQ", "/proc/self/status"},
       "not a WAV file: /proc/self/status\n  it begins with \"Name\", not \"RIFF\"\n",
       {}},
      {"output name taken by a directory",
       [](Sandbox& t) {
         t.write("x.wav", signalWav(600));
         fs::create_directory(t.file("x.SPQ"));
       },
       {"x.wav"},
       "File open error: x.SPQ: Is a directory\n",
       {"x.wav", "x.SPQ"}},
      {"output name a symbolic link to a device",
       [](Sandbox& t) {
         t.write("x.wav", signalWav(600));
         fs::create_symlink("/dev/null", t.file("x.SPQ"));
       },
       {"x.wav"},
       "File open error: x.SPQ: Operation not permitted\n",
       {"x.wav", "x.SPQ"}},
      {"output name a symbolic link to a directory",
       [](Sandbox& t) {
         t.write("x.wav", signalWav(600));
         fs::create_directory(t.file("folder"));
         fs::create_directory_symlink("folder", t.file("x.SPQ"));
       },
       {"x.wav"},
       "File open error: x.SPQ: Is a directory\n",
       {"x.wav", "x.SPQ", "folder"}},
      {"input named like its output",
       [](Sandbox& t) { t.write("x.SPQ", signalWav(600)); },
       {"x.SPQ"},
       "output would overwrite the input: x.SPQ\n",
       {"x.SPQ"}},
      {"output a hard link to the input",
       [](Sandbox& t) {
         t.write("y.wav", signalWav(600));
         fs::create_hard_link(t.file("y.wav"), t.file("y.SPQ"));
       },
       {"y.wav"},
       "output would overwrite the input: y.SPQ\n",
       {"y.wav", "y.SPQ"}},
      {"output a symbolic link to the input",
       [](Sandbox& t) {
         t.write("y.wav", signalWav(600));
         fs::create_symlink("y.wav", t.file("y.SPQ"));
       },
       {"y.wav"},
       "output would overwrite the input: y.SPQ\n",
       {"y.wav", "y.SPQ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    c.setup(box);
    const auto before = box.contents();
    const test::ProgramResult result = box.pack(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(box.names(), c.names);
    EXPECT_EQ(box.contents(), before);
  }
}

// A run that packs input (written with the bytes wav) and must end with
// status 0, one mark per block and the packed file that expectPacked checks.
struct PackCase {
  const char* what = "";
  std::string input{};
  Bytes wav{};
  std::vector<std::string> numbers{};  // the arguments after the input name
  std::string output{};
  std::optional<std::string> stored{};  // the name field, when it is not the input name
  double redparam = 1.0, factor = 1.0;  // what the numbers must give
  int blocks = 0;
  std::string err{};  // warnings
  Arrange setup = [](Sandbox&) {};
  test::Stdout stdoutMode = test::Stdout::Capture;
  std::string from = ".";                 // where spqpack runs; input and output are relative to it
  std::optional<std::string> restored{};  // the name spqunpack restores the packed file under
};

void checkPack(const PackCase& c) {
  SCOPED_TRACE(c.what);
  Sandbox box;
  fs::create_directories(box.file(c.from));
  const std::string input = c.from + "/" + c.input;
  const std::string output = c.from + "/" + c.output;
  fs::create_directories(fs::path(box.file(input)).parent_path());
  box.write(input, c.wav);
  c.setup(box);
  std::vector<std::string> arguments{c.input};
  arguments.insert(arguments.end(), c.numbers.begin(), c.numbers.end());

  const test::ProgramResult result = box.pack(arguments, c.stdoutMode, c.from);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, c.stdoutMode == test::Stdout::Capture ? marks(c.blocks) : "");
  EXPECT_EQ(result.err, c.err);
  ASSERT_TRUE(test::fileExists(box.file(output)));
  const Bytes packedFile = test::readFile(box.file(output));
  EXPECT_EQ(packedFile.size(), static_cast<std::size_t>(packed::blockOffset(c.blocks)));
  expectPacked(packedFile, c.stored.value_or(c.input), c.wav, c.redparam, c.factor);
  // The input itself is never changed.
  EXPECT_EQ(test::readFile(box.file(input)), c.wav);

  if (c.restored) {
    const test::TempDir restoreDir;
    const test::ProgramResult unpacked = test::runProgram(
        test::kSpqunpack, {fs::absolute(box.file(output)).string()}, {restoreDir.path().string()});
    EXPECT_EQ(unpacked.status, 0) << unpacked.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(restoreDir.path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{*c.restored});
  }
}

TEST(Spqpack, PacksTheInputUnderTheNameItGives) {
  Bytes oddSize = test::wavImage(signal(1024), 2049);
  oddSize.push_back(0x7F);  // the odd last byte, which no block holds
  const std::string eighty = std::string(76, 'n') + ".wav";
  const std::string eightyTwo = std::string(78, 'n') + ".wav";
  const PackCase cases[] = {
      {.what = "song.wav",
       .input = "song.wav",
       .wav = signalWav(1300),
       .output = "song.SPQ",
       .blocks = 3},
      {.what = "any extension",
       .input = "song.mp3",
       .wav = signalWav(600),
       .output = "song.SPQ",
       .blocks = 2},
      {.what = "the first '.' ends the base name",
       .input = "a.b.wav",
       .wav = signalWav(600),
       .output = "a.SPQ",
       .blocks = 2},
      {.what = "a '.' in a directory part",
       .input = "dir.d/x.wav",
       .wav = signalWav(600),
       .output = "dir.d/x.SPQ",
       .blocks = 2},
      {.what = "a directory part without '.'",
       .input = "sub/Song.WAV",
       .wav = signalWav(600),
       .output = "sub/Song.SPQ",
       .blocks = 2},
      {.what = "an existing packed file of the same stored name is replaced",
       .input = "x.wav",
       .wav = signalWav(600),
       .output = "x.SPQ",
       .blocks = 2,
       .setup =
           [](Sandbox& box) {
             box.write("x.SPQ", test::packedImage("sub/x.wav", 2.0, test::wavHeader(2), {5}));
           }},
      {.what = "an 80-character name fills the name field",
       .input = eighty,
       .wav = signalWav(100),
       .output = std::string(76, 'n') + ".SPQ",
       .blocks = 1},
      {.what = "a longer name is shortened to 80 bytes in the field, keeping .wav",
       .input = eightyTwo,
       .wav = signalWav(100),
       .output = std::string(78, 'n') + ".SPQ",
       .stored = std::string(76, 'n') + ".wav",
       .blocks = 1,
       .err = "warning: " + eightyTwo +
              ": its file name is longer than the 80 bytes a packed file stores; spqunpack will "
              "restore it as " +
              std::string(76, 'n') + ".wav\n"},
      {.what = "control bytes in names are kept in the files",
       .input = "\033]0;t\a.wav",
       .wav = signalWav(100),
       .output = "\033]0;t\a.SPQ",
       .blocks = 1},
      {.what = "dataSize 0", .input = "x.wav", .wav = signalWav(0), .output = "x.SPQ", .blocks = 0},
      {.what = "dataSize 1000",
       .input = "x.wav",
       .wav = signalWav(500),
       .output = "x.SPQ",
       .blocks = 1},
      {.what = "dataSize 2049", .input = "x.wav", .wav = oddSize, .output = "x.SPQ", .blocks = 2},
      {.what = "dataSize 2050",
       .input = "x.wav",
       .wav = signalWav(1025),
       .output = "x.SPQ",
       .blocks = 3},
  };
  for (const PackCase& c : cases) checkPack(c);
}

TEST(Spqpack, WritesThePackedFileNextToTheInputUnderItsOwnFileName) {
  const std::string longDir = std::string(150, 'd') + ".x/" + std::string(40, 'e') + "/";
  const std::string n76(76, 'n');
  // 3-byte characters: 30 of them, of which 25 fit beside ".wav".
  std::string song;
  for (int i = 0; i < 30; ++i) song += "\xE6\xAD\x8C";  // 歌
  const std::string songKept = song.substr(0, 75) + ".wav";
  const auto shortened = [](const std::string& input, const std::string& restored) {
    return "warning: " + input +
           ": its file name is longer than the 80 bytes a packed file stores; spqunpack will "
           "restore it as " +
           restored + "\n";
  };
  struct Case {
    std::string from, input, output;
    std::optional<std::string> stored;  // when not the input as typed
    std::string restored;
    std::string err{};
  };
  const Case cases[] = {
      {".", "./a.wav", "./a.SPQ", {}, "a.wav"},
      {"w", "../d/x.wav", "../d/x.SPQ", {}, "x.wav"},
      {".", "dir.d/x.wav", "dir.d/x.SPQ", {}, "x.wav"},
      {".", "a.b.wav", "a.SPQ", {}, "a.b.wav"},
      {".", "s/./t/../u.wav", "s/./t/../u.SPQ", {}, "u.wav"},
      {".", n76 + ".wav", n76 + ".SPQ", {}, n76 + ".wav"},
      {".", longDir + "song.wav", longDir + "song.SPQ", "song.wav", "song.wav"},
      // A file name longer than the field: the stem shortened, ".wav" kept.
      {".", "d/" + std::string(90, 'f') + ".wav", "d/" + std::string(90, 'f') + ".SPQ",
       std::string(76, 'f') + ".wav", std::string(76, 'f') + ".wav",
       shortened("d/" + std::string(90, 'f') + ".wav", std::string(76, 'f') + ".wav")},
      {".", song + ".wav", song + ".SPQ", songKept, songKept, shortened(song + ".wav", songKept)},
  };
  for (const Case& c : cases) {
    checkPack({.what = c.input.c_str(),
               .input = c.input,
               .wav = signalWav(600),
               .output = c.output,
               .stored = c.stored,
               .blocks = 2,
               .err = c.err,
               .from = c.from,
               .restored = c.restored});
  }
}

// The warnings about number arguments: the argument in quotes, then what is
// wrong with it and the value used.
std::string notWholly(const std::string& argument, const std::string& used) {
  return "warning: \"" + argument + "\" is not wholly a decimal number; " + used + " is used\n";
}
std::string beyondRange(const std::string& argument, const std::string& used) {
  return "warning: \"" + argument + "\" is beyond the range of a double; " + used + " is used\n";
}
std::string notAStep(const std::string& factor) {
  return "warning: factor " + factor + " is not a step; 1 is used\n";
}

// How the number arguments reach the encoder and the warnings; the parsing
// rules themselves are those of decimalNumber. Each case's packed file is
// compared with the one that the values give: a warning changes no byte.
TEST(Spqpack, TakesRedparamAndFactorAsDecimalNumbersAndWarnsOfAnythingElse) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<std::string> numbers;
    double redparam, factor;
    std::string err;
  };
  const Case cases[] = {
      {{"2", "0.5"}, 2, 0.5, ""},
      // A factor of 0 or less is replaced by 1.0, and a redparam below 0 by
      // 0, which zeroes no coefficient either; a warning says so.
      {{"1", "0"}, 1, 1, notAStep("0")},
      {{"1", "-2"}, 1, 1, notAStep("-2")},
      {{"-1", "1"}, 0, 1, "warning: redparam -1 is below 0; 0 is used\n"},
      {{"1", "0,5"}, 1, 1, notWholly("0,5", "factor 1")},
      // The warning names the value used, after that replacement.
      {{"1", "1e-999"}, 1, 1, beyondRange("1e-999", "factor 1")},
      {{"1", "1e400"}, 1, kInf, beyondRange("1e400", "factor inf")},
      // Arguments that begin as numbers stay numbers.
      {{"1e", "0.5.wav"},
       1,
       0.5,
       notWholly("1e", "redparam 1") + notWholly("0.5.wav", "factor 0.5")},
  };
  for (const Case& c : cases) {
    std::string what = "arguments";
    for (const auto& n : c.numbers) what += " '" + n + "'";
    checkPack({.what = what.c_str(),
               .input = "x.wav",
               .wav = signalWav(1300),
               .numbers = c.numbers,
               .output = "x.SPQ",
               .redparam = c.redparam,
               .factor = c.factor,
               .blocks = 3,
               .err = c.err});
  }
}

TEST(Spqpack, TheTestSignalTellsTheseThresholdsAndStepsApart) {
  // Else the table of number arguments would not show which number was
  // taken: each of its five settings gives other blocks.
  const std::uint64_t audio = digest(heldAudio(signalWav(1300)));
  std::set<std::uint64_t> distinct;
  for (const GoldenBlocks& golden : kGoldenBlocks) {
    if (golden.audio == audio) distinct.insert(golden.blocks);
  }
  EXPECT_EQ(distinct.size(), 5u);
}

TEST(Spqpack, PacksOnlyTheSamplesTheFileHoldsAndWarns) {
  Bytes halfSample = signalWav(250, 1000);
  halfSample.push_back(0x34);  // the low byte of sample 250, and no more
  const PackCase cases[] = {
      {.what = "data ends in the second of four blocks",
       .input = "x.wav",
       .wav = signalWav(700, 4000),
       .output = "x.SPQ",
       .blocks = 2,
       .err = shortWarning("x.wav", 4000, 1400)},
      {.what = "no data at all",
       .input = "x.wav",
       .wav = test::wavHeader(3000),
       .output = "x.SPQ",
       .blocks = 0,
       .err = shortWarning("x.wav", 3000, 0)},
      {.what = "data ends inside a sample",
       .input = "x.wav",
       .wav = halfSample,
       .output = "x.SPQ",
       .blocks = 1,
       .err = shortWarning("x.wav", 1000, 501)},
      {.what = "data size with the top bit set is read unsigned",
       .input = "x.wav",
       .wav = signalWav(600, std::numeric_limits<std::int32_t>::min()),
       .output = "x.SPQ",
       .blocks = 2,
       .err = shortWarning("x.wav", 0x80000000u, 1200)},
      {.what = "data size FE FF FF FF",
       .input = "x.wav",
       .wav = signalWav(600, -2),
       .output = "x.SPQ",
       .blocks = 2,
       .err = shortWarning("x.wav", 0xFFFFFFFEu, 1200)},
      {.what = "data size FD FF FF FF, odd",
       .input = "x.wav",
       .wav = signalWav(700, -3),
       .output = "x.SPQ",
       .blocks = 2,
       .err = shortWarning("x.wav", 0xFFFFFFFDu, 1400)},
      {.what = "data size FF FF FF FF, the largest",
       .input = "x.wav",
       .wav = signalWav(700, -1),
       .output = "x.SPQ",
       .blocks = 2,
       .err = shortWarning("x.wav", 0xFFFFFFFFu, 1400)},
      {.what = "name with control bytes",
       .input = "t\a\033.wav",
       .wav = signalWav(10, 100),
       .output = "t\a\033.SPQ",
       .blocks = 1,
       .err = shortWarning("t\\007\\033.wav", 100, 20)},
      {.what = "complete data, an odd byte short of dataSize",
       .input = "x.wav",
       .wav = signalWav(512, 1025),
       .output = "x.SPQ",
       .blocks = 1},
      {.what = "more data than dataSize",
       .input = "x.wav",
       .wav = signalWav(2000, 1000),
       .output = "x.SPQ",
       .blocks = 1},
      {.what = "data after a dataSize of 0 within the RIFF size: no block",
       .input = "x.wav",
       .wav =
           [] {
             Bytes wav = signalWav(700, 0);
             writeLE32(&wav[4], static_cast<std::int32_t>(wav.size() - 8));
             return wav;
           }(),
       .output = "x.SPQ",
       .blocks = 0},
  };
  for (const PackCase& c : cases) checkPack(c);
}

std::string limitedWarning(const std::string& shownName, int count) {
  return "warning: " + shownName + ": " + std::to_string(count) +
         " coefficient parts were limited to +-32767; a larger factor avoids it\n";
}

// Blocks of 8192 (1 + cos(2 pi 5 m / 512) + sin(2 pi 9 m / 512)): each has
// five coefficient parts well above the threshold, the real part 128 of
// coefficient 0, the real parts 64 of coefficients 5 and 507 and the
// imaginary parts +-64 of coefficients 9 and 503; every other part is near 0.
Bytes fivePartBlocks(int blocks, std::optional<std::int32_t> dataSize = std::nullopt) {
  std::vector<std::int16_t> samples(blocks * packed::kBlockSize);
  for (std::size_t m = 0; m < samples.size(); ++m) {
    const double phase = 2 * std::numbers::pi * static_cast<double>(m % 512) / 512;
    samples[m] = static_cast<std::int16_t>(
        std::lround(8192 * (1 + std::cos(5 * phase) + std::sin(9 * phase))));
  }
  return test::wavImage(samples, dataSize);
}

TEST(Spqpack, WarnsOfCoefficientPartsLimitedByTheStep) {
  // The step 0.001 puts the five parts at 128000 and 64000, each beyond
  // 32767; the step 0.01 at 12800 and 6400, all within.
  const PackCase cases[] = {
      {.what = "a small step: five parts limited in each of three blocks",
       .input = "loud.wav",
       .wav = fivePartBlocks(3),
       .numbers = {"1", "0.001"},
       .output = "loud.SPQ",
       .factor = 0.001,
       .blocks = 3,
       .err = limitedWarning("loud.wav", 3 * 5)},
      {.what = "a moderate step: nothing limited",
       .input = "loud.wav",
       .wav = fivePartBlocks(3),
       .numbers = {"1", "0.01"},
       .output = "loud.SPQ",
       .factor = 0.01,
       .blocks = 3},
      {.what = "truncated: the truncation is told first",
       .input = "loud.wav",
       .wav = fivePartBlocks(2, 2 * 3 * packed::kBlockSize),
       .numbers = {"1", "0.001"},
       .output = "loud.SPQ",
       .factor = 0.001,
       .blocks = 2,
       .err = shortWarning("loud.wav", 2 * 3 * packed::kBlockSize, 2 * 2 * packed::kBlockSize) +
              limitedWarning("loud.wav", 2 * 5)},
      {.what = "argument warnings come before the first block, a short file's after the marks",
       .input = "in.wav",
       .wav = signalWav(100, 2000),
       .numbers = {"1", "2x"},
       .output = "in.SPQ",
       .factor = 2,
       .blocks = 1,
       .err = notWholly("2x", "factor 2") + shortWarning("in.wav", 2000, 200)},
  };
  for (const PackCase& c : cases) checkPack(c);
}

TEST(Spqpack, BrokenStandardOutputDoesNotStopTheWork) {
  for (const test::Stdout mode : {test::Stdout::Closed, test::Stdout::BrokenPipe}) {
    SCOPED_TRACE(mode == test::Stdout::Closed ? "closed" : "broken pipe");
    checkPack({.what = "complete input",
               .input = "x.wav",
               .wav = signalWav(5000),
               .output = "x.SPQ",
               .blocks = 10,
               .stdoutMode = mode});
    checkPack({.what = "truncated input",
               .input = "x.wav",
               .wav = signalWav(600, 4000),
               .output = "x.SPQ",
               .blocks = 2,
               .err = shortWarning("x.wav", 4000, 1200),
               .stdoutMode = mode});

    Sandbox box;
    const test::ProgramResult missing = box.pack({"missing.wav"}, mode);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.signal, 0);
    EXPECT_EQ(missing.err, "File open error: missing.wav: No such file or directory\n");
  }
}

// A disk that fills up during the run, made with a file-size limit: the
// older packed file stays as it was, and no temporary file is left.
TEST(Spqpack, AFullDiskLeavesTheOlderPackedFileIntact) {
  struct Case {
    const char* what;
    std::string input;
    int samples;
    std::uint64_t limit;  // bytes
    std::string err;
  };
  const Case cases[] = {
      {"one block, failing when the file is saved", "x.wav", 500, 1000,
       "File write error: x.SPQ: File too large\n"},
      {"many blocks, failing during the blocks", "x.wav", 512 * 600, 100'000,
       "File write error: x.SPQ: File too large\n"},
  };
  const Bytes older = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.write(c.input, signalWav(c.samples));
    const std::string output = c.input.substr(0, c.input.find('.')) + ".SPQ";
    box.write(output, older);
    const test::ProgramResult result = box.pack({"-f", c.input}, {.fileSizeLimit = c.limit});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    // Marks of the blocks done so far, the line ended only if all were done.
    EXPECT_EQ(result.out.find_first_not_of('*'), result.out.rfind('\n'));
    EXPECT_EQ(box.names(), (std::set<std::string>{c.input, output}));
    EXPECT_EQ(test::readFile(box.file(output)), older);
  }
}

// What the output name held is replaced by the new packed file with -f: a symbolic
// link (whose target stays as it was), a FIFO (never opened, so nothing
// waits for a reader), a regular file (whose permission bits the new file
// keeps).
TEST(Spqpack, ReplacesWhatTheOutputNameHoldsWithoutWritingThroughIt) {
  const Bytes wav = signalWav(600);
  const Bytes target = {'t', 'a', 'r', 'g', 'e', 't'};
  struct Case {
    const char* what;
    std::function<void(Sandbox&)> plant;
    fs::perms permissions;  // of the new packed file
  };
  const auto defaultPermissions = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
  }();
  const Case cases[] = {
      {"symbolic link to a file",
       [&](Sandbox& t) {
         t.write("target", target);
         fs::create_symlink("target", t.file("x.SPQ"));
       },
       defaultPermissions},
      {"symbolic link to a missing file",
       [](Sandbox& t) { fs::create_symlink("missing", t.file("x.SPQ")); }, defaultPermissions},
      {"FIFO", [](Sandbox& t) { ASSERT_EQ(mkfifo(t.file("x.SPQ").c_str(), 0600), 0); },
       defaultPermissions},
      {"regular file, mode 0640",
       [](Sandbox& t) {
         t.write("x.SPQ", {'o', 'l', 'd'});
         fs::permissions(t.file("x.SPQ"), static_cast<fs::perms>(0640));
       },
       static_cast<fs::perms>(0640)},
      {"regular file, mode 0604",
       [](Sandbox& t) {
         t.write("x.SPQ", {'o', 'l', 'd'});
         fs::permissions(t.file("x.SPQ"), static_cast<fs::perms>(0604));
       },
       static_cast<fs::perms>(0604)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.write("x.wav", wav);
    c.plant(box);
    std::set<std::string> names = box.names();
    names.insert("x.SPQ");
    const test::ProgramResult result = box.pack({"-f", "x.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const fs::file_status status = fs::symlink_status(box.file("x.SPQ"));
    ASSERT_EQ(status.type(), fs::file_type::regular);
    EXPECT_EQ(status.permissions(), c.permissions);
    expectPacked(test::readFile(box.file("x.SPQ")), "x.wav", wav, 1.0, 1.0);
    EXPECT_EQ(box.names(), names) << "a temporary file is left, or a link's target was created";
    if (test::fileExists(box.file("target"))) {
      EXPECT_EQ(test::readFile(box.file("target")), target);
    }
  }
}

TEST(Spqpack, HelpAndVersion) {
  Sandbox box;
  box.write("x.wav", signalWav(600));
  // Wherever they stand, and whatever else the line holds.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"x.wav", "-h", "2"}, {"--help", "x"}}) {
    SCOPED_TRACE(arguments.front());
    const test::ProgramResult help = box.pack(arguments);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.substr(0, kUsageLine.size()), kUsageLine);
    for (const char* topic :
         {"redparam", "factor", "1.0", ".SPQ", "../d/x.SPQ", "warning", "512/32767", "Exit status",
          "--stdout", "--output", "--force", "--quiet", "--name", "stdin.wav"}) {
      EXPECT_NE(help.out.find(topic), std::string::npos) << "help says nothing of " << topic;
    }
  }

  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--version"}, {"x.wav", "--version"}}) {
    const test::ProgramResult version = box.pack(arguments);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "spqpack " + std::string(kVersion) + "\n");
  }
  EXPECT_EQ(box.names(), std::set<std::string>{"x.wav"});
}

TEST(Spqpack, WritesTheLayoutByteForByte) {
  // Checked against literal bytes rather than the test's own encoder.
  Sandbox box;
  const Bytes wav = test::wavImage(std::vector<std::int16_t>(512, 16384));
  box.write("TEST.WAV", wav);
  const test::ProgramResult result = box.pack({"TEST.WAV", "1", "0.5"});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "*\n");

  Bytes expected = {'S', 'P', 'Q', ' ', 'T', 'E', 'S', 'T', '.', 'W', 'A', 'V'};
  expected.resize(84, 0);
  for (const std::uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F})
    expected.push_back(b);
  expected.insert(expected.end(), wav.begin(), wav.begin() + 44);
  // Coefficient 0 is (256, 0), stored as 512 (00 02); every other value is 0.
  expected.push_back(0x00);
  expected.push_back(0x02);
  expected.resize(136 + 2048, 0);
  EXPECT_TRUE(test::readFile(box.file("TEST.SPQ")) == expected);
}

}  // namespace
}  // namespace spq
