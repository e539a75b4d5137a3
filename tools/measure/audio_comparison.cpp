#include "audio_comparison.h"

#include <algorithm>
#include <array>

#include "packed_format.h"
#include "wav_file.h"

namespace spq {

namespace {

// Samples compared per read.
constexpr std::int16_t kChunk = 8192;

// Reads count samples from first on, or zeros for those past the file's
// data size, into to.
void readChunk(WAVFile& file, std::int64_t total, std::int64_t first, int count, std::int16_t* to) {
  const int held = static_cast<int>(std::clamp<std::int64_t>(total - first, 0, count));
  if (held > 0) {
    file.readSamples(first, held);
    std::copy_n(file.buffer(), held, to);
  }
  std::fill(to + held, to + count, std::int16_t{0});
}

}  // namespace

AudioComparison compareAudio(const std::string& original, const std::string& restored) {
  WAVFile a(original, kChunk);
  WAVFile b(restored, kChunk);
  AudioComparison result;
  result.originalSamples = std::max(packed::sampleTotal(a.dataSize()), 0);
  result.restoredSamples = std::max(packed::sampleTotal(b.dataSize()), 0);

  const std::int64_t length = std::max(result.originalSamples, result.restoredSamples);
  std::array<std::int16_t, kChunk> s{};
  std::array<std::int16_t, kChunk> r{};
  for (std::int64_t first = 0; first < length; first += kChunk) {
    const int count = static_cast<int>(std::min<std::int64_t>(kChunk, length - first));
    readChunk(a, result.originalSamples, first, count, s.data());
    readChunk(b, result.restoredSamples, first, count, r.data());
    result.snr.add(s.data(), r.data(), count);
  }
  result.originalTruncated = a.truncated();
  result.restoredTruncated = b.truncated();
  return result;
}

}  // namespace spq
