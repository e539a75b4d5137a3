#include "wav_audio.h"

#include <algorithm>

#include "wav/wav_layout.h"

namespace spq {

WavAudio::WavAudio(const std::string& name) : file_(name, kChunk) {
  // The chunks are walked as spqpack walks them; a file that spqpack refuses
  // has no audio here either.
  const WavLayout layout = readWavLayout(file_);
  kind_ = layout.kind;
  if (!layout.accepted()) return;
  channels_ = layout.format.channels;
  sampleRate_ = layout.format.sampleRate;
  sampleCount_ = layout.heldSamples();
  // A recording whose header was never finalised, or a stream saved past
  // its placeholder size, holds all its audio to the end: nothing is missing.
  short_ = !layout.complete() && !layout.untilEnd;
  declaredBytes_ = layout.declaredSize;
  heldBytes_ = layout.heldSize;
  // The reader's data start moves to the data chunk's first byte.
  if (layout.dataOffset != file_.dataStart()) {
    file_.startDataAt(layout.dataOffset);
  }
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
