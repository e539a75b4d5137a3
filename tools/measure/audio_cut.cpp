#include "audio_cut.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/wav_header.h"
#include "files/output_file.h"
#include "wav_audio.h"

namespace spq {

namespace {

// The canonical header of a 16-bit PCM file of channels at sampleRate.
wav::Header canonicalHeader(int channels, std::uint32_t sampleRate, std::uint32_t dataSize) {
  wav::FormatChunk format;
  format.formatTag = wav::kPcmTag;
  format.channels = static_cast<std::uint16_t>(channels);
  format.sampleRate = sampleRate;
  format.blockAlign = static_cast<std::uint16_t>(channels * (wav::kPcmSampleBits / 8));
  format.byteRate = sampleRate * format.blockAlign;
  format.bitsPerSample = wav::kPcmSampleBits;
  return wav::withDataSize(wav::canonicalHeader(format), dataSize);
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
  // An RF64 input can hold more audio than a canonical header states.
  if (2 * values > wav::kMaxDataSize) return CutResult::kTooLong;

  // A link to standard output (/dev/stdout) is written through, as a program
  // that opens the name would; saving in place of the link would replace it.
  OutputFile out = linksToStandardOutput(output) ? OutputFile(kStandardOutput) : OutputFile(output);
  const auto header =
      canonicalHeader(channels, audio.sampleRate(), static_cast<std::uint32_t>(2 * values));
  out.write(header);
  std::vector<std::int16_t> samples(WavAudio::kChunk);
  std::vector<std::uint8_t> bytes(2 * samples.size());
  for (std::int64_t first = 0; first < values; first += WavAudio::kChunk) {
    const int count = static_cast<int>(std::min<std::int64_t>(WavAudio::kChunk, values - first));
    audio.read(first, count, samples.data());
    for (int i = 0; i < count; ++i) writeLE16(&bytes[2 * i], samples[i]);
    out.write(std::span(bytes.data(), 2 * static_cast<std::size_t>(count)));
  }
  out.commit();
  return CutResult::kWritten;
}

}  // namespace spq
