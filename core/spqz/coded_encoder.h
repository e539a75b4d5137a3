// Codes a packed file into its coded (.SPQZ) form as its bytes arrive.
//
//   CodedEncoder encoder(sink);
//   encoder.write(bytes);   // the packed file's bytes in order, in any pieces
//   encoder.finish();       // the tail, the length and the CRC-32
//
// Any bytes are taken as a packed file, so that every file comes back
// exactly: one shorter than its header, blocks that do not mirror, a
// block cut short, bytes after the last block. Memory stays bounded
// however long the file: version 1 holds one block and a 64 KiB buffer,
// version 2 one segment of 256 blocks and its coded bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/packed_format.h"
#include "spqz/block_model.h"
#include "spqz/byte_buffers.h"
#include "spqz/coded_format.h"
#include "spqz/coded_stream.h"
#include "spqz/crc32.h"
#include "spqz/range_coder.h"

namespace spq::spqz {

struct CodedOptions {
  std::uint8_t version = kVersion;
  // Version 2: marks the file as made for the midpoint restore.
  bool midpoint = false;
};

class CodedEncoder : public ByteSink {
 public:
  // runner, when given (it must outlive this), codes the segments of
  // version 2 several at a time: as many as its width are gathered, coded
  // at once and written in order. The bytes are the same either way.
  explicit CodedEncoder(ByteSink& sink, CodedOptions options = {},
                        ParallelRunner* runner = nullptr);

  // Takes the next bytes of the packed file. Passes on what the sink throws.
  void write(std::span<const std::uint8_t> packed) override;
  // Codes what is left and gives every coded byte to the sink. Call once,
  // after the last write.
  void finish();
  // Version 2: the WAV data size that the input of a packed stream held,
  // recorded in the trailer (before finish) for its restore to restate.
  void recordHeldDataSize(std::uint32_t size) noexcept { heldDataSize_ = size; }

  // Replaces packed bytes already written inside the header (offset +
  // bytes.size() at most the header bytes written), before finish: the
  // check in the trailer then covers the packed file as restated, as a
  // packer restates a stream's header once its end is known. The coded
  // bytes already given to the sink still hold the header as first
  // written; once finish is done, the caller writes header() there, at
  // codedHeaderOffset(), where the coded form keeps it unchanged.
  void restate(std::size_t offset, std::span<const std::uint8_t> bytes) noexcept;
  std::span<const std::uint8_t> header() const noexcept {
    return std::span(header_.data(), headerHeld_);
  }
  std::int64_t codedHeaderOffset() const noexcept {
    return options_.version == kVersion2 ? kPreambleSize2 : kPreambleSize;
  }

 private:
  void writeHeader();
  void takeBlock();
  void writeSegments();

  CodedOptions options_;
  ByteWriter out_;
  RangeEncoder coder_;
  BlockModel model_;
  // Of the packed bytes after the header, which the header's CRC-32 is
  // combined with at the end, so that the header may be restated.
  Crc32 afterHeaderCrc_;
  std::uint64_t length_ = 0;
  std::uint32_t heldDataSize_ = kNoHeldDataSize;
  std::array<std::uint8_t, packed::kHeaderSize> header_{};
  std::size_t headerHeld_ = 0;
  std::array<std::uint8_t, packed::kBlockBytes> block_{};
  std::size_t blockHeld_ = 0;
  // Version 2: the whole blocks of the segments being gathered (the last
  // one partly filled), and their bodies.
  ParallelRunner* runner_;
  std::vector<std::vector<std::uint8_t>> segments_;
  std::vector<std::vector<std::uint8_t>> bodies_;
  std::size_t gathered_ = 0;  // the segment being filled
};

}  // namespace spq::spqz
