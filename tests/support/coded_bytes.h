// The coded form of bytes held in memory, both ways, for the tests and the
// fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "spqz/coded_decoder.h"
#include "spqz/coded_encoder.h"
#include "spqz/memory_stream.h"

namespace spq::test {

using spqz::MemorySink;
using spqz::MemorySource;

// The coded form of packed, written piece bytes at a time.
inline std::vector<std::uint8_t> encoded(std::span<const std::uint8_t> packed,
                                         std::size_t piece = 1 << 20,
                                         spqz::CodedOptions options = {}) {
  MemorySink sink;
  spqz::CodedEncoder encoder(sink, options);
  for (std::size_t at = 0; at < packed.size(); at += piece) {
    encoder.write(packed.subspan(at, std::min(piece, packed.size() - at)));
  }
  encoder.finish();
  return std::move(sink.bytes());
}

// The packed bytes restored from coded, read piece bytes at a time. Throws
// CodedError.
inline std::vector<std::uint8_t> decoded(std::span<const std::uint8_t> coded,
                                         std::size_t piece = 1 << 16) {
  MemorySource source(coded);
  spqz::CodedDecoder decoder(source);
  std::vector<std::uint8_t> packed;
  std::vector<std::uint8_t> buffer(piece);
  while (const std::size_t n = decoder.read(buffer)) {
    packed.insert(packed.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return packed;
}

}  // namespace spq::test
