#include "wav/wav_audio.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "riff_image.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

using test::Bytes;
using Kind = WavLayout::Kind;

const std::vector<std::int16_t> kSamples{1, -2, 3, -4, 5, -6};
const Bytes kStereo16 = test::formatBody(1, 2, 8000, 16);

// A file with a chunk between the format and the data, so that the samples
// do not start at byte 44; its data chunk declares dataSize bytes.
Bytes chunkedFile(std::uint32_t dataSize) {
  return test::RiffImage()
      .chunk("fmt ", kStereo16)
      .chunk("LIST", Bytes(26, 'l'))
      .chunk("data", test::sampleBytes(kSamples), dataSize)
      .build();
}

class WavAudioTest : public testing::Test {
 protected:
  std::string write(const Bytes& bytes) {
    const std::string name = dir_.file("in.wav");
    test::writeFile(name, bytes);
    return name;
  }

 private:
  test::TempDir dir_;
};

TEST_F(WavAudioTest, CountsTheSamplesFromTheDataChunkOnAndReadsZerosPastThem) {
  WavAudio audio(write(chunkedFile(12)));
  EXPECT_EQ(audio.kind(), Kind::Chunked);
  EXPECT_EQ(audio.channels(), 2);
  EXPECT_EQ(audio.sampleRate(), 8000u);
  EXPECT_EQ(audio.sampleCount(), 6);
  EXPECT_FALSE(audio.holdsLess());

  std::array<std::int16_t, 10> read{};
  read.fill(99);
  audio.read(1, 7, read.data());
  EXPECT_EQ(read, (std::array<std::int16_t, 10>{-2, 3, -4, 5, -6, 0, 0, 99, 99, 99}));
  EXPECT_FALSE(audio.endedEarly()) << "read past the samples it holds";

  // Straight from the data, as far as the file goes: it ends after them.
  read.fill(99);
  EXPECT_EQ(audio.readSamples(4, 4, read.data()), 2);
  EXPECT_EQ(read[0], 5);
  EXPECT_EQ(read[1], -6);
  EXPECT_EQ(read[2], 0);
  EXPECT_TRUE(audio.endedEarly());
}

TEST_F(WavAudioTest, ADataChunkDeclaringMoreThanTheFileHoldsIsToldWithBothSizes) {
  WavAudio audio(write(chunkedFile(100)));
  EXPECT_EQ(audio.sampleCount(), 6);
  EXPECT_TRUE(audio.holdsLess());
  EXPECT_EQ(audio.declaredBytes(), 100u);
  EXPECT_EQ(audio.heldBytes(), 12);
}

// spqpack opens the input before it knows that the output will not replace
// it, and walks the chunks only then.
TEST_F(WavAudioTest, OpenedOnlyItHoldsNoAudioUntilTheChunksAreWalked) {
  WavAudio audio(write(chunkedFile(12)), 512, WavAudio::kOpenOnly);
  EXPECT_EQ(audio.kind(), Kind::NotWav);
  EXPECT_EQ(audio.sampleCount(), 0);
  EXPECT_EQ(audio.walk().dataOffset, 78);
  std::array<std::int16_t, 2> first{};
  EXPECT_EQ(audio.readSamples(0, 2, first.data()), 2);
  EXPECT_EQ(first, (std::array<std::int16_t, 2>{1, -2}));
}

TEST_F(WavAudioTest, AFileThatSpqpackRefusesHasNoAudio) {
  const Bytes notPcm16 = test::RiffImage()
                             .chunk("fmt ", test::formatBody(3, 1, 8000, 32))
                             .chunk("data", test::sampleBytes(kSamples))
                             .build();
  for (const Bytes& file : {notPcm16, Bytes{'R', 'I', 'F', 'X'}}) {
    WavAudio audio(write(file));
    EXPECT_FALSE(audio.layout().accepted());
    EXPECT_EQ(audio.channels(), 0);
    EXPECT_EQ(audio.sampleRate(), 0u);
    EXPECT_EQ(audio.sampleCount(), 0);
    EXPECT_FALSE(audio.holdsLess());
    std::array<std::int16_t, 3> read{7, 7, 7};
    audio.read(0, 3, read.data());
    EXPECT_EQ(read, (std::array<std::int16_t, 3>{}));
  }
}

}  // namespace
}  // namespace spq
