/*
 * Turns a run of packed blocks into one self-contained segment body and back. Encoding runs the
 * whole run through the block model twice, once per variant, each time from a fresh model, and
 * then writes the smaller result or the blocks themselves. Decoding checks the fields and lengths
 * before it builds a reader over the bytes, rebuilds the blocks with the variant that the marks
 * name, and compares the CRC last.
 */
#include "spqz/segment_coder.h"

#include <algorithm>
#include <utility>

#include "codec/le_bytes.h"
#include "spqz/block_model.h"
#include "spqz/coded_error.h"
#include "spqz/crc32.h"
#include "spqz/memory_stream.h"
#include "spqz/range_coder.h"
#include "spqz/raw_bits.h"

namespace spq::spqz {
namespace {

std::uint32_t crcOf(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.update(bytes);
  return crc.value();
}

// Appends the low bytes of value, lowest first: 0x4100 in two bytes (256 blocks, steady) goes out
// as 00 41.
void putLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A segment's blocks coded by one variant of the model: the range-coded
// stream and the raw bits.
struct CodedStreams {
  std::vector<std::uint8_t> range;
  std::vector<std::uint8_t> raw;

  std::size_t size() const noexcept { return range.size() + raw.size(); }
};

// Both streams are filled in one pass, since the model splits each block between the range coder
// and the raw bits. A partial block at the end of blocks would not be coded.
void codeBlocks(std::span<const std::uint8_t> blocks, ModelVariant variant, CodedStreams& streams) {
  const std::size_t count = blocks.size() / packed::kBlockBytes;
  MemorySink range;
  streams.raw.clear();
  {
    ByteWriter out(range);
    RangeEncoder coder(out);
    RawBitWriter rawBits(streams.raw);
    BlockModel model;
    model.startSegment(variant);
    for (std::size_t b = 0; b < count; ++b) {
      model.encode(coder, rawBits, blocks.data() + b * packed::kBlockBytes);
    }
    // The coder writes through out, so it is flushed first; out then passes its last bytes on to
    // the sink.
    coder.flush();
    rawBits.flush();
    out.flush();
  }
  streams.range = std::move(range.bytes());
}

}  // namespace

void encodeSegment(std::span<const std::uint8_t> blocks, std::vector<std::uint8_t>& body) {
  const std::size_t count = blocks.size() / packed::kBlockBytes;
  CodedStreams standard;
  CodedStreams steady;
  codeBlocks(blocks, ModelVariant::Standard, standard);
  codeBlocks(blocks, ModelVariant::Steady, steady);
  const bool isSteady = steady.size() < standard.size();
  const CodedStreams& coded = isSteady ? steady : standard;
  // The range length field counts against coding. One block of 2048 bytes stays coded up to 2044
  // stream bytes, where both bodies are equally long, and is stored from 2045.
  const bool stored = kRangeLengthSize + coded.size() > blocks.size();
  body.clear();
  // A stored segment drops the steady mark, because decodeSegment refuses a field with both marks.
  const std::uint32_t flags = stored ? kStoredSegment : isSteady ? kSteadySegment : 0;
  putLE(body, static_cast<std::uint32_t>(count) | flags, 2);
  putLE(body, crcOf(blocks), 4);
  if (stored) {
    body.insert(body.end(), blocks.begin(), blocks.end());
    return;
  }
  putLE(body, static_cast<std::uint32_t>(coded.range.size()), 4);
  body.insert(body.end(), coded.range.begin(), coded.range.end());
  body.insert(body.end(), coded.raw.begin(), coded.raw.end());
}

void decodeSegment(std::span<const std::uint8_t> body, std::vector<std::uint8_t>& blocks) {
  if (body.size() < kSegmentFieldsSize) throw CodedError(CodedError::Kind::Malformed);
  const auto field = static_cast<std::uint16_t>(readLE16(body.data()));
  const bool stored = (field & kStoredSegment) != 0;
  const bool steady = (field & kSteadySegment) != 0;
  const std::size_t count = segmentBlockCount(field);
  // Without its two marks the field can still state up to 16383 blocks, so the count is bounded
  // before it sizes the output.
  if (count == 0 || count > static_cast<std::size_t>(kSegmentBlocks) || (stored && steady)) {
    throw CodedError(CodedError::Kind::Malformed);
  }
  const auto crc = static_cast<std::uint32_t>(readLE32(body.data() + 2));
  blocks.resize(count * packed::kBlockBytes);
  const std::span<const std::uint8_t> streams = body.subspan(kSegmentFieldsSize);
  if (stored) {
    if (streams.size() != blocks.size()) throw CodedError(CodedError::Kind::Malformed);
    std::copy(streams.begin(), streams.end(), blocks.begin());
  } else {
    if (streams.size() < kRangeLengthSize) throw CodedError(CodedError::Kind::Malformed);
    const auto rangeLength = static_cast<std::uint32_t>(readLE32(streams.data()));
    // The check above keeps this subtraction from wrapping. With 14 bytes in streams, the range
    // length may be at most 10, and the raw bits get what is left.
    if (rangeLength > streams.size() - kRangeLengthSize) {
      throw CodedError(CodedError::Kind::Malformed);
    }
    MemorySource range(streams.subspan(kRangeLengthSize, rangeLength));
    RawBitReader raw(streams.subspan(kRangeLengthSize + rangeLength));
    try {
      ByteReader in(range);
      RangeDecoder coder(in);
      BlockModel model;
      model.startSegment(steady ? ModelVariant::Steady : ModelVariant::Standard);
      for (std::size_t b = 0; b < count; ++b) {
        model.decode(coder, raw, blocks.data() + b * packed::kBlockBytes);
      }
      // Every byte of both streams belongs to the blocks.
      if (in.taken() != rangeLength || !in.atEnd() || !raw.atSoundEnd()) {
        throw CodedError(CodedError::Kind::Malformed);
      }
    } catch (const CodedError& error) {
      // Within a whole body, running out of bytes is invalid data.
      if (error.kind() == CodedError::Kind::Truncated)
        throw CodedError(CodedError::Kind::Malformed);
      throw;
    }
  }
  // Stored blocks are checked too. On a mismatch blocks keeps the decoded bytes, so a caller must
  // not use them after a throw.
  if (crcOf(blocks) != crc) throw CodedError(CodedError::Kind::CheckFailed);
}

}  // namespace spq::spqz
