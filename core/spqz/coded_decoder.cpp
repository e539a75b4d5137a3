#include "spqz/coded_decoder.h"

#include <algorithm>

#include "codec/le_bytes.h"
#include "spqz/coded_error.h"
#include "spqz/coded_format.h"
#include "spqz/segment_coder.h"

namespace spq::spqz {

CodedDecoder::CodedDecoder(ByteSource& source, ParallelRunner* runner)
    : in_(source), runner_(runner), out_(2 * packed::kBlockBytes) {}

bool CodedDecoder::marksMidpoint() {
  if (stage_ == Stage::Start) produce();
  return midpoint_;
}

std::size_t CodedDecoder::read(std::span<std::uint8_t> into) {
  if (afterTaken_) std::rethrow_exception(afterTaken_);
  if (into.empty()) return 0;
  // A piece is decoded only when the last one is all read: a read returns
  // as soon as there is something to hand out, never waiting for the bytes
  // of a later block.
  while (outNext_ == outHeld_) {
    if (stage_ == Stage::Done) return 0;
    produce();
  }
  const std::size_t n = std::min(into.size(), outHeld_ - outNext_);
  std::copy_n(out_.begin() + static_cast<std::ptrdiff_t>(outNext_), n, into.begin());
  outNext_ += n;
  return n;
}

void CodedDecoder::finish() {
  if (afterTaken_) std::rethrow_exception(afterTaken_);
  while (stage_ != Stage::Done) produce();
  outNext_ = outHeld_;
}

void CodedDecoder::produce() {
  outNext_ = 0;
  outHeld_ = 0;
  if (stage_ == Stage::Start) {
    readStart();
    return;
  }
  if (version_ == kVersion2) {
    if (runner_ != nullptr && runner_->width() > 1) {
      readSegmentGroup();
    } else {
      readSegment();
    }
    return;
  }
  model_.decode(*coder_, out_.data());
  hold(packed::kBlockBytes);
  endIfLast();
}

// Looks ahead at whether another block follows; after the last one decodes
// the tail and checks the trailer, so that the last bytes are handed out
// only once found sound.
void CodedDecoder::endIfLast() {
  if (coder_->decodeDirect(1) != 0) return;
  const std::size_t tail = coder_->decodeDirect(kTailLengthBits);
  for (std::size_t i = 0; i < tail; ++i) {
    out_[outHeld_ + i] = static_cast<std::uint8_t>(coder_->decodeDirect(8));
  }
  hold(tail);
  readTrailer();
}

// The preamble and the header; a file that ends inside its header has its
// trailer right after it.
void CodedDecoder::readStart() {
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (in_.atEnd()) {
      throw CodedError(i == 0 ? CodedError::Kind::NotCoded : CodedError::Kind::Truncated);
    }
    if (in_.get() != kMagic[i]) throw CodedError(CodedError::Kind::NotCoded);
  }
  version_ = in_.get();
  if (version_ != kVersion1 && version_ != kVersion2) {
    throw CodedError(CodedError::Kind::WrongVersion);
  }
  const std::size_t headerLength = in_.get();
  if (headerLength > packed::kHeaderSize) throw CodedError(CodedError::Kind::Malformed);
  if (version_ == kVersion2) {
    const std::uint8_t flags = in_.get();
    if ((flags & ~kMidpointFlag) != 0) throw CodedError(CodedError::Kind::Malformed);
    midpoint_ = (flags & kMidpointFlag) != 0;
  }
  for (std::size_t i = 0; i < headerLength; ++i) out_[i] = in_.get();
  outHeld_ = 0;
  hold(headerLength);
  if (headerLength < packed::kHeaderSize) {
    readTrailer();
  } else if (version_ == kVersion2) {
    stage_ = Stage::Blocks;
    nextSegmentLength_ = readSegmentLength();
    if (nextSegmentLength_ == 0) endSegments();
  } else {
    coder_.emplace(in_);
    stage_ = Stage::Blocks;
    endIfLast();
  }
}

// The next segment's body, decoded and checked; when the end follows it,
// the tail and the trailer too, before the segment's bytes are handed out.
void CodedDecoder::readSegment() {
  const std::uint64_t segment = ++segmentsRead_;
  try {
    body_.resize(nextSegmentLength_);
    for (std::uint8_t& b : body_) b = in_.get();
    decodeSegment(body_, segment_);
    // Only the last segment holds fewer than 256 blocks.
    nextSegmentLength_ = readSegmentLength();
    if (segment_.size() < kSegmentBytes && nextSegmentLength_ != 0) {
      throw CodedError(CodedError::Kind::Malformed);
    }
  } catch (const CodedError& error) {
    if (error.segment() != 0) throw;
    throw CodedError(error.kind(), segment);
  }
  if (out_.size() < segment_.size() + packed::kBlockBytes) {
    out_.resize(segment_.size() + packed::kBlockBytes);
  }
  std::copy(segment_.begin(), segment_.end(), out_.begin());
  hold(segment_.size());
  if (nextSegmentLength_ == 0) endSegments();
}

CodedDecoder::TakenSegment CodedDecoder::takeSegment(std::vector<std::uint8_t>& body) {
  if (afterTaken_) std::rethrow_exception(afterTaken_);
  const std::uint64_t segment = ++segmentsRead_;
  try {
    body.resize(nextSegmentLength_);
    in_.take(body);
  } catch (const CodedError& error) {
    throw CodedError(error.kind(), segment);
  }
  // A body is never shorter than its fields (readSegmentLength).
  const std::size_t blocks = segmentBlockCount(static_cast<std::uint16_t>(readLE16(body.data())));
  crc_.append(static_cast<std::uint32_t>(readLE32(body.data() + 2)), blocks * packed::kBlockBytes);
  length_ += blocks * packed::kBlockBytes;
  outNext_ = 0;
  outHeld_ = 0;
  try {
    nextSegmentLength_ = readSegmentLength();
    // Only the last segment holds fewer than 256 blocks.
    if (blocks < static_cast<std::size_t>(kSegmentBlocks) && nextSegmentLength_ != 0) {
      throw CodedError(CodedError::Kind::Malformed, segment);
    }
    if (nextSegmentLength_ == 0) endSegments();
  } catch (const CodedError&) {
    afterTaken_ = std::current_exception();
  }
  return {segment, static_cast<int>(std::min<std::size_t>(blocks, kSegmentBlocks))};
}

// Hands out the next segment of those read ahead, reading and decoding the
// next group of them when all are out; the tail and the trailer are read
// and checked before the last one.
void CodedDecoder::readSegmentGroup() {
  if (aheadOut_ == aheadRead_) {
    if (readFailure_) std::rethrow_exception(readFailure_);
    decodeGroup();
  }
  if (aheadOut_ == aheadRead_) std::rethrow_exception(readFailure_);
  Ahead& segment = ahead_[aheadOut_++];
  if (segment.failure) std::rethrow_exception(segment.failure);
  if (out_.size() < segment.blocks.size() + packed::kBlockBytes) {
    out_.resize(segment.blocks.size() + packed::kBlockBytes);
  }
  std::copy(segment.blocks.begin(), segment.blocks.end(), out_.begin());
  hold(segment.blocks.size());
  if (aheadOut_ == aheadRead_ && !readFailure_ && nextSegmentLength_ == 0) endSegments();
}

// Reads the bodies of up to the runner's width of segments (at least one;
// no more once reading on would wait) and decodes them all at once.
void CodedDecoder::decodeGroup() {
  const auto width = static_cast<std::size_t>(runner_->width());
  if (ahead_.size() < width) ahead_.resize(width);
  aheadRead_ = 0;
  aheadOut_ = 0;
  const std::uint64_t first = segmentsRead_ + 1;
  while (aheadRead_ < width && nextSegmentLength_ != 0 &&
         (aheadRead_ == 0 || !in_.wouldWait(nextSegmentLength_ + kSegmentLengthSize))) {
    const std::uint64_t number = ++segmentsRead_;
    Ahead& segment = ahead_[aheadRead_];
    segment.failure = nullptr;
    try {
      segment.body.resize(nextSegmentLength_);
      for (std::uint8_t& b : segment.body) b = in_.get();
      nextSegmentLength_ = readSegmentLength();
    } catch (const CodedError& error) {
      readFailure_ =
          std::make_exception_ptr(error.segment() != 0 ? error : CodedError(error.kind(), number));
      break;
    }
    ++aheadRead_;
  }
  runner_->run(static_cast<int>(aheadRead_), [&](int i) {
    Ahead& segment = ahead_[static_cast<std::size_t>(i)];
    try {
      decodeSegment(segment.body, segment.blocks);
    } catch (const CodedError& error) {
      segment.failure =
          std::make_exception_ptr(CodedError(error.kind(), first + static_cast<std::uint64_t>(i)));
    } catch (...) {
      segment.failure = std::current_exception();
    }
  });
  // Only the last segment holds fewer than 256 blocks. (When reading on
  // failed after it, that failure is the one reported.)
  for (std::size_t i = 0; i < aheadRead_; ++i) {
    const bool followed = i + 1 < aheadRead_ || (nextSegmentLength_ != 0 && !readFailure_);
    if (!ahead_[i].failure && ahead_[i].blocks.size() < kSegmentBytes && followed) {
      ahead_[i].failure =
          std::make_exception_ptr(CodedError(CodedError::Kind::Malformed, first + i));
    }
  }
}

// The length of the next segment's body, 0 at the end of the segments.
// A length that no encoder writes is damage in that segment.
std::uint32_t CodedDecoder::readSegmentLength() {
  std::array<std::uint8_t, kSegmentLengthSize> bytes{};
  try {
    for (std::uint8_t& b : bytes) b = in_.get();
  } catch (const CodedError& error) {
    throw CodedError(error.kind(), segmentsRead_ + 1);
  }
  const auto length = static_cast<std::uint32_t>(readLE32(bytes.data()));
  if (length != 0 && (length < kShortestSegmentBody || length > kLongestSegmentBody)) {
    throw CodedError(CodedError::Kind::Malformed, segmentsRead_ + 1);
  }
  return length;
}

// The tail after the segments, then the trailer.
void CodedDecoder::endSegments() {
  const std::size_t tailLow = in_.get();
  const std::size_t tail = tailLow | static_cast<std::size_t>(in_.get()) << 8;
  if (tail >= packed::kBlockBytes) throw CodedError(CodedError::Kind::Malformed);
  for (std::size_t i = 0; i < tail; ++i) out_[outHeld_ + i] = in_.get();
  hold(tail);
  readTrailer();
}

void CodedDecoder::readTrailer() {
  if (version_ == kVersion2) {
    std::array<std::uint8_t, 4> held{};
    for (std::uint8_t& b : held) b = in_.get();
    heldDataSize_ = static_cast<std::uint32_t>(readLE32(held.data()));
  }
  std::array<std::uint8_t, kTrailerSize> trailer{};
  for (std::uint8_t& b : trailer) b = in_.get();
  if (!in_.atEnd()) throw CodedError(CodedError::Kind::Malformed);
  const auto crc = static_cast<std::uint32_t>(readLE32(trailer.data() + 8));
  const std::uint64_t statedLength = readLE64(trailer.data());
  // A length that no coded data of this size restores is no slip of the
  // check: the trailer is not one that a coder wrote.
  if (statedLength != length_ &&
      !packedLengthPossible(statedLength, static_cast<std::int64_t>(in_.taken()), version_)) {
    throw CodedError(CodedError::Kind::Malformed);
  }
  if (statedLength != length_ || crc != crc_.value()) {
    throw CodedError(CodedError::Kind::CheckFailed);
  }
  // The size that a packed stream's input held lies outside the check.
  if (heldDataSize_ != kNoHeldDataSize && !heldDataSizeFits(heldDataSize_, length_)) {
    throw CodedError(CodedError::Kind::Malformed);
  }
  stage_ = Stage::Done;
}

// Adds the count bytes after those held in out_ to the bytes to be read.
void CodedDecoder::hold(std::size_t count) {
  crc_.update(std::span<const std::uint8_t>(out_.data() + outHeld_, count));
  length_ += count;
  outHeld_ += count;
}

}  // namespace spq::spqz
