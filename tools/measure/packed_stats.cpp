#include "packed_stats.h"

#include <algorithm>
#include <array>

#include "packed_format.h"
#include "wav_file.h"

namespace spq {

std::optional<PackedStats> measurePacked(const std::string& name) {
  WAVFile file(name, packed::kBlockValues);
  std::array<std::uint8_t, packed::kMagicSize> magic{};
  file.readBytes(magic.data(), packed::kMagicOffset, packed::kMagicSize);
  if (magic != packed::kMagic) return std::nullopt;

  // With the header captured at the WAV header copy, the blocks are the
  // reader's data: block k is values 1024 k to 1024 k + 1023.
  file.readHeader(packed::kWavHeaderOffset);
  PackedStats stats;
  stats.blocks = packed::blockCount(packed::sampleTotal(file.dataSize()));
  for (std::int64_t k = 0; k < stats.blocks; ++k) {
    file.readSamples(k * packed::kBlockValues, packed::kBlockValues);
    stats.zeros.add(file.buffer(), packed::kBlockValues);
  }
  stats.truncated = file.truncated();
  return stats;
}

}  // namespace spq
