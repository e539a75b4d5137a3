/*
 * Bytes of the packed file are sorted as they arrive into the header, then blocks, with a partial
 * block kept back as the tail. Version 1 codes each full block at once; version 2 gathers blocks
 * into segments, codes a group of them together and writes them in order. Everything leaves
 * through the one buffered writer, so the order of the calls that put bytes is the order of the
 * coded form. finish must follow the last write, since it alone adds the tail and the trailer.
 */
#include "spqz/coded_encoder.h"

#include <algorithm>
#include <exception>

#include "codec/le_bytes.h"
#include "spqz/segment_coder.h"

namespace spq::spqz {

CodedEncoder::CodedEncoder(ByteSink& sink, CodedOptions options, ParallelRunner* runner)
    : options_(options), out_(sink), coder_(out_), runner_(runner) {
  if (options_.version == kVersion2) {
    const std::size_t width = runner_ != nullptr ? static_cast<std::size_t>(runner_->width()) : 1;
    segments_.resize(width);
    bodies_.resize(width);
    segments_.front().reserve(kSegmentBytes);
  }
}

void CodedEncoder::write(std::span<const std::uint8_t> packed) {
  length_ += packed.size();
  while (!packed.empty()) {
    if (headerHeld_ < header_.size()) {
      // With nothing held yet, a write of 200 bytes gives its first 136 here and leaves 64 for the
      // block on the next pass.
      const std::size_t n = std::min(packed.size(), header_.size() - headerHeld_);
      std::copy_n(packed.begin(), n, header_.begin() + static_cast<std::ptrdiff_t>(headerHeld_));
      headerHeld_ += n;
      packed = packed.subspan(n);
      if (headerHeld_ == header_.size()) writeHeader();
      continue;
    }
    const std::size_t n = std::min(packed.size(), block_.size() - blockHeld_);
    afterHeaderCrc_.update(packed.first(n));
    std::copy_n(packed.begin(), n, block_.begin() + static_cast<std::ptrdiff_t>(blockHeld_));
    blockHeld_ += n;
    packed = packed.subspan(n);
    if (blockHeld_ == block_.size()) takeBlock();
  }
}

void CodedEncoder::takeBlock() {
  // Only the count is reset: the bytes in block_ stay and are still read below.
  blockHeld_ = 0;
  if (options_.version == kVersion2) {
    std::vector<std::uint8_t>& segment = segments_[gathered_];
    segment.insert(segment.end(), block_.begin(), block_.end());
    // gathered_ moves on only when a segment is full; with a width of 4, the fourth full one makes
    // it 4 and writes the group.
    if (segment.size() == kSegmentBytes && ++gathered_ == segments_.size()) writeSegments();
    return;
  }
  coder_.encodeDirect(1, 1);  // a block follows
  model_.encode(coder_, block_.data());
}

// The segments gathered (the last one may be partly filled, or empty),
// coded at once, each written as its length and body.
void CodedEncoder::writeSegments() {
  // After a full group gathered_ equals the size, so the bound is tested before indexing. With 2
  // full segments of 4 and a third begun, count is 3.
  const std::size_t count =
      gathered_ + (gathered_ < segments_.size() && !segments_[gathered_].empty() ? 1 : 0);
  const auto code = [&](int i) {
    const auto k = static_cast<std::size_t>(i);
    encodeSegment(segments_[k], bodies_[k]);
  };
  if (runner_ != nullptr && count > 1) {
    // A failure (memory running out) is passed on once every job is done.
    std::vector<std::exception_ptr> failures(count);
    // Each job touches only the slots of its own index, so the jobs need no lock.
    runner_->run(static_cast<int>(count), [&](int i) {
      try {
        code(i);
      } catch (...) {
        failures[static_cast<std::size_t>(i)] = std::current_exception();
      }
    });
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  } else {
    for (std::size_t k = 0; k < count; ++k) code(static_cast<int>(k));
  }
  for (std::size_t k = 0; k < count; ++k) {
    std::array<std::uint8_t, kSegmentLengthSize> length{};
    writeLE32(length.data(), static_cast<std::int32_t>(bodies_[k].size()));
    out_.put(length);
    out_.put(bodies_[k]);
    // takeBlock appends, so a segment must be empty before it is filled again.
    segments_[k].clear();
  }
  gathered_ = 0;
}

void CodedEncoder::finish() {
  if (headerHeld_ < header_.size()) {
    writeHeader();
  } else if (options_.version == kVersion2) {
    writeSegments();
    // A zero length ends the segments; the tail's length follows, low byte first, so 300 is stored
    // as 44, 1.
    const std::array<std::uint8_t, kSegmentLengthSize + kTailLengthSize> end{
        0,
        0,
        0,
        0,
        static_cast<std::uint8_t>(blockHeld_),
        static_cast<std::uint8_t>(blockHeld_ >> 8)};
    out_.put(end);
    out_.put(std::span<const std::uint8_t>(block_.data(), blockHeld_));
  } else {
    coder_.encodeDirect(0, 1);  // no more blocks
    coder_.encodeDirect(static_cast<std::uint32_t>(blockHeld_), kTailLengthBits);
    for (std::size_t i = 0; i < blockHeld_; ++i) coder_.encodeDirect(block_[i], 8);
    // The trailer bypasses the coder, so the coder's last bytes must go out first.
    coder_.flush();
  }
  if (options_.version == kVersion2) {
    std::array<std::uint8_t, 4> held{};
    writeLE32(held.data(), static_cast<std::int32_t>(heldDataSize_));
    out_.put(held);
  }
  // Taken only now, so that it covers restated bytes.
  Crc32 headerCrc;
  headerCrc.update(header());
  const std::uint32_t crc =
      crc32Combine(headerCrc.value(), afterHeaderCrc_.value(), length_ - headerHeld_);
  std::array<std::uint8_t, kTrailerSize> trailer{};
  writeLE64(trailer.data(), length_);
  writeLE32(trailer.data() + 8, static_cast<std::int32_t>(crc));
  out_.put(trailer);
  out_.flush();
}

void CodedEncoder::restate(std::size_t offset, std::span<const std::uint8_t> bytes) noexcept {
  std::copy(bytes.begin(), bytes.end(), header_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The preamble and the header bytes held, once all 136 are there or the
// file has ended before them.
void CodedEncoder::writeHeader() {
  out_.put(kMagic);
  out_.put(options_.version);
  out_.put(static_cast<std::uint8_t>(headerHeld_));
  if (options_.version == kVersion2) out_.put(options_.midpoint ? kMidpointFlag : 0);
  out_.put(std::span<const std::uint8_t>(header_.data(), headerHeld_));
}

}  // namespace spq::spqz
