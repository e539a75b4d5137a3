// End-to-end tests of the midpoint restore: spqunpack --midpoint gives the
// same bytes from a .SPQ and a .SPQZ file, from files and pipes, to -c and
// -o, on every kernel path; it restores closer to the original than the
// standard restore; of --midpoint and --no-midpoint the last one wins; and
// spqpack --midpoint without -z packs the same bytes and warns that the
// .SPQ file cannot record the choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/kernel_path.h"
#include "file_bytes.h"
#include "kernel_paths.h"
#include "restored_audio.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;
using test::samplesOf;
using test::snrOf;

const std::string kSpqz = SPQZ_PATH;

// 40 blocks and part of one more of a tone under noise: stored values from
// 0 to a few thousand with the step used below.
std::vector<std::int16_t> music() {
  std::vector<std::int16_t> samples(40 * 512 + 123);
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double tone = 9000 * std::sin(0.031 * static_cast<double>(i));
    samples[i] = static_cast<std::int16_t>(tone + static_cast<int>(state >> 20) - 2048);
  }
  return samples;
}

class Midpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeFile(dir_.file("song.wav"), test::wavImage(music()));
    ASSERT_EQ(run(test::kSpqpack, {"-q", "-o", "song.SPQ", "song.wav", "0", "0.02"}).status, 0);
    ASSERT_EQ(run(kSpqz, {"-q", "-k", "song.SPQ"}).status, 0);
    ASSERT_EQ(run(test::kSpqunpack, {"-q", "-o", "standard.wav", "song.SPQ"}).status, 0);
    ASSERT_EQ(run(test::kSpqunpack, {"-q", "--midpoint", "-o", "midpoint.wav", "song.SPQ"}).status,
              0);
  }

  test::ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                          std::vector<std::string> environment = {}) {
    return test::runProgram(
        program, arguments,
        {.workingDirectory = dir_.path().string(), .environment = std::move(environment)});
  }

  // A shell command line, with the programs found on the PATH.
  test::ProgramResult shell(const std::string& command) {
    const auto directory = [](const std::string& program) {
      return program.substr(0, program.rfind('/'));
    };
    const std::string path =
        "PATH=" + directory(test::kSpqpack) + ":" + directory(test::kSpqunpack) + ":/usr/bin:/bin;";
    return test::runProgram("/bin/sh", {"-c", path + " " + command},
                            {.workingDirectory = dir_.path().string()});
  }

  Bytes read(const std::string& name) { return test::readFile(dir_.file(name)); }

  test::TempDir dir_;
};

TEST_F(Midpoint, RestoresCloserToTheOriginalThanTheStandardRestore) {
  const Bytes standard = read("standard.wav");
  const Bytes midpoint = read("midpoint.wav");
  ASSERT_EQ(midpoint.size(), standard.size());
  EXPECT_EQ(Bytes(midpoint.begin(), midpoint.begin() + 44),
            Bytes(standard.begin(), standard.begin() + 44));
  const std::vector<std::int16_t> original = music();
  const double standardSnr = snrOf(original, samplesOf(standard));
  const double midpointSnr = snrOf(original, samplesOf(midpoint));
  EXPECT_GT(midpointSnr, standardSnr + 1.0) << standardSnr << " dB against " << midpointSnr;
}

TEST_F(Midpoint, TheLastOfMidpointAndNoMidpointWins) {
  struct Case {
    std::vector<std::string> options;
    const char* expected;  // the restore whose bytes it gives
  };
  const Case cases[] = {
      {{"--midpoint"}, "midpoint.wav"},
      {{"--no-midpoint"}, "standard.wav"},
      {{"--midpoint", "--no-midpoint"}, "standard.wav"},
      {{"--no-midpoint", "--midpoint"}, "midpoint.wav"},
      {{"--midpoint", "--no-midpoint", "--midpoint"}, "midpoint.wav"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-q", "-f", "-o", "out.wav", "song.SPQ"};
    // Before the file name and after it, as every option.
    arguments.insert(arguments.begin(), c.options.begin(), c.options.end() - 1);
    arguments.push_back(c.options.back());
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto r = run(test::kSpqunpack, arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read("out.wav") == read(c.expected));
  }
}

TEST_F(Midpoint, EveryInputOutputAndThreadCountGivesTheSameBytes) {
  const Bytes expected = read("midpoint.wav");
  const char* const commands[] = {
      "spqunpack -q --midpoint -o out.wav song.SPQZ",
      "spqunpack -q --midpoint -c song.SPQ > out.wav",
      "spqunpack -q --midpoint -c song.SPQZ > out.wav",
      "cat song.SPQ | spqunpack -q --midpoint -o out.wav -",
      "cat song.SPQZ | spqunpack -q --midpoint -c - > out.wav",
      "spqunpack -q --midpoint -j 1 -o out.wav song.SPQ",
      "spqunpack -q --midpoint -j 3 -o out.wav song.SPQ",
      "spqunpack -q --midpoint -j 16 -o out.wav song.SPQZ",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    const auto r = shell(command);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read("out.wav") == expected);
  }
}

TEST_F(Midpoint, EveryKernelPathGivesTheSameBytes) {
  const Bytes expected = read("midpoint.wav");
  std::vector<KernelPath> paths = vectorPaths();
  paths.push_back(KernelPath::Scalar);
  for (const KernelPath path : paths) {
    const std::string name = kernelPathName(path);
    SCOPED_TRACE(name);
    const auto r = run(test::kSpqunpack, {"-q", "--midpoint", "-o", "out.wav", "song.SPQ"},
                       {"SPQ_KERNEL_PATH=" + name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read("out.wav") == expected);
  }
}

TEST_F(Midpoint, SpqpackWarnsThatAPackedFileCannotRecordIt) {
  const std::string warning =
      "warning: m.SPQ: a .SPQ file cannot record the midpoint restore; restore it with "
      "\"spqunpack --midpoint\"\n";
  // The packed bytes are the same: only the restore differs.
  const auto packed =
      run(test::kSpqpack, {"-q", "--midpoint", "-o", "m.SPQ", "song.wav", "0", "0.02"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, warning);
  EXPECT_TRUE(read("m.SPQ") == read("song.SPQ"));

  const auto overridden = run(test::kSpqpack, {"-q", "--midpoint", "--no-midpoint", "-o", "m.SPQ",
                                               "song.wav", "0", "0.02"});
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_EQ(overridden.err, "");
}

}  // namespace
}  // namespace spq
