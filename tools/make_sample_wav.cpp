// make_sample_wav OUTPUT SECONDS [CHANNELS [RATE]]
//
// Writes a canonical 16-bit PCM WAV file of the given length: a slowly
// changing chord of tones with a little noise, the same bytes on every run.
// The project makes its own sample audio with it instead of shipping any.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/wav_header.h"

namespace {

constexpr const char* kUsage = "make_sample_wav OUTPUT SECONDS [CHANNELS [RATE]]";
constexpr std::int64_t kMaxDataSize = 0x7FFFFFFF;

spq::wav::Header canonicalHeader(std::int32_t dataSize, int channels, int rate) {
  spq::wav::FormatChunk format;
  format.formatTag = spq::wav::kPcmTag;
  format.channels = static_cast<std::uint16_t>(channels);
  format.sampleRate = static_cast<std::uint32_t>(rate);
  format.blockAlign = static_cast<std::uint16_t>(channels * 2);
  format.byteRate = format.sampleRate * format.blockAlign;
  format.bitsPerSample = spq::wav::kPcmSampleBits;
  return spq::wav::withDataSize(spq::wav::canonicalHeader(format),
                                static_cast<std::uint32_t>(dataSize));
}

// One sample of channel c at time t seconds: three tones whose loudness
// drifts over a few seconds, plus a little noise.
double sampleAt(double t, int c, std::uint32_t& noise) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double drift = 0.5 + 0.5 * std::sin(kTwoPi * 0.2 * t + c);
  double v = 0.30 * std::sin(kTwoPi * 220.0 * t) + 0.20 * drift * std::sin(kTwoPi * 330.0 * t + c) +
             0.15 * (1 - drift) * std::sin(kTwoPi * 554.37 * t);
  noise = noise * 1664525u + 1013904223u;
  v += 0.02 * (static_cast<double>(noise >> 8) / (1u << 24) - 0.5);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << kUsage << '\n';
    return 1;
  }
  const double seconds = std::atof(argv[2]);
  const int channels = argc > 3 ? std::atoi(argv[3]) : 1;
  const int rate = argc > 4 ? std::atoi(argv[4]) : 44100;
  if (seconds < 0 || channels < 1 || channels > 8 || rate < 1 || rate > 384000) {
    std::cerr << kUsage << '\n';
    return 1;
  }
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  const std::int64_t dataSize = frames * channels * 2;
  if (dataSize > kMaxDataSize) {
    std::cerr << "make_sample_wav: too long for a WAV file\n";
    return 1;
  }

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  const auto header = canonicalHeader(static_cast<std::int32_t>(dataSize), channels, rate);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());

  std::uint32_t noise = 12345;
  std::vector<std::uint8_t> chunk;
  for (std::int64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const double v = sampleAt(static_cast<double>(f) / rate, c, noise);
      std::uint8_t bytes[2];
      spq::writeLE16(bytes, static_cast<std::int16_t>(std::lround(v * 32767)));
      chunk.insert(chunk.end(), bytes, bytes + 2);
    }
    if (chunk.size() >= 1 << 16) {
      out.write(reinterpret_cast<const char*>(chunk.data()),
                static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  out.write(reinterpret_cast<const char*>(chunk.data()),
            static_cast<std::streamsize>(chunk.size()));
  out.close();
  if (!out) {
    std::cerr << "make_sample_wav: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
