// How much audio a packed file really holds. Its WAV header declares a data
// size (read as unsigned), but the file may end before the blocks that size
// calls for: only the blocks it holds are restored, a block cut short with
// its missing values as zeros, so a small file never restores to gigabytes.
// A value is held only when both its bytes are: a file that ends inside one
// is cut short before it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "codec/packed_format.h"

namespace spq::packed {

struct Extent {
  std::int64_t declaredSamples = 0;  // data size / 2
  std::int64_t blocks = 0;           // blocks to restore
  std::int64_t samples = 0;          // samples to restore: at most declaredSamples
  // Every declared sample is restored from a block wholly present. Only then
  // does the restored file keep the stored header unchanged.
  bool complete = true;
};

// The extent of a packed file of fileSize bytes whose WAV header declares
// dataSize bytes of audio.
constexpr Extent extent(std::uint32_t dataSize, std::int64_t fileSize) noexcept {
  Extent e;
  e.declaredSamples = dataSize / 2;
  const std::int64_t heldValues = (fileSize > kHeaderSize ? fileSize - kHeaderSize : 0) / 2;
  // Rounded up by the remainder, not by adding a block first: a file size
  // near the largest there is must not overflow.
  const std::int64_t heldBlocks = heldValues / kBlockValues + (heldValues % kBlockValues != 0);
  e.blocks = std::min(blockCount(e.declaredSamples), heldBlocks);
  e.samples = std::min(e.declaredSamples, e.blocks * kBlockSize);
  e.complete = e.samples == e.declaredSamples && blockOffset(e.blocks) <= fileSize;
  return e;
}

}  // namespace spq::packed
