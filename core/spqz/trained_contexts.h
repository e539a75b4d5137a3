// The trained table of context states with which every segment of a
// version-2 coded file starts: one 16-bit estimate (little-endian) per
// context of the block model, in the order of BlockModel::forEachContext.
//
// The table is trained_contexts.bin, checked in beside the script that
// makes it (tools/coded_table/make_trained_contexts.sh, from synthesised
// material only); the build compiles it in.
#pragma once

#include <cstdint>
#include <span>

namespace spq::spqz {

std::span<const std::uint8_t> trainedContexts() noexcept;

}  // namespace spq::spqz
