#include "coded_decoder.h"

#include <algorithm>

#include "coded_error.h"
#include "coded_format.h"
#include "le_bytes.h"

namespace spq::coded {

CodedDecoder::CodedDecoder(ByteSource& source) : in_(source) {}

std::size_t CodedDecoder::read(std::span<std::uint8_t> into) {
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
  if (in_.get() != kVersion) throw CodedError(CodedError::Kind::WrongVersion);
  const std::size_t headerLength = in_.get();
  if (headerLength > packed::kHeaderSize) throw CodedError(CodedError::Kind::Malformed);
  for (std::size_t i = 0; i < headerLength; ++i) out_[i] = in_.get();
  outHeld_ = 0;
  hold(headerLength);
  if (headerLength < packed::kHeaderSize) {
    readTrailer();
  } else {
    coder_.emplace(in_);
    stage_ = Stage::Blocks;
    endIfLast();
  }
}

void CodedDecoder::readTrailer() {
  std::array<std::uint8_t, kTrailerSize> trailer{};
  for (std::uint8_t& b : trailer) b = in_.get();
  if (!in_.atEnd()) throw CodedError(CodedError::Kind::Malformed);
  const auto crc = static_cast<std::uint32_t>(readLE32(trailer.data() + 8));
  const std::uint64_t statedLength = readLE64(trailer.data());
  // A length that no coded data of this size restores is no slip of the
  // check: the trailer is not one that a coder wrote.
  if (statedLength != length_ &&
      !packedLengthPossible(statedLength, static_cast<std::int64_t>(in_.taken()))) {
    throw CodedError(CodedError::Kind::Malformed);
  }
  if (statedLength != length_ || crc != crc_.value()) {
    throw CodedError(CodedError::Kind::CheckFailed);
  }
  stage_ = Stage::Done;
}

// Adds the count bytes after those held in out_ to the bytes to be read.
void CodedDecoder::hold(std::size_t count) {
  crc_.update(std::span<const std::uint8_t>(out_.data() + outHeld_, count));
  length_ += count;
  outHeld_ += count;
}

}  // namespace spq::coded
