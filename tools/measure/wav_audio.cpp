#include "wav_audio.h"

#include <algorithm>

#include "le_bytes.h"
#include "packed_format.h"

namespace spq {

namespace {

// Offsets within the canonical 44-byte header.
constexpr int kChannelsOffset = 22;
constexpr int kSampleRateOffset = 24;

}  // namespace

WavAudio::WavAudio(const std::string& name) : file_(name, kChunk) {
  const auto header = file_.header();
  channels_ = static_cast<std::uint16_t>(readLE16(&header[kChannelsOffset]));
  sampleRate_ = static_cast<std::uint32_t>(readLE32(&header[kSampleRateOffset]));
  sampleCount_ = std::max(packed::sampleTotal(file_.dataSize()), 0);
}

void WavAudio::read(std::int64_t first, int count, std::int16_t* dest) {
  int done = 0;
  while (done < count) {
    const std::int64_t at = first + done;
    const int piece = std::min(count - done, static_cast<int>(kChunk));
    const int held = static_cast<int>(std::clamp<std::int64_t>(sampleCount_ - at, 0, piece));
    if (held > 0) {
      file_.readSamples(at, held);
      std::copy_n(file_.buffer(), held, dest + done);
    }
    std::fill(dest + done + held, dest + done + piece, std::int16_t{0});
    done += piece;
  }
}

}  // namespace spq
