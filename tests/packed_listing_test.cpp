// End-to-end tests of the listing (-l) and the test (-t) of packed and coded
// files, which spqunpack and spqz share: each case runs in both programs, in
// a fresh directory, and is checked for its output, messages and status, and
// for the files it leaves (none written).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "coded_bytes.h"
#include "fifo_holding.h"
#include "file_bytes.h"
#include "run_program.h"
#include "spqz/coded_error.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;

const std::string kSpqz = SPQZ_PATH;
const std::vector<std::string> kPrograms = {test::kSpqunpack, kSpqz};

constexpr int kBlocks = 3;
// 136 + 3 * 2048 = 6280 bytes. The tests cut the song at offsets counted from this end, so it must
// match what packedSong() builds.
constexpr std::size_t kPackedSize = 136 + kBlocks * 2048;
// Stops before the file column, because that column is as wide as the longest name shown; each
// test adds the rest of the line with its own padding.
const std::string kHeadings =
    " ch    rate      duration      factor        packed         coded   ratio  state      ";

// A packed file of three blocks of a small tone, stored as song.wav (mono,
// 44.1 kHz, 1536 samples).
Bytes packedSong() {
  std::vector<std::int16_t> values;
  for (int k = 0; k < kBlocks; ++k) {
    std::vector<std::int16_t> block(1024, 0);
    for (int j = 1; j < 30; ++j) {
      // The division comes first and drops its remainder: for j = 3 and k = 2 this is 233 * 3 =
      // 699, not 700. The largest value is 2100, well within 16 bits.
      block[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(700 / j * (k + 1));
      // Mirrors the value within the first 512, so index 1 pairs with 511 and 29 with 483. The two
      // ranges do not meet, and the other half of the block stays zero.
      block[static_cast<std::size_t>(512 - j)] = block[static_cast<std::size_t>(j)];
    }
    values.insert(values.end(), block.begin(), block.end());
  }
  return test::packedImage("song.wav", 0.25, test::wavHeader(kBlocks * 1024), values);
}

// The count must not exceed the size of bytes, or the range would run past the end.
Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes withByteAppended(Bytes bytes) {
  bytes.push_back(0);
  return bytes;
}

// What the library's decoder says of coded, as the programs report it.
std::string decodingFault(const Bytes& coded) {
  // If the damage goes unnoticed, the text returned is one no program is expected to print, so the
  // comparison in the test fails instead of passing quietly.
  try {
    test::decoded(coded);
  } catch (const spqz::CodedError& error) {
    return error.what();
  }
  return "decodes";
}

class PackedListingTest : public ::testing::Test {
 protected:
  // The program runs inside the test's directory, so bare names such as "x" find the files put()
  // wrote, and messages show them without a path.
  test::ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& stdinFile = "") {
    return test::runProgram(program, arguments,
                            {.workingDirectory = dir_.path().string(), .stdinFile = stdinFile});
  }
  void put(const std::string& name, const Bytes& bytes) const {
    test::writeFile(dir_.file(name), bytes);
  }
  std::set<std::string> names() const { return test::namesIn(dir_.path()); }

  test::TempDir dir_;
  const Bytes song_ = packedSong();
  // Must stay declared after song_: members are initialized in order of declaration, and this one
  // is made from song_.
  const Bytes coded_ = test::encoded(song_);
};

// How the file reaches the program: named, as standard input, or through a
// pipe, which is read once, front to back.
enum class Input { Named, StandardInput, Pipe };

TEST_F(PackedListingTest, TestFindsWhatIsWrongWithEachFile) {
  // Which fault a flipped bit in the middle causes depends on the coded bytes, so the expected
  // text is taken from the decoder. For the flipped last byte below, it is fixed: the restored
  // bytes fail their check.
  Bytes flipped = coded_;
  flipped[flipped.size() / 2] ^= 0x10;
  Bytes wrongCrc = coded_;
  wrongCrc.back() ^= 0x01;
  struct Case {
    std::string what;
    Bytes bytes;
    std::string problem;  // after "x: "; empty for a sound file
  };
  // The message counts whole blocks: a file lacking one byte holds 2 of 3 here, although
  // PackedFile's extent would count the partial block too. The same wording is expected when the
  // short file is wrapped in a sound coded one.
  const std::vector<Case> cases = {
      {"a complete packed file", song_, ""},
      {"a complete coded file", coded_, ""},
      {"a packed file cut in its last block", firstBytes(song_, kPackedSize - 1),
       "cut short: it holds 2 of the 3 blocks its header declares"},
      {"a packed file of its header alone", firstBytes(song_, 136),
       "cut short: it holds 0 of the 3 blocks its header declares"},
      {"a packed file cut in its header", firstBytes(song_, 100), "cut short in its header"},
      {"a packed file with a byte after its blocks", withByteAppended(song_),
       "damaged: bytes follow the blocks its header declares"},
      {"a WAV file", test::wavImage({1, 2, 3}), "not a packed file (no SPQ magic)"},
      {"an empty file", {}, "not a packed file (no SPQ magic)"},
      {"a coded file cut short", firstBytes(coded_, coded_.size() - 5),
       "damaged .SPQZ file: it is truncated"},
      {"a coded file with a byte changed", flipped, decodingFault(flipped)},
      {"a coded file whose check fails", wrongCrc,
       "damaged .SPQZ file: the check of the restored bytes failed"},
      {"a sound coded file of a packed file cut short",
       test::encoded(firstBytes(song_, kPackedSize - 2048)),
       "cut short: it holds 2 of the 3 blocks its header declares"},
      {"a sound coded file of a WAV file", test::encoded(test::wavImage({1, 2, 3})),
       "not a packed file (no SPQ magic)"},
  };
  for (const std::string& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program + ": " + c.what);
      put("x", c.bytes);
      for (const Input input : {Input::Named, Input::StandardInput, Input::Pipe}) {
        SCOPED_TRACE(static_cast<int>(input));
        // Declared outside the branches so that the pipe in the last one lives exactly until the
        // program has ended.
        test::ProgramResult r;
        if (input == Input::Named) {
          r = run(program, {"--test", "x"});
        } else if (input == Input::StandardInput) {
          r = run(program, {"-t", "-"}, dir_.file("x"));
        } else {
          const test::FifoHolding fifo(dir_.file("fifo"), c.bytes);
          r = run(program, {"-t", "-"}, dir_.file("fifo"));
        }
        // Does nothing when there is no pipe, since remove reports a missing path without
        // throwing. After a pipe run it clears the entry that would otherwise upset the names()
        // check below.
        std::filesystem::remove(dir_.file("fifo"));
        const std::string shown = input == Input::Named ? "x" : "standard input";
        EXPECT_EQ(r.status, c.problem.empty() ? 0 : 1);
        EXPECT_EQ(r.out, "");
        // The whole text is compared, so a sound file must pass silently and a faulty one must
        // give exactly one line.
        EXPECT_EQ(r.err, c.problem.empty() ? "" : shown + ": " + c.problem + "\n");
      }
      EXPECT_EQ(names(), std::set<std::string>{"x"});
    }
  }
}

TEST_F(PackedListingTest, TestGoesOnAfterAFileThatFails) {
  put("a.SPQ", song_);
  put("b.SPQZ", coded_);
  // Of the 1000 bytes, 864 follow the header. That is less than one block of 2048, hence 0 of 3 in
  // the message.
  put("cut.SPQ", firstBytes(song_, 1000));
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const test::ProgramResult r = run(program, {"-t", "a.SPQ", "nothere", "cut.SPQ", "b.SPQZ"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "File open error: nothere: No such file or directory\n"
              "cut.SPQ: cut short: it holds 0 of the 3 blocks its header declares\n");
    // The same two sound files without the bad ones give 0, so the status 1 above comes from the
    // failures between them.
    EXPECT_EQ(run(program, {"-t", "a.SPQ", "b.SPQZ"}).status, 0);
  }
}

TEST_F(PackedListingTest, ListShowsEachFileAndTheirTotals) {
  put("song.SPQ", song_);
  put("song.SPQZ", coded_);
  put("cut.SPQ", firstBytes(song_, kPackedSize - 100));
  put("cut.SPQZ", firstBytes(coded_, coded_.size() - 1));
  put("song.wav", test::wavImage({1, 2}));
  const std::string coded = std::to_string(coded_.size());
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%.3f", static_cast<double>(coded_.size()) / kPackedSize);
  // The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
  // padding.
  const auto right = [](std::string text, std::size_t width) {
    return std::string(width - text.size(), ' ') + text;
  };
  // The duration is 1536 / 44100 = 0.0348 s, shown as 0.035. The file column is 11 wide: nine
  // characters for the longest name listed, song.SPQZ, and a gap of two.
  const auto row = [&](std::string packed, std::string codedSize, std::string ratioText,
                       std::string state, std::string file) {
    return "  1   44100      0:00.035        0.25  " + right(packed, 12) + "  " +
           right(codedSize, 12) + "  " + right(ratioText, 6) + "  " + state +
           std::string(11 - state.size(), ' ') + file + std::string(11 - file.size(), ' ') +
           "song.wav\n";
  };
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const test::ProgramResult r =
        run(program, {"-l", "song.SPQ", "song.SPQZ", "cut.SPQ", "cut.SPQZ", "song.wav", "nothere"});
    EXPECT_EQ(r.status, 1);
    // The totals add what the rows show. Four times 0.035 gives 0.140, whereas 6144 samples at
    // 44100 would round to 0.139. The packed sum is 3 * 6280 - 100 = 18740, since cut.SPQZ shows
    // no packed size, but its coded size is counted. The total ratio equals that of song.SPQZ, the
    // one row with both sizes.
    EXPECT_EQ(r.out, kHeadings + "file       stored name\n" +
                         row(std::to_string(kPackedSize), "-", "-", "complete", "song.SPQ") +
                         row(std::to_string(kPackedSize), coded, ratio, "complete", "song.SPQZ") +
                         row(std::to_string(kPackedSize - 100), "-", "-", "cut short", "cut.SPQ") +
                         row("-", std::to_string(coded_.size() - 1), "-", "cut short", "cut.SPQZ") +
                         "                 0:00.140              " +
                         right(std::to_string(3 * kPackedSize - 100), 12) + "  " +
                         right(std::to_string(2 * coded_.size() - 1), 12) + "  " + right(ratio, 6) +
                         "             (4 files)\n");
    // The two refused files appear here and not among the four rows, and they alone turn the
    // status to 1: the listed files that are cut short do not, as the next test confirms.
    EXPECT_EQ(r.err,
              "song.wav: not a packed file (no SPQ magic)\n"
              "File open error: nothere: No such file or directory\n");
    EXPECT_EQ(names(),
              (std::set<std::string>{"song.SPQ", "song.SPQZ", "cut.SPQ", "cut.SPQZ", "song.wav"}));
  }
}

TEST_F(PackedListingTest, ListTellsCompleteFromCutShort) {
  struct Case {
    std::string what;
    Bytes bytes;
    std::string state;  // empty: refused on standard error
  };
  // Listing is more lenient than -t: a byte after the blocks still counts as complete, and a file
  // cut short is a state with status 0. A packed file cut in its header is refused instead, as
  // there is no full header to show.
  const std::vector<Case> cases = {
      {"a complete packed file", song_, "complete"},
      {"a packed file with a byte after its blocks", withByteAppended(song_), "complete"},
      {"a packed file cut in a block", firstBytes(song_, kPackedSize - 1), "cut short"},
      {"a packed file cut in its header", firstBytes(song_, 100), ""},
      {"a complete coded file", coded_, "complete"},
      {"a coded file of a packed file cut short", test::encoded(firstBytes(song_, 2000)),
       "cut short"},
      {"a coded file cut in its trailer", firstBytes(coded_, coded_.size() - 3), "cut short"},
      {"a coded file cut in its blocks", firstBytes(coded_, coded_.size() - 20), "cut short"},
  };
  for (const std::string& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program + ": " + c.what);
      put("x", c.bytes);
      const test::ProgramResult r = run(program, {"--list", "x"});
      EXPECT_EQ(r.status, c.state.empty() ? 1 : 0);
      if (c.state.empty()) {
        // The headings are printed even though no row follows, and with no names to widen it the
        // file column is as narrow as its own heading.
        EXPECT_EQ(r.out, kHeadings + "file  stored name\n");
        EXPECT_EQ(r.err, "x: cut short in its header\n");
      } else {
        EXPECT_NE(r.out.find("  " + c.state + " "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
      }
      EXPECT_EQ(names(), std::set<std::string>{"x"});
    }
  }
}

TEST_F(PackedListingTest, ListReadsAStreamToItsEnd) {
  // A pipe has no size to ask for, so the packed size shown has to come from reading to the end:
  // 3000 for the cut stream. The dashes stand right-aligned in columns of 12 and 6, each after a
  // gap of two.
  const std::vector<std::pair<Bytes, std::string>> streams = {
      {song_, std::to_string(kPackedSize) + "             -       -  complete"},
      {coded_, std::to_string(kPackedSize) + "  " +
                   std::string(12 - std::to_string(coded_.size()).size(), ' ') +
                   std::to_string(coded_.size())},
      {firstBytes(song_, 3000), "3000             -       -  cut short"},
  };
  int runs = 0;
  for (const std::string& program : kPrograms) {
    for (const auto& [bytes, shown] : streams) {
      SCOPED_TRACE(program + ": " + shown);
      // The counter gives each run its own pipe name, fifo1 to fifo6, because the pipes are not
      // removed between runs here.
      const std::string fifoName = dir_.file("fifo" + std::to_string(++runs));
      const test::FifoHolding fifo(fifoName, bytes);
      const test::ProgramResult r = run(program, {"-l", "-"}, fifoName);
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("standard input  song.wav\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST_F(PackedListingTest, RefusesAnOutputAndBothAtOnce) {
  put("song.SPQ", song_);
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string unpackUsage = "spqunpack infile.spq\nspqunpack [options] infile.spq...\n";
  const std::string spqzHint = "spqz --help shows the options\n";
  const std::string writesNothing = "-l and -t write no file: -o and -c cannot be used with them\n";
  // The complaint comes first, then the program's own help: the full usage for spqunpack and
  // spqpack, a one-line hint for spqz. A bare -l gives spqunpack's usage with no complaint, while
  // spqz reads standard input in that case. Rows with -lc and -lt check that joined short options
  // are refused like separate ones.
  const std::vector<Case> cases = {
      {test::kSpqunpack, {"-l", "-o", "x.wav", "song.SPQ"}, writesNothing + unpackUsage},
      {test::kSpqunpack, {"-t", "-c", "song.SPQ"}, writesNothing + unpackUsage},
      {test::kSpqunpack,
       {"-l", "-t", "song.SPQ"},
       "-l and -t cannot be used together\n" + unpackUsage},
      {test::kSpqunpack, {"-l"}, unpackUsage},
      {kSpqz, {"-lc", "song.SPQ"}, writesNothing + spqzHint},
      {kSpqz, {"-t", "-o", "x", "song.SPQ"}, writesNothing + spqzHint},
      {kSpqz, {"-lt", "song.SPQ"}, "-l and -t cannot be used together\n" + spqzHint},
      {test::kSpqpack,
       {"-l", "song.wav"},
       "-l is an option of spqunpack, not of spqpack\nspqpack infile.wav [redparam factor]\n"
       "spqpack [options] infile.wav...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const test::ProgramResult r = run(c.program, c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The spqpack row names song.wav, which does not exist, and expects no open error, so the
    // options must be refused before any input is opened.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(names(), std::set<std::string>{"song.SPQ"});
  }
}

TEST_F(PackedListingTest, SpqzListsStandardInputWithNoFile) {
  put("song.SPQZ", coded_);
  // No "-" is given: without file names spqz takes standard input for both -l and -t, and the row
  // names it as such.
  const test::ProgramResult r = run(kSpqz, {"-l"}, dir_.file("song.SPQZ"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("complete   standard input  song.wav\n"), std::string::npos) << r.out;
  EXPECT_EQ(run(kSpqz, {"-t"}, dir_.file("song.SPQZ")).status, 0);
}

TEST_F(PackedListingTest, ListEndsWhenStandardOutputFails) {
  put("a.SPQ", song_);
  put("b.SPQ", song_);
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    // Calls runProgram directly because run() has no way to set stdoutMode.
    const test::ProgramResult r = test::runProgram(
        program, {"-l", "a.SPQ", "b.SPQ"},
        {.workingDirectory = dir_.path().string(), .stdoutMode = test::Stdout::BrokenPipe});
    EXPECT_EQ(r.status, 1);
    // One message for two files shows that the listing stops at the first failed write. By default
    // SIGPIPE would kill the process silently, so this text and status 1 need that signal to be
    // ignored or handled.
    EXPECT_EQ(r.err, "File write error: standard output: Broken pipe\n");
  }
}

}  // namespace
}  // namespace spq
