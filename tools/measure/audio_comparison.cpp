/*
 * Steps through two WAV files together, a chunk of samples at a time up to the longer length, and
 * feeds the same pairs to the noise and the edge totals, so that both measures cover the same
 * samples.
 */
#include "audio_comparison.h"

#include <algorithm>
#include <array>

#include "wav/wav_audio.h"

namespace spq {

AudioComparison compareAudio(const std::string& original, const std::string& restored) {
  WavAudio a(original);
  WavAudio b(restored);
  AudioComparison result;
  result.originalSamples = a.sampleCount();
  result.restoredSamples = b.sampleCount();

  const std::int64_t length = std::max(result.originalSamples, result.restoredSamples);
  std::array<std::int16_t, WavAudio::kChunk> s{};
  std::array<std::int16_t, WavAudio::kChunk> r{};
  for (std::int64_t first = 0; first < length; first += WavAudio::kChunk) {
    const int count = static_cast<int>(std::min<std::int64_t>(WavAudio::kChunk, length - first));
    a.read(first, count, s.data());
    b.read(first, count, r.data());
    result.snr.add(s.data(), r.data(), count);
    result.edges.add(s.data(), r.data(), count, first, result.originalSamples);
  }
  // Filled in after the loop, since endedEarly() can tell only once the reads are done whether a
  // file was cut.
  for (const auto& [file, shortfall] : {std::pair{&a, &result.original}, {&b, &result.restored}}) {
    *shortfall = {file->holdsLess(), file->declaredBytes(), file->heldBytes(), file->endedEarly()};
  }
  return result;
}

}  // namespace spq
