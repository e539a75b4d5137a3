#include "spqz/coded_encoder.h"

#include <algorithm>

#include "codec/le_bytes.h"
#include "spqz/coded_format.h"

namespace spq::spqz {

CodedEncoder::CodedEncoder(ByteSink& sink) : out_(sink), coder_(out_) {}

void CodedEncoder::write(std::span<const std::uint8_t> packed) {
  crc_.update(packed);
  length_ += packed.size();
  while (!packed.empty()) {
    if (headerHeld_ < header_.size()) {
      const std::size_t n = std::min(packed.size(), header_.size() - headerHeld_);
      std::copy_n(packed.begin(), n, header_.begin() + static_cast<std::ptrdiff_t>(headerHeld_));
      headerHeld_ += n;
      packed = packed.subspan(n);
      if (headerHeld_ == header_.size()) writeHeader();
      continue;
    }
    const std::size_t n = std::min(packed.size(), block_.size() - blockHeld_);
    std::copy_n(packed.begin(), n, block_.begin() + static_cast<std::ptrdiff_t>(blockHeld_));
    blockHeld_ += n;
    packed = packed.subspan(n);
    if (blockHeld_ == block_.size()) {
      coder_.encodeDirect(1, 1);  // a block follows
      model_.encode(coder_, block_.data());
      blockHeld_ = 0;
    }
  }
}

void CodedEncoder::finish() {
  if (headerHeld_ < header_.size()) {
    writeHeader();
  } else {
    coder_.encodeDirect(0, 1);  // no more blocks
    coder_.encodeDirect(static_cast<std::uint32_t>(blockHeld_), kTailLengthBits);
    for (std::size_t i = 0; i < blockHeld_; ++i) coder_.encodeDirect(block_[i], 8);
    coder_.flush();
  }
  std::array<std::uint8_t, kTrailerSize> trailer{};
  writeLE64(trailer.data(), length_);
  writeLE32(trailer.data() + 8, static_cast<std::int32_t>(crc_.value()));
  out_.put(trailer);
  out_.flush();
}

// The preamble and the header bytes held, once all 136 are there or the
// file has ended before them.
void CodedEncoder::writeHeader() {
  out_.put(kMagic);
  out_.put(kVersion);
  out_.put(static_cast<std::uint8_t>(headerHeld_));
  out_.put(std::span<const std::uint8_t>(header_.data(), headerHeld_));
}

}  // namespace spq::spqz
