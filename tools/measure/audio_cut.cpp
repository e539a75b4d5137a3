#include "audio_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "le_bytes.h"
#include "output_file.h"
#include "wav_audio.h"
#include "wav_file.h"

namespace spq {

namespace {

constexpr std::int16_t kPcmFormat = 1;
constexpr std::int16_t kBitsPerSample = 16;
constexpr std::int32_t kFormatChunkSize = 16;
// The RIFF chunk's size counts everything after its first 8 bytes.
constexpr std::int32_t kRiffSizeBeyondData = WAVFile::kHeaderSize - 8;

std::array<std::uint8_t, WAVFile::kHeaderSize> canonicalHeader(int channels,
                                                               std::uint32_t sampleRate,
                                                               std::int32_t dataSize) {
  std::array<std::uint8_t, WAVFile::kHeaderSize> h{};
  const auto text = [&](int at, const char* id) { std::copy_n(id, 4, h.begin() + at); };
  text(0, "RIFF");
  writeLE32(&h[4], kRiffSizeBeyondData + dataSize);
  text(8, "WAVE");
  text(12, "fmt ");
  writeLE32(&h[16], kFormatChunkSize);
  writeLE16(&h[20], kPcmFormat);
  writeLE16(&h[22], static_cast<std::int16_t>(channels));
  writeLE32(&h[24], static_cast<std::int32_t>(sampleRate));
  const auto frameBytes = static_cast<std::uint32_t>(channels) * (kBitsPerSample / 8);
  writeLE32(&h[28], static_cast<std::int32_t>(sampleRate * frameBytes));
  writeLE16(&h[32], static_cast<std::int16_t>(frameBytes));
  writeLE16(&h[34], kBitsPerSample);
  text(36, "data");
  writeLE32(&h[40], dataSize);
  return h;
}

}  // namespace

CutResult cutAudio(const std::string& input, double seconds, const std::string& output) {
  WavAudio audio(input);
  const int channels = audio.channels();
  if (channels == 0 || audio.sampleRate() == 0) return CutResult::kNoFormat;

  const std::int64_t frames = audio.sampleCount() / channels;
  const double wanted = std::floor(seconds * audio.sampleRate());
  const std::int64_t kept =
      wanted < static_cast<double>(frames) ? static_cast<std::int64_t>(wanted) : frames;
  const std::int64_t values = kept * channels;

  OutputFile out(output);
  const auto header =
      canonicalHeader(channels, audio.sampleRate(), static_cast<std::int32_t>(2 * values));
  out.stream().write(reinterpret_cast<const char*>(header.data()), header.size());
  std::vector<std::int16_t> samples(WavAudio::kChunk);
  std::vector<std::uint8_t> bytes(2 * samples.size());
  for (std::int64_t first = 0; first < values; first += WavAudio::kChunk) {
    const int count = static_cast<int>(std::min<std::int64_t>(WavAudio::kChunk, values - first));
    audio.read(first, count, samples.data());
    for (int i = 0; i < count; ++i) writeLE16(&bytes[2 * i], samples[i]);
    out.stream().write(reinterpret_cast<const char*>(bytes.data()), 2 * count);
    out.check();
  }
  out.commit();
  return CutResult::kWritten;
}

}  // namespace spq
