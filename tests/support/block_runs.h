// Whole blocks through the block operations on one kernel path, for the
// tests that compare the paths.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/packed_format.h"
#include "kernel_paths.h"

namespace spq {

// The bytes of one block and the count of limited parts or saturated Samples.
struct BlockResult {
  std::vector<std::uint8_t> bytes;
  int count = 0;
  bool operator==(const BlockResult&) const = default;
};

// The first count samples packed by encodeBlock on path.
inline BlockResult encoded(const std::vector<std::int16_t>& samples, int count, double redparam,
                           double factor, KernelPath path) {
  BlockEncoder encoder(redparam, factor, path);
  BlockResult result{std::vector<std::uint8_t>(packed::kBlockBytes)};
  result.count = encoder.encodeBlock(
      std::span(samples).first(static_cast<std::size_t>(count)),
      std::span<std::uint8_t, packed::kBlockBytes>(result.bytes.data(), packed::kBlockBytes));
  return result;
}

// A block of packed::kBlockValues stored values restored by decodeBlock on
// path with restore, count of its Samples counted.
inline BlockResult decoded(const std::vector<std::int16_t>& stored, int count, double factor,
                           KernelPath path, Restore restore = Restore::Standard) {
  BlockDecoder decoder(factor, path, restore);
  BlockResult result{std::vector<std::uint8_t>(kDecodedBlockBytes)};
  result.count = decoder.decodeBlock(
      std::span<const std::int16_t, packed::kBlockValues>(stored.data(), packed::kBlockValues),
      std::span<std::uint8_t, kDecodedBlockBytes>(result.bytes.data(), kDecodedBlockBytes), count);
  return result;
}

}  // namespace spq
