// Round trip through both built programs: spqpack a generated WAV file, then
// spqunpack the packed file in another directory (the restored file takes
// the stored name "in.wav", which must not be the input itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/wav_header.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Samples = std::vector<std::int16_t>;

constexpr int kSampleRate = 44100;
constexpr int kWavHeaderSize = wav::kHeaderSize;
constexpr double kFineStep = 1.0 / 64;

Samples tones(int n) {
  Samples s(n);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    s[i] =
        static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                              6000 * std::sin(2 * std::numbers::pi * 1234.5 * t)));
  }
  return s;
}

// Full-range white noise, -32767 to 32767; mt19937's output is fixed by the
// standard, so every run packs the same file.
Samples noise(int n) {
  std::mt19937 generator(20261220);
  Samples s(n);
  for (auto& v : s) v = static_cast<std::int16_t>(static_cast<int>(generator() % 65535) - 32767);
  return s;
}

Samples silence(int n) { return Samples(n, 0); }

// Full scale without -32768, so that no coefficient is clamped at the fine step.
Samples square(int n) {
  Samples s(n);
  for (int i = 0; i < n; ++i) s[i] = (i / 50) % 2 == 0 ? 32767 : -32767;
  return s;
}

struct Signal {
  const char* name;
  std::function<Samples(int)> make;
  bool exact;  // every coefficient is exactly representable: restored unchanged
};

const Signal kSignals[] = {{"tones", tones, false},
                           {"noise", noise, false},
                           {"silence", silence, true},
                           {"square", square, false}};
const int kLengths[] = {0, 1, 511, 512, 513, 3 * kSampleRate};

struct Restored {
  Bytes wav;
  std::string unpackOut;
  std::int64_t packedSize = 0;
};

// A full-scale input can come back beyond the 16-bit range, and spqunpack
// then warns of the saturated samples: there can be no more of them than
// restored samples at -32768 or 32767. Any other message fails the test.
void checkSaturationWarning(const std::string& err, const Bytes& restoredWav) {
  if (err.empty()) return;
  const std::string prefix = "warning: ../in.SPQ: ";
  const std::string suffix = " samples were saturated to the 16-bit range -32768..32767\n";
  ASSERT_TRUE(err.starts_with(prefix) && err.ends_with(suffix)) << err;
  const long saturated =
      std::stol(err.substr(prefix.size(), err.size() - prefix.size() - suffix.size()));
  long atLimits = 0;
  for (std::size_t i = kWavHeaderSize; i + 1 < restoredWav.size(); i += 2) {
    const std::int16_t sample = readLE16(&restoredWav[i]);
    if (sample == 32767 || sample == -32768) ++atLimits;
  }
  EXPECT_GT(saturated, 0);
  EXPECT_LE(saturated, atLimits);
}

// Packs in.wav with the given parameters and unpacks it; fails the test on
// any message but a plausible saturation warning, or a non-zero status.
Restored roundTrip(const test::TempDir& dir, const Bytes& wav,
                   const std::vector<std::string>& parameters) {
  test::writeFile(dir.file("in.wav"), wav);
  std::vector<std::string> packArguments{"in.wav"};
  packArguments.insert(packArguments.end(), parameters.begin(), parameters.end());
  const auto packed = test::runProgram(test::kSpqpack, packArguments, {dir.path().string()});
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(packed.err, "");

  const fs::path restoredDir = dir.path() / "restored";
  fs::create_directory(restoredDir);
  const auto unpacked = test::runProgram(test::kSpqunpack, {"../in.SPQ"}, {restoredDir.string()});
  EXPECT_EQ(unpacked.status, 0);
  Restored restored{test::readFile((restoredDir / "in.wav").string()), unpacked.out,
                    static_cast<std::int64_t>(fs::file_size(dir.file("in.SPQ")))};
  checkSaturationWarning(unpacked.err, restored.wav);
  return restored;
}

Samples samplesOf(const Bytes& wav) {
  Samples s;
  for (std::size_t i = kWavHeaderSize; i + 1 < wav.size(); i += 2) s.push_back(readLE16(&wav[i]));
  return s;
}

TEST(RoundTrip, HeaderLengthAndErrorWithinTheStepsBounds) {
  // By Parseval: each stored component is off by less than the step, so a
  // block's error is below 2048 x step Samples in RMS and 46341 x step at any
  // one Sample; the final rounding adds at most half a Sample.
  const double rmsBound = 2048 * kFineStep + 0.5;
  const double maxBound = 46341 * kFineStep + 0.5;
  for (const Signal& signal : kSignals) {
    for (const int n : kLengths) {
      SCOPED_TRACE(std::string(signal.name) + ", " + std::to_string(n) + " Samples");
      const Samples original = signal.make(n);
      const Bytes wav = test::wavImage(original);
      const test::TempDir dir;
      const Restored restored = roundTrip(dir, wav, {"0", "0.015625"});

      const auto blocks = packed::blockCount(n);
      EXPECT_EQ(restored.packedSize, packed::blockOffset(blocks));
      EXPECT_EQ(restored.unpackOut,
                "size = " + std::to_string(n) + "\n" + std::string(blocks, '*') + "\n");
      ASSERT_EQ(restored.wav.size(), wav.size());
      EXPECT_TRUE(std::equal(wav.begin(), wav.begin() + kWavHeaderSize, restored.wav.begin()));

      const Samples back = samplesOf(restored.wav);
      if (signal.exact) {
        EXPECT_EQ(back, original);
      }
      for (int first = 0; first < n; first += packed::kBlockSize) {
        const int count = std::min<int>(packed::kBlockSize, n - first);
        double energy = 0;
        double worst = 0;
        for (int i = first; i < first + count; ++i) {
          const double error = back[i] - original[i];
          energy += error * error;
          worst = std::max(worst, std::abs(error));
        }
        // Over a short last block the energy bound is that of the full
        // block, whose missing Samples the decoder computed but dropped.
        EXPECT_LT(std::sqrt(energy / packed::kBlockSize), rmsBound) << "block at " << first;
        EXPECT_LT(worst, maxBound) << "block at " << first;
      }
    }
  }
}

TEST(RoundTrip, OtherParametersKeepHeaderAndLength) {
  const Samples original = tones(3 * kSampleRate + 100);
  const Bytes wav = test::wavImage(original);
  for (const auto& parameters :
       std::vector<std::vector<std::string>>{{}, {"2", "0.5"}, {"5", "8"}}) {
    SCOPED_TRACE(parameters.empty() ? "defaults" : parameters[0] + " " + parameters[1]);
    const test::TempDir dir;
    const Restored restored = roundTrip(dir, wav, parameters);
    ASSERT_EQ(restored.wav.size(), wav.size());
    EXPECT_TRUE(std::equal(wav.begin(), wav.begin() + kWavHeaderSize, restored.wav.begin()));
  }
}

}  // namespace
}  // namespace spq
