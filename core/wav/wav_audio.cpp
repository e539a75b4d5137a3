/*
 * Gives access to a WAV file's samples by number, on top of the raw file and the layout that
 * walking its chunks yields. The walk moves the file's data start to the data chunk, so it has to
 * precede sample reads; until it accepts a layout, the counts and sizes here are 0.
 */
#include "wav/wav_audio.h"

#include <algorithm>

namespace spq {

WavAudio::WavAudio(const std::string& name, std::int16_t chunk) : WavAudio(name, chunk, kOpenOnly) {
  walk();
}

WavAudio::WavAudio(const std::string& name, std::int16_t chunk, OpenOnly) : file_(name, chunk) {}

const WavLayout& WavAudio::walk() {
  if (walked_) return layout_;
  layout_ = readWavLayout(file_);
  // Set only once the layout is read, so a walk that throws can be tried again.
  walked_ = true;
  // The samples start at the data chunk's first byte, wherever the chunks
  // put it (never before byte 44: the format chunk comes first).
  if (layout_.accepted() && layout_.dataOffset != file_.dataStart()) {
    file_.startDataAt(layout_.dataOffset);
  }
  return layout_;
}

int WavAudio::channels() const noexcept { return layout_.accepted() ? layout_.format.channels : 0; }

std::uint32_t WavAudio::sampleRate() const noexcept {
  return layout_.accepted() ? layout_.format.sampleRate : 0;
}

std::int64_t WavAudio::sampleCount() const noexcept {
  return layout_.accepted() ? layout_.heldSamples() : 0;
}

std::uint64_t WavAudio::declaredBytes() const noexcept {
  return layout_.accepted() ? layout_.declaredSize : 0;
}

std::int64_t WavAudio::heldBytes() const noexcept {
  return layout_.accepted() ? layout_.heldSize : 0;
}

void WavAudio::read(std::int64_t first, int count, std::int16_t* dest) {
  const std::int64_t total = sampleCount();
  const int chunk = file_.bufferSize();
  int done = 0;
  while (done < count) {
    const std::int64_t at = first + done;
    const int piece = std::min(count - done, chunk);
    // With 10000 samples, a read of 4000 from 8000 takes 2000 from the file and zeros the rest;
    // wholly past the end, held is 0.
    const int held = static_cast<int>(std::clamp<std::int64_t>(total - at, 0, piece));
    if (held > 0) file_.readSamples(at, held, dest + done);
    std::fill(dest + done + held, dest + done + piece, std::int16_t{0});
    done += piece;
  }
}

}  // namespace spq
