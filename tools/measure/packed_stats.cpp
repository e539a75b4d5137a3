#include "packed_stats.h"

#include <array>

#include "packed_extent.h"
#include "packed_file.h"
#include "packed_format.h"

namespace spq {

std::optional<PackedStats> measurePacked(const std::string& name) {
  PackedFile file(name);
  const ParsedPackedHeader& parsed = file.header();
  if (!parsed.hasMagic) return std::nullopt;

  // The blocks that spqunpack restores, by the same rule: those the header
  // declares, as far as the file holds them.
  const packed::Extent extent = file.extent();
  PackedStats stats;
  stats.blocks = extent.blocks;
  stats.declaredSamples = extent.declaredSamples;
  std::array<std::int16_t, packed::kBlockValues> values{};
  for (std::int64_t k = 0; k < stats.blocks; ++k) {
    file.readBlock(k, values);
    stats.zeros.add(values.data(), packed::kBlockValues);
  }
  // A coded file is checked whole, so that figures are never given for one
  // that is damaged after the blocks counted.
  file.finish();
  stats.truncated = !extent.complete || file.truncated();
  return stats;
}

}  // namespace spq
