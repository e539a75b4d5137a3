/*
 * Writes small WAV files into a temporary directory, runs compareAudio on pairs of them and checks
 * the result against numbers worked out by hand. The first argument is the original, whose samples
 * make up the signal energy; the second is the restored file, and the differences between the two
 * make up the noise energy. The cases go from equal files over a known error to unequal lengths, a
 * header that claims too much, silence and a file that cannot be opened.
 */
#include "audio_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "files/file_error.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

class AudioComparisonTest : public testing::Test {
 protected:
  std::string write(const std::string& name, const test::Bytes& bytes) {
    const std::string path = dir_.file(name);
    test::writeFile(path, bytes);
    return path;
  }

  test::TempDir dir_;
};

TEST_F(AudioComparisonTest, ARestoredFileEqualToTheOriginalHasNoNoise) {
  // Longer than one read, and with the extremes.
  std::vector<std::int16_t> samples(20000);
  // The product is reduced modulo 65536 by the cast, so the values jump over the whole 16-bit
  // range: i = 5 gives 39595, stored as -25941.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7919);
  samples[0] = -32768;
  samples[1] = 32767;
  const auto a = write("a.wav", test::wavImage(samples));
  const auto b = write("b.wav", test::wavImage(samples));
  const AudioComparison c = compareAudio(a, b);
  EXPECT_EQ(c.originalSamples, 20000);
  EXPECT_EQ(c.restoredSamples, 20000);
  EXPECT_EQ(c.snr.noiseEnergy(), 0u);
  EXPECT_GT(c.snr.signalEnergy(), 0u);
  EXPECT_EQ(c.snr.decibels(), INFINITY);
  EXPECT_FALSE(c.original.holdsLess || c.original.endedEarly);
  EXPECT_FALSE(c.restored.holdsLess || c.restored.endedEarly);
}

TEST_F(AudioComparisonTest, AKnownNoiseGivesItsRatio) {
  // Samples 1000, restored with an error of 100 in every tenth: 10 log10(10^6 / (10^4 / 10)) = 30
  // dB.
  std::vector<std::int16_t> original(10000, 1000);
  std::vector<std::int16_t> restored(original);
  for (std::size_t i = 0; i < restored.size(); i += 10) restored[i] = 1100;
  const AudioComparison c = compareAudio(write("a.wav", test::wavImage(original)),
                                         write("b.wav", test::wavImage(restored)));
  EXPECT_DOUBLE_EQ(c.snr.decibels(), 30.0);
}

TEST_F(AudioComparisonTest, SamplesMissingFromEitherFileCountAsZeros) {
  const auto two = write("two.wav", test::wavImage({300, 400}));
  const auto one = write("one.wav", test::wavImage({300}));

  // The signal is 300^2 + 400^2 = 250000. The absent second sample is taken as 0, so its whole
  // value is error: 400^2 = 160000.
  const AudioComparison shorter = compareAudio(two, one);
  EXPECT_EQ(shorter.originalSamples, 2);
  EXPECT_EQ(shorter.restoredSamples, 1);
  EXPECT_EQ(shorter.snr.signalEnergy(), 250000u);
  EXPECT_EQ(shorter.snr.noiseEnergy(), 160000u);

  // With the roles swapped the signal is only 300^2 = 90000, while the extra 400 is compared with
  // 0 and gives the same noise as before.
  const AudioComparison longer = compareAudio(one, two);
  EXPECT_EQ(longer.snr.signalEnergy(), 90000u);
  EXPECT_EQ(longer.snr.noiseEnergy(), 160000u);

  // A header that claims 4 samples over a file that holds 2: the 2 it holds.
  const auto cut = write("cut.wav", test::wavImage({300, 400}, 8));
  const AudioComparison truncated = compareAudio(cut, two);
  EXPECT_EQ(truncated.originalSamples, 2);
  EXPECT_TRUE(truncated.original.holdsLess);
  EXPECT_EQ(truncated.original.declaredBytes, 8u);
  EXPECT_EQ(truncated.original.heldBytes, 4);
  EXPECT_FALSE(truncated.restored.holdsLess);
  EXPECT_EQ(truncated.snr.noiseEnergy(), 0u);
}

TEST_F(AudioComparisonTest, AnAllZeroOriginalIsInfiniteWhenKeptAndMinusInfiniteOtherwise) {
  const auto silence = write("silence.wav", test::wavImage(std::vector<std::int16_t>(600, 0)));
  const auto click = write("click.wav", test::wavImage([] {
                             std::vector<std::int16_t> s(600, 0);
                             s[300] = 1;
                             return s;
                           }()));
  // Zero noise gives +infinity even though the signal is zero too, so the 0 / 0 case must not come
  // out as NaN.
  EXPECT_EQ(compareAudio(silence, silence).snr.decibels(), INFINITY);
  EXPECT_EQ(compareAudio(silence, click).snr.decibels(), -INFINITY);
}

TEST_F(AudioComparisonTest, AMissingFileRaisesAnOpenErrorWithItsName) {
  const auto present = write("a.wav", test::wavImage({1}));
  const std::string missing = dir_.file("missing.wav");
  // Each side is missing once, so the error has to name the file that failed and not simply the
  // first argument.
  for (const auto& [original, restored] :
       {std::pair{missing, present}, std::pair{present, missing}}) {
    try {
      compareAudio(original, restored);
      // Records the failure without leaving the loop, so the second pair is still tried.
      ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
      EXPECT_EQ(e.kind(), FileError::Kind::Open);
      EXPECT_EQ(e.name(), missing);
    }
  }
}

}  // namespace
}  // namespace spq
