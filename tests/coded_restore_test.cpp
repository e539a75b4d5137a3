// spqpack -z and spqunpack on coded (.SPQZ) files: a coded file restores to
// exactly the bytes its packed file restores to, whatever its name and
// however it arrives, and a damaged one is refused with what failed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

const std::string kSpqz = SPQZ_PATH;
const std::string kSpqmeasure = SPQMEASURE_PATH;

std::vector<std::int16_t> music(int count) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < count; ++i) {
    samples.push_back(static_cast<std::int16_t>(6000 * std::sin(i * 0.031) +
                                                3000 * std::sin(i * 0.173) +
                                                static_cast<int>((i * 7919LL) % 301)));
  }
  return samples;
}

class CodedRestore : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }
  Bytes read(const std::string& name) const { return test::readFile(file(name)); }
  void write(const std::string& name, const Bytes& bytes) const {
    test::writeFile(file(name), bytes);
  }
  test::ProgramResult run(const std::string& program,
                          const std::vector<std::string>& arguments) const {
    return test::runProgram(program, arguments, {.workingDirectory = dir_.path().string()});
  }
  test::ProgramResult shell(const std::string& command) const {
    return test::runProgram("/bin/bash",
                            {"-c", "PACK='" + test::kSpqpack + "' UNPACK='" + test::kSpqunpack +
                                       "' SPQZ='" + kSpqz + "'; " + command},
                            {.workingDirectory = dir_.path().string()});
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
  }

 private:
  test::TempDir dir_;
};

// spqpack -z writes what spqz makes of spqpack's packed file, and spqunpack
// restores the same WAV file from either, at several settings and for
// packed files cut short or with bytes after their blocks.
TEST_F(CodedRestore, ACodedFileRestoresAsItsPackedFile) {
  write("song.wav", test::wavImage(music(7 * 512 + 33)));
  struct Case {
    const char* what;
    std::vector<std::string> numbers;
    long keep;  // bytes of the packed file kept, -1 for all
    Bytes extra{};
  };
  const std::vector<Case> cases = {
      {"defaults", {}, -1},
      {"fine step", {"0", "0.125"}, -1},
      {"coarse, many zeros", {"5", "4"}, -1},
      {"limited parts", {"0", "0.001"}, -1},
      {"cut inside a block", {"0", "0.5"}, 136 + 3 * 2048 + 1001},
      {"cut inside the header", {}, 100},
      {"bytes after the last block", {}, -1, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // -f: an earlier case leaves a packed file cut inside its header.
    std::vector<std::string> arguments = {"-q", "-f", "song.wav"};
    arguments.insert(arguments.end(), c.numbers.begin(), c.numbers.end());
    ASSERT_EQ(run(test::kSpqpack, arguments).status, 0);
    Bytes packed = read("song.SPQ");
    if (c.keep >= 0) packed.resize(static_cast<std::size_t>(c.keep));
    packed.insert(packed.end(), c.extra.begin(), c.extra.end());
    write("song.SPQ", packed);
    ASSERT_EQ(run(kSpqz, {"-q", "-f", "-k", "song.SPQ"}).status, 0);
    if (c.keep < 0 && c.extra.empty()) {
      arguments.insert(arguments.begin(), {"-z", "-o", "direct.SPQZ"});
      ASSERT_EQ(run(test::kSpqpack, arguments).status, 0);
      EXPECT_TRUE(read("direct.SPQZ") == read("song.SPQZ")) << "spqpack -z differs from spqz";
    }
    // A coded file is told by its magic, not its name.
    fs::copy_file(file("song.SPQZ"), file("renamed.spq"), fs::copy_options::overwrite_existing);

    const test::ProgramResult fromPacked = run(test::kSpqunpack, {"-f", "-o", "a.wav", "song.SPQ"});
    for (const std::string& coded : {std::string("song.SPQZ"), std::string("renamed.spq")}) {
      const test::ProgramResult fromCoded = run(test::kSpqunpack, {"-f", "-o", "b.wav", coded});
      EXPECT_EQ(fromCoded.status, fromPacked.status);
      EXPECT_EQ(fromCoded.out, fromPacked.out);
      std::string err = fromPacked.err;
      for (std::size_t at = err.find("song.SPQ"); at != std::string::npos;
           at = err.find("song.SPQ", at + coded.size())) {
        err.replace(at, 8, coded);
      }
      EXPECT_EQ(fromCoded.err, err);
      if (fromPacked.status == 0) {
        EXPECT_TRUE(read("b.wav") == read("a.wav"));
      }
    }
    const test::ProgramResult piped =
        shell("cat song.SPQZ | $UNPACK -q -c - > c.wav; exit ${PIPESTATUS[1]}");
    EXPECT_EQ(piped.status, fromPacked.status);
    if (fromPacked.status == 0 && c.keep < 0) {
      EXPECT_TRUE(read("c.wav") == read("a.wav"));
    }
    fs::remove(file("a.wav"));
    fs::remove(file("b.wav"));
  }
}

TEST_F(CodedRestore, SpqpackWritesTheCodedFormUnderItsOwnNameAndToPipes) {
  write("x.wav", test::wavImage(music(3000)));
  const test::ProgramResult coded = run(test::kSpqpack, {"--coded", "x.wav"});
  EXPECT_EQ(coded.status, 0);
  EXPECT_EQ(coded.out, "******\n");
  EXPECT_TRUE(fs::exists(file("x.SPQZ")));
  EXPECT_FALSE(fs::exists(file("x.SPQ")));
  ASSERT_EQ(run(test::kSpqunpack, {"-q", "-o", "file.wav", "x.SPQZ"}).status, 0);

  const test::ProgramResult piped = shell("$PACK -z -q -c x.wav | $UNPACK -q -c - > piped.wav");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(read("piped.wav") == read("file.wav"));
}

// The held data size at the end of a version-2 coded file (before the
// packed length and the CRC-32); 0xFFFFFFFF when it records none.
std::uint32_t heldDataSizeOf(const Bytes& coded) {
  return static_cast<std::uint32_t>(readLE32(coded.data() + coded.size() - 16));
}

// A coded file made from a WAV stream that ends before its placeholder size
// (as ffmpeg and sox write to a pipe) says how long it is: written to a
// file, its packed header is restated as in a .SPQ file; written to
// standard output, it records the size held, and every restore whose output
// can be rewritten gives the file route's bytes from it, without a warning.
TEST_F(CodedRestore, ACodedFileMadeFromAStreamSaysHowLongItIs) {
  Bytes stream = test::wavImage(music(3 * 512 + 100));
  for (const int offset : {4, 40}) {
    for (int i = 0; i < 4; ++i) stream[static_cast<std::size_t>(offset + i)] = 0xFF;
  }
  write("stream.wav", stream);
  const std::string kWarning =
      "warning: standard input declares 4294967295 bytes of audio but holds 3272; 3272 were "
      "packed";
  // The file route, and the packed stream on standard output.
  ASSERT_EQ(shell("cat stream.wav | $PACK -q --name s.wav -o file.SPQ -").status, 0);
  ASSERT_EQ(shell("cat stream.wav | $PACK -q --name s.wav - > piped.SPQ").status, 0);
  ASSERT_EQ(run(test::kSpqunpack, {"-q", "-o", "file.wav", "file.SPQ"}).status, 0);
  ASSERT_EQ(read("file.wav").size(), 44u + 2 * (3 * 512 + 100));
  const test::ProgramResult pipedRestore = run(test::kSpqunpack, {"-q", "-c", "piped.SPQ"});

  const test::ProgramResult toFile = shell("cat stream.wav | $PACK -z -q --name s.wav -o f.SPQZ -");
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.err, kWarning + " and the stored header says so\n");
  EXPECT_EQ(heldDataSizeOf(read("f.SPQZ")), 0xFFFFFFFFu);
  const test::ProgramResult toStdout =
      shell("cat stream.wav | $PACK -z -q --name s.wav - > p.SPQZ");
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(toStdout.err,
            kWarning + ", but the header written to standard output declares 4294967295\n");
  EXPECT_EQ(heldDataSizeOf(read("p.SPQZ")), 2u * (3 * 512 + 100));
  // Both hold the same packed blocks; only the header inside and the size
  // recorded differ.
  EXPECT_EQ(read("f.SPQZ").size(), read("p.SPQZ").size());

  struct Case {
    const char* command;
    const char* output;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"$SPQZ -d -k -o out.SPQ f.SPQZ", "out.SPQ", "file.SPQ"},
      {"$SPQZ -d -k -o out.SPQ p.SPQZ", "out.SPQ", "file.SPQ"},
      {"$SPQZ -d < p.SPQZ -o out.SPQ", "out.SPQ", "file.SPQ"},
      {"$SPQZ -d -c p.SPQZ > out.SPQ", "out.SPQ", "piped.SPQ"},
      {"$UNPACK -q -o out.wav f.SPQZ", "out.wav", "file.wav"},
      {"$UNPACK -q -o out.wav p.SPQZ", "out.wav", "file.wav"},
      {"$UNPACK -q -o out.wav -j 3 p.SPQZ", "out.wav", "file.wav"},
      {"cat p.SPQZ | $UNPACK -q -o out.wav -", "out.wav", "file.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove(file(c.output));
    const test::ProgramResult r = shell(c.command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read(c.output) == read(c.expected));
  }
  // The progress too is the file route's, "size = " the samples held.
  const test::ProgramResult fileRoute = run(test::kSpqunpack, {"-f", "-o", "out.wav", "file.SPQ"});
  EXPECT_EQ(run(test::kSpqunpack, {"-f", "-o", "out.wav", "p.SPQZ"}).out, fileRoute.out);
  // A name that holds the restored bytes already is kept as it is: from a
  // stream, the bytes compared are those of the file as cut at the end.
  const test::ProgramResult again = shell("cat p.SPQZ | $UNPACK -q -o out.wav -");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_TRUE(read("out.wav") == read("file.wav"));

  // Standard output keeps the rule of a packed stream's: every block whole
  // under the placeholder, and the warning.
  const test::ProgramResult restoredToStdout = shell("$UNPACK -q -c - < p.SPQZ");
  EXPECT_EQ(restoredToStdout.status, 0);
  EXPECT_EQ(restoredToStdout.out, pipedRestore.out);
  EXPECT_EQ(restoredToStdout.err,
            "warning: standard input" + pipedRestore.err.substr(pipedRestore.err.find(' ', 9)));

  // A size held beyond what the header declares (a stream read on past its
  // placeholder): a file of known size is restored by it from the start.
  // The size is outside the check, so it is set here by hand.
  Bytes declaresLess = read("file.SPQ");
  writeLE32(&declaresLess[packed::kWavHeaderOffset + 40], 2000);
  write("less.SPQ", declaresLess);
  ASSERT_EQ(run(kSpqz, {"-q", "-k", "less.SPQ"}).status, 0);
  Bytes recordsMore = read("less.SPQZ");
  writeLE32(&recordsMore[recordsMore.size() - 16], 2 * (3 * 512 + 100));
  write("more.SPQZ", recordsMore);
  const test::ProgramResult fromMore = run(test::kSpqunpack, {"-f", "-o", "out.wav", "more.SPQZ"});
  EXPECT_EQ(fromMore.err, "");
  EXPECT_EQ(fromMore.out, fileRoute.out);
  EXPECT_TRUE(read("out.wav") == read("file.wav"));
  ASSERT_EQ(run(kSpqz, {"-q", "-d", "-f", "-k", "-o", "out.SPQ", "more.SPQZ"}).status, 0);
  EXPECT_TRUE(read("out.SPQ") == read("file.SPQ"));

  // Listed and tested by the size held, from a file and from a pipe.
  const test::ProgramResult listed = run(test::kSpqunpack, {"-l", "f.SPQZ", "p.SPQZ"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out.find("cut short"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("0:00.037"), std::string::npos) << listed.out;
  const test::ProgramResult listedFromPipe = shell("$UNPACK -l - < p.SPQZ");
  EXPECT_EQ(listedFromPipe.out.find("cut short"), std::string::npos) << listedFromPipe.out;
  for (const std::string command : {"$UNPACK -t p.SPQZ", "$UNPACK -t - < p.SPQZ"}) {
    const test::ProgramResult tested = shell(command);
    EXPECT_EQ(tested.status, 0) << command;
    EXPECT_EQ(tested.err, "") << command;
  }
}

// The restore a coded file is made for travels with it: spqpack -z
// --midpoint and spqz --midpoint mark it, spqunpack honours the mark
// unless told otherwise, and spqz -d says that the .SPQ cannot keep it.
TEST_F(CodedRestore, TheMidpointMarkTravelsWithTheCodedFile) {
  write("x.wav", test::wavImage(music(9 * 512 + 100)));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "x.wav", "0", "0.3"}).status, 0);
  ASSERT_EQ(run(test::kSpqunpack, {"-q", "-o", "standard.wav", "x.SPQ"}).status, 0);
  ASSERT_EQ(run(test::kSpqunpack, {"-q", "--midpoint", "-o", "midpoint.wav", "x.SPQ"}).status, 0);
  ASSERT_NE(read("standard.wav"), read("midpoint.wav"));

  ASSERT_EQ(
      run(test::kSpqpack, {"-q", "-z", "--midpoint", "-o", "m.SPQZ", "x.wav", "0", "0.3"}).status,
      0);
  const auto bytesOf = [](const std::string& out) { return Bytes(out.begin(), out.end()); };
  write("z.SPQZ", bytesOf(run(kSpqz, {"-k", "-c", "--no-midpoint", "--midpoint", "x.SPQ"}).out));
  write("u.SPQZ", bytesOf(run(kSpqz, {"-k", "-c", "x.SPQ"}).out));
  EXPECT_EQ(read("m.SPQZ"), read("z.SPQZ"));
  EXPECT_EQ(read("m.SPQZ")[6], 1);
  EXPECT_EQ(read("u.SPQZ")[6], 0);

  struct Case {
    const char* input;
    std::vector<std::string> options;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"m.SPQZ", {}, "midpoint.wav"},
      {"m.SPQZ", {"--no-midpoint"}, "standard.wav"},
      {"m.SPQZ", {"--no-midpoint", "--midpoint"}, "midpoint.wav"},
      {"u.SPQZ", {}, "standard.wav"},
      {"u.SPQZ", {"--midpoint"}, "midpoint.wav"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-q", "-f", "-o", "out.wav"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.emplace_back(c.input);
    SCOPED_TRACE(testing::PrintToString(arguments));
    ASSERT_EQ(run(test::kSpqunpack, arguments).status, 0);
    EXPECT_EQ(read("out.wav"), read(c.expected));
    // From a pipe too.
    const test::ProgramResult piped =
        shell("$UNPACK -q -c " + (c.options.empty() ? "" : c.options.front() + " ") +
              (c.options.size() > 1 ? c.options.back() + " " : "") + "- < " + c.input);
    EXPECT_EQ(bytesOf(piped.out), read(c.expected));
  }

  const test::ProgramResult restored = run(kSpqz, {"-d", "-k", "-o", "back.SPQ", "m.SPQZ"});
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(restored.err,
            "warning: back.SPQ: a .SPQ file cannot record the midpoint restore; restore it with "
            "\"spqunpack --midpoint\"\n");
  EXPECT_EQ(read("back.SPQ"), read("x.SPQ"));
  EXPECT_EQ(run(kSpqz, {"-d", "-k", "-q", "-f", "-o", "back.SPQ", "m.SPQZ"}).err, "");
  EXPECT_EQ(run(kSpqz, {"-d", "-k", "-f", "-o", "back.SPQ", "u.SPQZ"}).err, "");
}

// The segments of a coded file are decoded on every thread count to the
// same bytes.
TEST_F(CodedRestore, EveryThreadCountRestoresTheSameBytes) {
  write("x.wav", test::wavImage(music(700 * 512 + 77)));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "-z", "x.wav", "0", "0.2"}).status, 0);
  ASSERT_EQ(run(test::kSpqunpack, {"-q", "-j", "1", "-o", "one.wav", "x.SPQZ"}).status, 0);
  ASSERT_EQ(run(kSpqz, {"-d", "-k", "-j", "1", "-o", "one.SPQ", "x.SPQZ"}).status, 0);
  for (const char* threads : {"2", "5", "16"}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(run(test::kSpqunpack, {"-q", "-f", "-j", threads, "-o", "n.wav", "x.SPQZ"}).status,
              0);
    EXPECT_EQ(read("n.wav"), read("one.wav"));
    ASSERT_EQ(run(kSpqz, {"-d", "-k", "-f", "-j", threads, "-o", "n.SPQ", "x.SPQZ"}).status, 0);
    EXPECT_EQ(read("n.SPQ"), read("one.SPQ"));
    // Coded on as many threads, by spqz and by spqpack.
    ASSERT_EQ(run(kSpqz, {"-k", "-f", "-j", threads, "-o", "n.SPQZ", "one.SPQ"}).status, 0);
    EXPECT_EQ(read("n.SPQZ"), read("x.SPQZ"));
    ASSERT_EQ(run(test::kSpqpack, {"-q", "-z", "-j", threads, "-o", "p.SPQZ", "x.wav", "0", "0.2"})
                  .status,
              0);
    EXPECT_EQ(read("p.SPQZ"), read("x.SPQZ"));
  }
  EXPECT_EQ(run(kSpqz, {"-d", "-j", "65", "x.SPQZ"}).err,
            "-j needs a number from 0 to 64, not \"65\"\nspqz --help shows the options\n");
}

TEST_F(CodedRestore, ADamagedCodedFileIsRefusedAndLeavesNothing) {
  write("x.wav", test::wavImage(music(5000)));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "-z", "x.wav", "0", "0.25"}).status, 0);
  const Bytes coded = read("x.SPQZ");
  Bytes flipped = coded;
  flipped[coded.size() / 2] ^= 0x10;
  Bytes badCheck = coded;
  badCheck[coded.size() - 1] ^= 0x01;
  Bytes newer = coded;
  newer[4] = 9;
  // The packed header's first byte, stored as it is after the preamble.
  Bytes badMagic = coded;
  badMagic[7] ^= 0x01;
  Bytes unknownFlag = coded;
  unknownFlag[6] |= 0x80;
  struct Case {
    const char* what;
    Bytes bytes;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"cut inside the blocks", Bytes(coded.begin(), coded.begin() + 300),
       "y.SPQZ: damaged .SPQZ file: it is truncated in segment 1\n"},
      {"an unknown flag", unknownFlag, "y.SPQZ: damaged .SPQZ file: its coded data is invalid\n"},
      {"a bit flipped", flipped, ""},
      {"the check", badCheck,
       "y.SPQZ: damaged .SPQZ file: the check of the restored bytes failed\n"},
      {"a later version", newer, "y.SPQZ: a .SPQZ file of a version this program cannot read\n"},
      {"the packed magic", badMagic,
       "y.SPQZ: damaged .SPQZ file: the check of the restored bytes failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("y.SPQZ", c.bytes);
    const std::size_t before = entries();
    const test::ProgramResult result = run(test::kSpqunpack, {"-q", "-o", "out.wav", "y.SPQZ"});
    EXPECT_EQ(result.status, 1);
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
    }
    EXPECT_TRUE(result.err.starts_with("y.SPQZ: ")) << result.err;
    EXPECT_FALSE(fs::exists(file("out.wav")));
    EXPECT_EQ(entries(), before) << "a temporary file is left";
  }
}

// Where each segment of a version-2 coded file begins: its length field.
std::vector<std::size_t> segmentStarts(const Bytes& coded) {
  std::vector<std::size_t> starts;
  std::size_t at = 7 + 136;
  while (const std::uint32_t length = static_cast<std::uint32_t>(readLE32(coded.data() + at))) {
    starts.push_back(at);
    at += 4 + length;
  }
  return starts;
}

// Damage in one segment among several is reported alike, naming it, on
// every thread count and from a pipe, however far ahead the segments are
// decoded; the segments before it and the check of the whole file agree.
TEST_F(CodedRestore, DamageInOneSegmentIsReportedAlikeOnEveryThreadCount) {
  write("x.wav", test::wavImage(music(8 * 256 * 512 + 77)));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "-z", "x.wav", "0", "0.2"}).status, 0);
  const Bytes coded = read("x.SPQZ");
  const std::vector<std::size_t> starts = segmentStarts(coded);
  ASSERT_EQ(starts.size(), 9u);
  Bytes cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(starts[3] + 500));
  Bytes badLength = coded;
  badLength[starts[2] + 3] ^= 0x40;
  Bytes badSegmentCheck = coded;
  badSegmentCheck[starts[4] + 4 + 2] ^= 0x01;
  Bytes badCheck = coded;
  badCheck[coded.size() - 1] ^= 0x01;
  struct Case {
    const char* what;
    Bytes bytes;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a cut segment", cut, "damaged .SPQZ file: it is truncated in segment 4\n"},
      {"a flipped byte in a length", badLength,
       "damaged .SPQZ file: its coded data is invalid in segment 3\n"},
      {"a segment's check", badSegmentCheck,
       "damaged .SPQZ file: the check of the restored bytes failed in segment 5\n"},
      {"the whole file's check", badCheck,
       "damaged .SPQZ file: the check of the restored bytes failed\n"},
  };
  for (const Case& c : cases) {
    write("y.SPQZ", c.bytes);
    for (const char* threads : {"1", "2", "5", "16"}) {
      SCOPED_TRACE(std::string(c.what) + ", -j " + threads);
      const std::size_t before = entries();
      const test::ProgramResult result =
          run(test::kSpqunpack, {"-q", "-j", threads, "-o", "out.wav", "y.SPQZ"});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "y.SPQZ: " + c.err);
      EXPECT_FALSE(fs::exists(file("out.wav")));
      EXPECT_EQ(entries(), before) << "a temporary file is left";
      const test::ProgramResult piped =
          shell("$UNPACK -q -j " + std::string(threads) + " -c - < y.SPQZ > /dev/null");
      EXPECT_EQ(piped.status, 1);
      EXPECT_EQ(piped.err, "standard input: " + c.err);
    }
  }
}

// The trailer states the packed file's length L. Each segment of up to 256
// blocks costs at least 19 bytes (its length and the shortest body), so L
// is at most 136 + 256 x 2048 x (the bytes between the header and the end
// mark, tail length and trailer) / 19 + 2047: a length beyond that (up to
// 2^64 - 1, where sums of sizes would overflow) is damage, told by every
// program that reads the file, before anything is created.
TEST_F(CodedRestore, ALengthItsCodedBytesCannotRestoreIsInvalid) {
  write("x.wav", test::wavImage(music(3000)));
  ASSERT_EQ(run(test::kSpqpack, {"-q", "-z", "x.wav"}).status, 0);
  const Bytes coded = read("x.SPQZ");
  const auto segmentBytes = static_cast<std::uint64_t>(coded.size() - 7 - 136 - 4 - 2 - 16);
  const std::uint64_t longest = 136 + 256 * 2048 * (segmentBytes / 19) + 2047;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  const std::string invalid = "y.SPQZ: damaged .SPQZ file: its coded data is invalid\n";
  const std::string checkFailed =
      "y.SPQZ: damaged .SPQZ file: the check of the restored bytes failed\n";
  struct Case {
    std::uint64_t length;
    std::string err;
  };
  const std::vector<Case> cases = {
      {longest, checkFailed},          {longest + 1, invalid},
      {9223372036854775671u, invalid},  // + 2047 is one past the largest int64
      {kLargest / 2 - 2046, invalid},  {kLargest / 2, invalid},
      {kLargest / 2 + 1, invalid},     {kLargest, invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Bytes damaged = coded;
    writeLE64(damaged.data() + damaged.size() - 12, c.length);
    write("y.SPQZ", damaged);
    const std::size_t before = entries();
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {test::kSpqunpack, {"-q", "-o", "out.wav", "y.SPQZ"}},
        {kSpqz, {"-d", "-q", "y.SPQZ"}},
        {kSpqmeasure, {"x.wav", "y.SPQZ", "x.wav"}},
    };
    for (const auto& [program, arguments] : runs) {
      SCOPED_TRACE(program);
      const test::ProgramResult result = run(program, arguments);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(entries(), before) << "a file is left";
      EXPECT_EQ(read("y.SPQZ"), damaged);
    }
  }
}

}  // namespace
}  // namespace spq
