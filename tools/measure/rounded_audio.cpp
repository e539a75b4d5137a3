/*
 * Rounds 16-bit samples to fewer bits and measures, for several bit counts in one pass over the
 * audio, the noise this adds and the FLAC size that results. Each piece is read once, then rounded
 * afresh for each bit count into a second buffer that they all share. From there it goes to that
 * bit count's noise sums and FLAC counter before the next rounding overwrites it.
 */
#include "rounded_audio.h"

#include <algorithm>
#include <memory>

#include "flac_byte_counter.h"
#include "wav/wav_audio.h"

namespace spq {

namespace {

// Frames read and coded at a time.
constexpr int kFramesPerPiece = 4096;

}  // namespace

std::int16_t roundToBits(std::int16_t sample, int bits) noexcept {
  const int dropped = kMaxRoundingBits - bits;
  if (dropped <= 0) return sample;
  const std::int32_t step = std::int32_t{1} << dropped;
  // An arithmetic shift: the multiple of step at or below sample + step / 2.
  const std::int32_t rounded = ((sample + step / 2) >> dropped) * step;
  // With 8 bits the step is 256: 200 becomes 256 and -128 becomes 0, but 32700 would round to
  // 32768, which 16 bits cannot hold, so it is capped at 32512.
  return static_cast<std::int16_t>(std::min<std::int32_t>(rounded, 32768 - step));
}

std::vector<RoundedFigures> measureRounding(WavAudio& audio, std::span<const int> bits) {
  const int channels = audio.channels();
  // Rounds up, so 7 values in 2 channels make 4 frames; zero channels give no frames instead of a
  // division by zero.
  const std::int64_t frames = channels > 0 ? (audio.sampleCount() + channels - 1) / channels : 0;
  std::vector<RoundedFigures> figures;
  std::vector<std::unique_ptr<FlacByteCounter>> counters;
  for (const int b : bits) {
    figures.push_back({b, {}, {}});
    counters.push_back(std::make_unique<FlacByteCounter>(channels, audio.sampleRate(),
                                                         kRoundingFlacLevel, frames));
  }
  const std::size_t pieceValues = static_cast<std::size_t>(kFramesPerPiece) * std::max(channels, 1);
  std::vector<std::int16_t> original(pieceValues);
  std::vector<std::int16_t> rounded(pieceValues);
  for (std::int64_t frame = 0; frame < frames; frame += kFramesPerPiece) {
    const auto count = static_cast<int>(std::min<std::int64_t>(kFramesPerPiece, frames - frame));
    const int values = count * channels;
    audio.read(frame * channels, values, original.data());
    for (std::size_t i = 0; i < figures.size(); ++i) {
      std::transform(original.begin(), original.begin() + values, rounded.begin(),
                     [b = figures[i].bits](std::int16_t s) { return roundToBits(s, b); });
      // The values that complete the last frame are no samples of audio.
      const int held =
          static_cast<int>(std::min<std::int64_t>(values, audio.sampleCount() - frame * channels));
      figures[i].snr.add(original.data(), rounded.data(), held);
      // Counts frames here, not values as above. An unusable counter leaves flacBytes empty while
      // the SNR is still measured.
      if (counters[i]->usable()) counters[i]->add(rounded.data(), count);
    }
  }
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (counters[i]->usable()) figures[i].flacBytes = counters[i]->finish();
  }
  return figures;
}

}  // namespace spq
