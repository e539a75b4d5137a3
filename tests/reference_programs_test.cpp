// spqpack and spqunpack against the same programs built with the plain
// reference transform (spqpack_reference, spqunpack_reference): on a corpus
// of generated files and command lines, every packed and restored byte and
// every console output must be the same. A difference in the last bit of a
// coefficient seldom survives the quantiser or the rounding to Samples, so
// the bit-for-bit proof of the transform is reference_fft_test; this test
// shows that the programs around it pack and restore exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq::test {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;

const std::string kPackReference = SPQPACK_REFERENCE_PATH;
const std::string kUnpackReference = SPQUNPACK_REFERENCE_PATH;
const std::string kMakeSampleWav = MAKE_SAMPLE_WAV_PATH;

struct Outcome {
  ProgramResult result;
  Bytes written;
};

// Runs program on a copy of input (named inputName) in a fresh directory
// and returns what it printed and the bytes of outputName.
Outcome runOn(const std::string& program, const Bytes& input, const std::string& inputName,
              const std::vector<std::string>& arguments, const std::string& outputName) {
  const TempDir dir;
  writeFile(dir.file(inputName), input);
  Outcome outcome;
  outcome.result = runProgram(program, arguments, {.workingDirectory = dir.path().string()});
  if (fileExists(dir.file(outputName))) outcome.written = readFile(dir.file(outputName));
  return outcome;
}

void expectSame(const Outcome& actual, const Outcome& expected) {
  EXPECT_EQ(actual.result.status, expected.result.status);
  EXPECT_EQ(actual.result.out, expected.result.out);
  EXPECT_EQ(actual.result.err, expected.result.err);
  ASSERT_EQ(actual.written.size(), expected.written.size());
  EXPECT_TRUE(actual.written == expected.written) << "the written bytes differ";
}

Bytes sampleWav(const std::string& seconds, const std::string& channels, const std::string& rate) {
  const TempDir dir;
  const ProgramResult made = runProgram(kMakeSampleWav, {"in.wav", seconds, channels, rate},
                                        {.workingDirectory = dir.path().string()});
  EXPECT_EQ(made.status, 0) << made.err;
  return readFile(dir.file("in.wav"));
}

Samples noise(int n) {
  std::mt19937 generator(5);
  Samples s(n);
  for (auto& v : s) v = static_cast<std::int16_t>(static_cast<int>(generator() % 65536) - 32768);
  return s;
}

Samples square(int n) {
  Samples s(n);
  for (int i = 0; i < n; ++i) s[i] = (i / 37) % 2 == 0 ? 32767 : -32768;
  return s;
}

struct Corpus {
  const char* name;  // of the test case
  std::function<Bytes()> wav;
};

void PrintTo(const Corpus& corpus, std::ostream* out) { *out << corpus.name; }

class ReferencePrograms : public testing::TestWithParam<Corpus> {};

// Each file under every command line, packed by both programs; then each
// packed file restored by both.
TEST_P(ReferencePrograms, PackAndUnpackTheSameBytes) {
  const Bytes wav = GetParam().wav();
  const std::vector<std::vector<std::string>> commandLines = {
      {"in.wav"},
      {"in.wav", "0", "0.015625"},
      {"in.wav", "2", "0.5"},
      {"in.wav", "0.05", "10"},
      {"in.wav", "-1", "0.001"},
  };
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE("spqpack " + arguments.back());
    const Outcome packed = runOn(kSpqpack, wav, "in.wav", arguments, "in.SPQ");
    const Outcome packedByReference = runOn(kPackReference, wav, "in.wav", arguments, "in.SPQ");
    ASSERT_EQ(packed.result.status, 0) << packed.result.err;
    expectSame(packed, packedByReference);

    const Outcome restored = runOn(kSpqunpack, packed.written, "in.SPQ", {"in.SPQ"}, "in.wav");
    const Outcome restoredByReference =
        runOn(kUnpackReference, packed.written, "in.SPQ", {"in.SPQ"}, "in.wav");
    ASSERT_EQ(restored.result.status, 0) << restored.result.err;
    expectSame(restored, restoredByReference);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, ReferencePrograms,
    testing::Values(Corpus{"TonesStereo", [] { return sampleWav("1", "2", "44100"); }},
                    Corpus{"TonesMono8kHz", [] { return sampleWav("1.3", "1", "8000"); }},
                    Corpus{"TonesFiveChannels48kHz", [] { return sampleWav("0.3", "5", "48000"); }},
                    Corpus{"FullRangeNoise", [] { return wavImage(noise(40 * 512 + 17)); }},
                    Corpus{"FullScaleSquare", [] { return wavImage(square(10 * 512)); }},
                    Corpus{"OneSample", [] { return wavImage({-32768}); }},
                    Corpus{"Samples511", [] { return wavImage(noise(511)); }},
                    Corpus{"Samples513", [] { return wavImage(noise(513)); }},
                    Corpus{"Silence", [] { return wavImage(Samples(3 * 512, 0)); }}),
    [](const testing::TestParamInfo<Corpus>& info) { return std::string(info.param.name); });

// Steps that no compressor writes but a damaged file may hold: coefficients
// that overflow, vanish into subnormals or are not numbers.
TEST(ReferenceProgramsDamaged, UnpackDamagedStepsTheSame) {
  const Samples values = noise(4 * 1024);
  for (const double factor : {1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e-310, -3.5}) {
    SCOPED_TRACE(factor);
    const Bytes packed = packedImage("out.wav", factor, wavHeader(2 * 4 * 512), values);
    expectSame(runOn(kSpqunpack, packed, "in.SPQ", {"in.SPQ"}, "out.wav"),
               runOn(kUnpackReference, packed, "in.SPQ", {"in.SPQ"}, "out.wav"));
  }
}

}  // namespace
}  // namespace spq::test
