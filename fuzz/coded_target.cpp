// The coded form (.SPQZ) on arbitrary bytes, both ways.
//
//   byte 0, bit 0  1: the blocks of the rest are first made to mirror
//                  (coefficient 512 - k the conjugate of k), so that the
//                  model's mirrored path sees arbitrary values too
//          bit 1  1: coded as version 2 (segments), else as version 1
//          bit 2  with bit 1: the file marked for the midpoint restore
//   the rest       taken as a packed file: coded, decoded, and required
//                  to come back byte for byte; then taken as a coded file
//                  and decoded, which may fail only with a CodedError
//
// Decoding arbitrary bytes is stopped after kOutputLimit bytes: every block
// costs the coded data at least one bit (version 1) or every 256 blocks
// at least a segment's shortest framing (version 2), so a short input
// cannot make the decoder run long, and what it restores is never held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "fuzz_support.h"
#include "spqz/coded_decoder.h"
#include "spqz/coded_encoder.h"
#include "spqz/coded_error.h"
#include "spqz/memory_stream.h"

namespace {

using namespace spq;
using fuzz::require;
using spqz::MemorySink;
using spqz::MemorySource;

constexpr std::size_t kOutputLimit = 1 << 22;

void mirrorBlocks(std::vector<std::uint8_t>& file) {
  constexpr int kN = packed::kBlockSize;
  for (std::size_t at = packed::kHeaderSize; at + packed::kBlockBytes <= file.size();
       at += packed::kBlockBytes) {
    std::uint8_t* block = file.data() + at;
    for (int k = 1; k < kN / 2; ++k) {
      writeLE16(block + 2 * (kN - k), readLE16(block + 2 * k));
      const auto im = static_cast<std::uint16_t>(readLE16(block + 2 * kN + 2 * k));
      writeLE16(block + 2 * kN + 2 * (kN - k),
                static_cast<std::int16_t>(static_cast<std::uint16_t>(-im)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> packed(data + 1, data + size);
  if (data[0] & 1) mirrorBlocks(packed);

  MemorySink sink;
  const spqz::CodedOptions options{(data[0] & 2) != 0 ? spqz::kVersion2 : spqz::kVersion1,
                                   (data[0] & 4) != 0};
  spqz::CodedEncoder encoder(sink, options);
  // Two pieces, so that the encoder's joining of pieces is in play too.
  const std::size_t split = packed.size() / 3;
  encoder.write(std::span(packed).first(split));
  encoder.write(std::span(packed).subspan(split));
  encoder.finish();
  MemorySource codedSource(sink.bytes());
  spqz::CodedDecoder decoder(codedSource);
  std::vector<std::uint8_t> restored(packed.size() + 1);
  const std::size_t n = spqz::readFull(decoder, restored);
  require(n == packed.size() && std::equal(packed.begin(), packed.end(), restored.begin()),
          "the coded form restores the packed file byte for byte");
  require(decoder.marksMidpoint() == (options.version == spqz::kVersion2 && options.midpoint),
          "the midpoint mark comes back as given");

  MemorySource arbitrary(std::span(data + 1, size - 1));
  try {
    spqz::CodedDecoder damaged(arbitrary);
    std::vector<std::uint8_t> chunk(1 << 16);
    std::size_t total = 0;
    while (const std::size_t got = damaged.read(chunk)) {
      total += got;
      if (total > kOutputLimit) break;
    }
  } catch (const spqz::CodedError&) {
  }
  return 0;
}
