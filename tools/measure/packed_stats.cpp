#include "packed_stats.h"

#include <array>

#include "packed_file.h"
#include "packed_format.h"

namespace spq {

std::optional<PackedStats> measurePacked(const std::string& name) {
  PackedFile file(name);
  const ParsedPackedHeader& parsed = file.header();
  if (!parsed.hasMagic) return std::nullopt;

  PackedStats stats;
  stats.blocks =
      packed::blockCount(packed::sampleTotal(static_cast<std::int32_t>(parsed.header.dataSize())));
  std::array<std::int16_t, packed::kBlockValues> values{};
  for (std::int64_t k = 0; k < stats.blocks; ++k) {
    file.readBlock(k, values);
    stats.zeros.add(values.data(), packed::kBlockValues);
  }
  stats.truncated = file.truncated();
  return stats;
}

}  // namespace spq
