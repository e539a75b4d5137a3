// Codes a packed file into its coded (.SPQZ) form as its bytes arrive.
//
//   CodedEncoder encoder(sink);
//   encoder.write(bytes);   // the packed file's bytes in order, in any pieces
//   encoder.finish();       // the tail, the length and the CRC-32
//
// Any bytes are taken as a packed file, so that every file comes back
// exactly: one shorter than its header, blocks that do not mirror, a
// block cut short, bytes after the last block. Memory stays bounded (one
// block and a 64 KiB buffer) however long the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/packed_format.h"
#include "spqz/block_model.h"
#include "spqz/byte_buffers.h"
#include "spqz/coded_stream.h"
#include "spqz/crc32.h"
#include "spqz/range_coder.h"

namespace spq::spqz {

class CodedEncoder : public ByteSink {
 public:
  explicit CodedEncoder(ByteSink& sink);

  // Takes the next bytes of the packed file. Passes on what the sink throws.
  void write(std::span<const std::uint8_t> packed) override;
  // Codes what is left and gives every coded byte to the sink. Call once,
  // after the last write.
  void finish();

 private:
  void writeHeader();

  ByteWriter out_;
  RangeEncoder coder_;
  BlockModel model_;
  Crc32 crc_;
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, packed::kHeaderSize> header_{};
  std::size_t headerHeld_ = 0;
  std::array<std::uint8_t, packed::kBlockBytes> block_{};
  std::size_t blockHeld_ = 0;
};

}  // namespace spq::spqz
