// The trained tables of context states with which every segment of a
// version-2 coded file starts, one per variant of the block model (the
// standard variant's, then the steady one's): each one 16-bit estimate
// (little-endian) per context, in the order of BlockModel::forEachContext.
//
// The tables are trained_contexts.bin, checked in beside the script that
// makes it (tools/coded_table/make_trained_contexts.sh, from synthesised
// material only); the build compiles it in.
#pragma once

#include <cstdint>
#include <span>

namespace spq::spqz {

std::span<const std::uint8_t> trainedContexts() noexcept;

}  // namespace spq::spqz
