// End-to-end tests of spqpack --snr: the step it reports restores the file,
// through spqunpack, at the target SNR or a little above, and packs the same
// bytes as that step given as the factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "restored_audio.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;
using test::samplesOf;
using test::snrOf;

const std::string kMakeGoldenInputs = MAKE_GOLDEN_INPUTS_PATH;
const std::string kUsageLine =
    "spqpack infile.wav [redparam factor]\nspqpack [options] infile.wav...\n";

// How far above its target the restored SNR may lie, for audio whose
// spectrum is not made of a few exact values (there an SNR of a step can
// jump far, up to an exact restore).
constexpr double kMarginDecibels = 1.0;

// 20 blocks and part of one more.
constexpr int kSamples = 20 * 512 + 100;

std::vector<std::int16_t> sine(double amplitude, double cyclesPerSample) {
  std::vector<std::int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double value = amplitude * std::sin(2 * std::numbers::pi * cyclesPerSample * i);
    samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
  }
  return samples;
}

std::vector<std::int16_t> noise(int amplitude) {
  std::vector<std::int16_t> samples(kSamples);
  std::uint32_t state = 2463534242u;
  for (std::int16_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(static_cast<int>(state >> 16) % (2 * amplitude + 1) - amplitude);
  }
  return samples;
}

double decibelsShown(const std::string& text) { return text == "inf" ? INFINITY : std::stod(text); }

class TargetSnr : public ::testing::Test {
 protected:
  // The golden inputs (noise.wav over the whole Sample range, square.wav,
  // silence.wav, fullscale.wav: a constant -32768), and some made here.
  void SetUp() override {
    const auto golden = test::runProgram(kMakeGoldenInputs, {dir_.path().string()});
    ASSERT_EQ(golden.status, 0) << golden.err;
    test::writeFile(dir_.file("tone.wav"), test::wavImage(sine(12000, 0.0123)));
    test::writeFile(dir_.file("hiss.wav"), test::wavImage(noise(20000)));
    test::writeFile(dir_.file("quiet.wav"), test::wavImage(sine(40, 0.0071)));
    test::writeFile(dir_.file("clipped.wav"), test::wavImage(sine(52000, 0.0031)));
    test::writeFile(dir_.file("empty.wav"), test::wavImage({}));
  }

  test::ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& stdinFile = {}) {
    return test::runProgram(program, arguments,
                            {.workingDirectory = dir_.path().string(), .stdinFile = stdinFile});
  }

  Bytes read(const std::string& name) { return test::readFile(dir_.file(name)); }
  bool exists(const std::string& name) { return test::fileExists(dir_.file(name)); }

  test::TempDir dir_;
};

TEST_F(TargetSnr, MeetsTheTargetOnEveryInputAndPacksAsTheReportedStep) {
  struct Input {
    std::string name;
    bool fewExactCoefficients;  // no margin above the target holds
  };
  // A DC of -32768 is one coefficient per block: a step that divides it
  // restores it exactly, and the SNR jumps from step to step.
  const std::vector<Input> inputs = {
      {"tone.wav", false},  {"hiss.wav", false},   {"quiet.wav", false},    {"clipped.wav", false},
      {"noise.wav", false}, {"square.wav", false}, {"fullscale.wav", true},
  };

  const std::regex line(
      R"(--snr (\S+): step (\S+), predicted (\S+) dB, measured (\S+) dB, (\d+) passes over (\S+)\n)");
  for (const Input& input : inputs) {
    const std::vector<std::int16_t> original = samplesOf(read(input.name));
    for (const std::string target : {"20", "40", "55.5"}) {
      SCOPED_TRACE(input.name + " --snr " + target);
      const auto packed =
          run(test::kSpqpack, {"-q", "-f", "--snr", target, "-o", "a.SPQ", input.name});
      ASSERT_EQ(packed.status, 0) << packed.err;
      // -q keeps the result line (it is the run's result, not a warning);
      // the same run without it shows the same and makes the same file.
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(packed.err, parts, line)) << packed.err;
      const auto shown = run(test::kSpqpack, {"-f", "--snr", target, "-o", "b.SPQ", input.name});
      ASSERT_EQ(shown.status, 0) << shown.err;
      EXPECT_EQ(shown.err, packed.err);
      EXPECT_EQ(parts[1], target);
      EXPECT_EQ(parts[6], input.name);
      EXPECT_EQ(read("a.SPQ"), read("b.SPQ"));

      const std::string step = parts[2];
      const auto again = run(test::kSpqpack, {"-q", "-f", "-o", "c.SPQ", input.name, "0", step});
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(read("a.SPQ"), read("c.SPQ")) << "step " << step;

      ASSERT_EQ(run(test::kSpqunpack, {"-q", "-f", "-o", "restored.wav", "a.SPQ"}).status, 0);
      const double measured = snrOf(original, samplesOf(read("restored.wav")));
      EXPECT_GE(measured, std::stod(target));
      if (!input.fewExactCoefficients) {
        EXPECT_LE(measured, std::stod(target) + kMarginDecibels);
      }
      // What the search measured in memory is what spqunpack restores.
      const double reported = decibelsShown(parts[4]);
      if (std::isinf(measured)) {
        EXPECT_TRUE(std::isinf(reported));
      } else {
        EXPECT_NEAR(reported, measured, 0.006);
      }
    }
  }
}

// With --midpoint the step is searched for the midpoint restore: restored
// with spqunpack --midpoint the file meets the target, with a larger step
// than the standard restore needs.
TEST_F(TargetSnr, MidpointMeetsTheTargetRestoredAtTheMidpoint) {
  const std::string warning =
      "warning: a.SPQ: a .SPQ file cannot record the midpoint restore; restore it with "
      "\"spqunpack --midpoint\"\n";
  const std::regex stepOf(R"(step (\S+), predicted \S+ dB, measured (\S+) dB)");
  for (const std::string input : {"tone.wav", "hiss.wav", "noise.wav", "square.wav"}) {
    const std::vector<std::int16_t> original = samplesOf(read(input));
    for (const std::string target : {"20", "40"}) {
      SCOPED_TRACE(input + " --snr " + target);
      const auto standard = run(test::kSpqpack, {"-f", "--snr", target, "-o", "s.SPQ", input});
      ASSERT_EQ(standard.status, 0) << standard.err;
      const auto packed =
          run(test::kSpqpack, {"-f", "--snr", target, "--midpoint", "-o", "a.SPQ", input});
      ASSERT_EQ(packed.status, 0) << packed.err;
      std::smatch standardParts;
      std::smatch parts;
      ASSERT_TRUE(std::regex_search(standard.err, standardParts, stepOf)) << standard.err;
      ASSERT_TRUE(std::regex_search(packed.err, parts, stepOf)) << packed.err;
      EXPECT_TRUE(packed.err.ends_with(warning)) << packed.err;
      EXPECT_GT(std::stod(parts[1]), std::stod(standardParts[1]));

      ASSERT_EQ(
          run(test::kSpqunpack, {"-q", "-f", "--midpoint", "-o", "restored.wav", "a.SPQ"}).status,
          0);
      const double measured = snrOf(original, samplesOf(read("restored.wav")));
      EXPECT_GE(measured, std::stod(target));
      EXPECT_LE(measured, std::stod(target) + kMarginDecibels);
      EXPECT_NEAR(decibelsShown(parts[2]), measured, 0.006);
    }
  }
}

// Beyond the coarsest step that keeps the largest part, every part is
// quantised to 0 and the restored audio is silence, of exactly 0 dB. Every
// target from the smallest positive one up to what that step gives picks
// it, in one verification; a coarser step restores nothing.
TEST_F(TargetSnr, TinyTargetsPickTheCoarsestStepThatKeepsAnything) {
  const std::regex line(
      R"(--snr \S+: step (\S+), predicted \S+ dB, measured (\S+) dB, (\d+) passes over \S+\n)");
  for (const std::string input : {"tone.wav", "hiss.wav", "quiet.wav", "noise.wav", "square.wav"}) {
    SCOPED_TRACE(input);
    std::string coarsest;
    double coarsestDecibels = 0.0;
    for (const std::string target : {"4.9e-324", "1e-300", "1e-15", "1e-14", "1e-12", "0.001"}) {
      SCOPED_TRACE("--snr " + target);
      const auto r = run(test::kSpqpack, {"-f", "--snr", target, "-o", "a.SPQ", input});
      ASSERT_EQ(r.status, 0) << r.err;
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(r.err, parts, line)) << r.err;
      if (coarsest.empty()) {
        coarsest = parts[1];
        coarsestDecibels = decibelsShown(parts[2]);
      }
      EXPECT_EQ(parts[1].str(), coarsest);
      EXPECT_EQ(parts[3].str(), "2") << "passes";
    }
    EXPECT_GT(coarsestDecibels, 0.0);
    // A target below what that step gives picks it too.
    const auto below = run(test::kSpqpack, {"-f", "--snr", std::to_string(coarsestDecibels / 2),
                                            "-o", "a.SPQ", input});
    EXPECT_NE(below.err.find("step " + coarsest + ","), std::string::npos) << below.err;

    char coarser[32];
    std::snprintf(coarser, sizeof coarser, "%.17g", std::stod(coarsest) * (1 + 1e-9));
    ASSERT_EQ(run(test::kSpqpack, {"-q", "-f", "-o", "b.SPQ", input, "0", coarser}).status, 0);
    ASSERT_EQ(run(test::kSpqunpack, {"-q", "-f", "-o", "restored.wav", "b.SPQ"}).status, 0);
    const std::vector<std::int16_t> restored = samplesOf(read("restored.wav"));
    EXPECT_TRUE(
        std::all_of(restored.begin(), restored.end(), [](std::int16_t s) { return s == 0; }))
        << "step " << coarser << " keeps something";
  }
}

TEST_F(TargetSnr, KeepsAGivenRedparam) {
  const auto r = run(test::kSpqpack, {"--snr", "15", "-o", "a.SPQ", "hiss.wav", "0.2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string step =
      r.err.substr(r.err.find("step ") + 5, r.err.find(',') - r.err.find("step ") - 5);
  ASSERT_EQ(run(test::kSpqpack, {"-q", "-o", "b.SPQ", "hiss.wav", "0.2", step}).status, 0);
  EXPECT_EQ(read("a.SPQ"), read("b.SPQ"));
  ASSERT_EQ(run(test::kSpqunpack, {"-q", "-o", "restored.wav", "a.SPQ"}).status, 0);
  EXPECT_GE(snrOf(samplesOf(read("hiss.wav")), samplesOf(read("restored.wav"))), 15.0);
}

TEST_F(TargetSnr, RefusesWhatNoStepCanDoAndCreatesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string stdinFile;
    std::string message;  // a regular expression
  };
  const std::vector<Case> cases = {
      {{"--snr", "40", "silence.wav"}, "", "cannot reach 40 dB: silence\\.wav is silent\n"},
      {{"--snr", "40", "empty.wav"}, "", "cannot reach 40 dB: empty\\.wav is silent\n"},
      {{"--snr", "140", "tone.wav"},
       "",
       "cannot reach 140 dB: tone\\.wav \\(at most [0-9]+\\.[0-9][0-9] dB\\)\n"},
      {{"--snr", "1e300", "tone.wav"},
       "",
       "cannot reach 1e\\+300 dB: tone\\.wav \\(at most [0-9]+\\.[0-9][0-9] dB\\)\n"},
      {{"--snr", "1.7976931348623157e308", "hiss.wav"},
       "",
       "cannot reach 1\\.7976931348623157e\\+308 dB: hiss\\.wav \\(at most [0-9]+\\.[0-9][0-9] "
       "dB\\)\n"},
      // Every coefficient zeroed: no step makes any difference.
      {{"--snr", "3", "tone.wav", "1000"},
       "",
       "cannot reach 3 dB: tone\\.wav \\(at most 0\\.00 dB\\)\n"},
      {{"--snr", "40", "-o", "out.SPQ", "-"},
       "tone.wav",
       "--snr needs a file it can read twice: standard input\n"},
      {{"--snr", "40", "tone.wav", "0", "0.01"},
       "",
       "--snr chooses the factor itself; give no factor with it: \"0\\.01\"\n" +
           std::string("spqpack infile\\.wav \\[redparam factor\\]\nspqpack \\[options\\] "
                       "infile\\.wav\\.\\.\\.\n")},
      {{"--snr", "forty", "tone.wav"},
       "",
       "--snr needs a number above 0, not \"forty\"\nspqpack infile\\.wav \\[redparam "
       "factor\\]\nspqpack \\[options\\] infile\\.wav\\.\\.\\.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = run(test::kSpqpack, c.arguments,
                       c.stdinFile.empty() ? std::string() : dir_.file(c.stdinFile));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.message))) << r.err;
    for (const char* name : {"silence.SPQ", "empty.SPQ", "tone.SPQ", "out.SPQ"}) {
      EXPECT_FALSE(exists(name)) << name;
    }
  }
}

// The highest SNR that the unreachable target names is that of the smallest
// usable step: a target just below it is met.
TEST_F(TargetSnr, TheHighestSnrNamedCanBeHad) {
  const auto refused = run(test::kSpqpack, {"--snr", "140", "tone.wav"});
  std::smatch parts;
  ASSERT_TRUE(std::regex_search(refused.err, parts, std::regex(R"(at most ([0-9.]+) dB)")));
  const double best = std::stod(parts[1]);
  const auto r = run(test::kSpqpack, {"-q", "--snr", std::to_string(best - 0.5), "tone.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists("tone.SPQ"));
}

}  // namespace
}  // namespace spq
