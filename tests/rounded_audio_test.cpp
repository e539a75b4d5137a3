/*
 * Checks the rounding of 16-bit samples to fewer bits and the figures measured from a WAV file
 * rounded that way. Fixed cases pin roundToBits first; the measuring test then relies on it to
 * work out the expected energies and FLAC size for each bit count. The audio is generated the same
 * way on every run, written to a temporary directory and read back through WavAudio.
 */
#include "rounded_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "codec/le_bytes.h"
#include "flac_file_size.h"
#include "temp_dir.h"
#include "wav_audio.h"
#include "wav_image.h"

namespace spq {
namespace {

TEST(RoundToBits, RoundsToTheNearestMultipleHalvesUpWithinTheSampleRange) {
  struct Case {
    std::int16_t sample;
    int bits;
    std::int16_t rounded;
  };
  // At 8 bits the step is 256, so the half 128 goes up to 256 and -128 goes up to 0. 32767 would
  // round to 32768, which does not fit, so it becomes 32512, the highest multiple in range. At 1
  // bit only -32768 and 0 remain.
  for (const Case& c :
       {Case{12345, 16, 12345}, Case{-32768, 16, -32768}, Case{5, 15, 6}, Case{-5, 15, -4},
        Case{4, 15, 4}, Case{127, 8, 0}, Case{128, 8, 256}, Case{-128, 8, 0}, Case{-129, 8, -256},
        Case{32767, 15, 32766}, Case{32767, 8, 32512}, Case{-32768, 8, -32768},
        Case{-32768, 1, -32768}, Case{-16385, 1, -32768}, Case{16384, 1, 0}, Case{32767, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.sample << " to " << c.bits << " bits");
    EXPECT_EQ(roundToBits(c.sample, c.bits), c.rounded);
  }
}

// A WAV file of channels interleaved at 44.1 kHz.
std::string writeWav(const test::TempDir& dir, const std::vector<std::int16_t>& samples,
                     int channels) {
  test::Bytes image = test::wavImage(samples);
  // Channels, byte rate and bytes per frame have to agree: 2, 176400 and 4 for stereo.
  writeLE16(&image[22], static_cast<std::int16_t>(channels));
  writeLE32(&image[28], 44100 * channels * 2);
  writeLE16(&image[32], static_cast<std::int16_t>(channels * 2));
  const std::string name = dir.file("audio.wav");
  test::writeFile(name, image);
  return name;
}

// Three pieces and a part of stereo: a tone and a little noise.
std::vector<std::int16_t> stereoSamples() {
  std::vector<std::int16_t> samples(2 * (3 * 4096 + 1000));
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    // i / 2 is the frame, and the second channel runs 40 frames ahead, so the two channels differ.
    const double tone = 9000.0 * std::sin(0.01 * static_cast<double>(i / 2 + (i % 2) * 40));
    // The top six bits give 0 to 63, so the noise is -32 to 31 and the sum stays far inside 16
    // bits.
    samples[i] = static_cast<std::int16_t>(tone + static_cast<int>(state >> 26) - 32);
  }
  return samples;
}

TEST(MeasureRounding, GivesTheSnrAndTheFlacSizeOfEachRoundingInOneRead) {
  const test::TempDir dir;
  const std::vector<std::int16_t> samples = stereoSamples();
  WavAudio audio(writeWav(dir, samples, 2));
  // Deliberately unsorted: the figures must come back in the order asked for.
  const std::vector<int> bits = {4, 16, 10};
  const std::vector<RoundedFigures> figures = measureRounding(audio, bits);
  ASSERT_EQ(figures.size(), bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    SCOPED_TRACE(testing::Message() << bits[i] << " bits");
    EXPECT_EQ(figures[i].bits, bits[i]);
    std::vector<std::int16_t> rounded;
    SignalToNoise snr;
    for (const std::int16_t s : samples) rounded.push_back(roundToBits(s, bits[i]));
    snr.add(samples.data(), rounded.data(), static_cast<int>(samples.size()));
    EXPECT_EQ(figures[i].snr.signalEnergy(), snr.signalEnergy());
    EXPECT_EQ(figures[i].snr.noiseEnergy(), snr.noiseEnergy());
    ASSERT_TRUE(figures[i].flacBytes);
    EXPECT_EQ(*figures[i].flacBytes,
              test::flacFileSize(rounded, 2, 44100, 8, dir.file("direct.flac")));
  }
  // 16 bits leave each sample unchanged, so there is no noise energy to divide by.
  EXPECT_TRUE(std::isinf(figures[1].snr.decibels()));
  // Fewer bits, a smaller stream.
  EXPECT_LT(*figures[0].flacBytes, *figures[2].flacBytes);
  EXPECT_LT(*figures[2].flacBytes, *figures[1].flacBytes);
}

TEST(MeasureRounding, BeyondWhatFlacHoldsGivesTheSnrAlone) {
  const test::TempDir dir;
  // 100 frames of nine channels, one more than FLAC can hold.
  WavAudio audio(writeWav(dir, std::vector<std::int16_t>(9 * 100, 1000), 9));
  const std::vector<int> bits = {8};
  const std::vector<RoundedFigures> figures = measureRounding(audio, bits);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_FALSE(figures[0].flacBytes);
  // 1000 rounds to 1024: an error of 24 in every sample.
  EXPECT_EQ(figures[0].snr.noiseEnergy(), 9u * 100u * 24u * 24u);
}

}  // namespace
}  // namespace spq
