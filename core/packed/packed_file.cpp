#include "packed/packed_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/le_bytes.h"
#include "files/standard_streams.h"
#include "packed/damaged_input.h"
#include "spqz/coded_decoder.h"
#include "spqz/coded_error.h"
#include "spqz/coded_format.h"
#include "spqz/segment_coder.h"

namespace spq {

// A coded file decoded as it is read: the bytes already read to tell it by
// its magic, then the rest of the file in order.
class PackedFile::Decoder {
 public:
  Decoder(FileReader& file, std::span<const std::uint8_t> first)
      : source_(file, first), decoder_(source_) {}

  // Fills into, but for the end of the packed bytes.
  std::size_t read(std::span<std::uint8_t> into) { return spqz::readFull(decoder_, into); }
  void finish() { decoder_.finish(); }
  bool marksMidpoint() { return decoder_.marksMidpoint(); }
  spqz::CodedDecoder& coded() noexcept { return decoder_; }
  const spqz::CodedDecoder& coded() const noexcept { return decoder_; }
  bool wouldWait() const {
    return decoder_.segmentNext() ? decoder_.segmentWouldWait() : source_.wouldWait();
  }
  std::optional<std::uint32_t> heldDataSize() const noexcept { return decoder_.heldDataSize(); }
  std::optional<std::uint64_t> packedLength() const noexcept { return decoder_.packedLength(); }
  std::int64_t codedBytesRead() const noexcept { return source_.position(); }

 private:
  class Source : public spqz::ByteSource {
   public:
    Source(FileReader& file, std::span<const std::uint8_t> first)
        : file_(file),
          first_(first.begin(), first.end()),
          position_(static_cast<std::int64_t>(first.size())) {}

    // What the file has delivered for now: a pipe's bytes are decoded as
    // they arrive.
    std::size_t read(std::span<std::uint8_t> into) override {
      if (firstTaken_ < first_.size()) {
        const std::size_t n = std::min(into.size(), first_.size() - firstTaken_);
        std::memcpy(into.data(), first_.data() + firstTaken_, n);
        firstTaken_ += n;
        return n;
      }
      const std::int64_t n =
          file_.readSome(position_, into.data(), static_cast<std::int64_t>(into.size()));
      position_ += n;
      return static_cast<std::size_t>(n);
    }
    std::int64_t position() const noexcept { return position_; }
    bool wouldWait() const override { return firstTaken_ == first_.size() && file_.wouldWait(1); }

   private:
    FileReader& file_;
    std::vector<std::uint8_t> first_;
    std::size_t firstTaken_ = 0;
    std::int64_t position_;  // of the file's next byte after first_
  };

  Source source_;
  spqz::CodedDecoder decoder_;
};

namespace {

// The packed file's length that the coded file read through file, whose
// first bytes are first, states in its trailer; none when its size is not
// known or too small for a trailer after a whole header, or when the
// length stated is shorter than a header or longer than its coded bytes
// can restore (damage, or a file cut short: decoding tells which).
std::optional<std::int64_t> trailerLength(FileReader& file, std::span<const std::uint8_t> first) {
  const std::int64_t size = file.fileSize();
  constexpr std::int64_t kSmallest = spqz::kPreambleSize + packed::kHeaderSize + spqz::kTrailerSize;
  // Only a file that holds the whole header has blocks to size.
  if (size < kSmallest || first.size() < spqz::kPreambleSize ||
      first[spqz::kPreambleSize - 1] != packed::kHeaderSize) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 8> bytes{};
  if (file.read(size - spqz::kTrailerSize, bytes.data(), 8) != 8) return std::nullopt;
  const std::uint64_t stated = readLE64(bytes.data());
  if (!spqz::packedLengthPossible(stated, size, first[4])) return std::nullopt;
  const auto length = static_cast<std::int64_t>(stated);
  if (length < packed::kHeaderSize) return std::nullopt;
  return length;
}

// The held data size that the trailer of the version-2 coded file read
// through file states, whose stated packed length trailerLength found;
// none when it states none, or one that does not call for exactly that
// length, as every packed stream's blocks do (a file cut short, say, whose
// last bytes are no trailer: decoding tells).
std::optional<std::uint32_t> trailerHeldDataSize(FileReader& file,
                                                 std::span<const std::uint8_t> first,
                                                 std::int64_t length) {
  if (first[spqz::kMagic.size()] != spqz::kVersion2) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  if (file.read(file.fileSize() - spqz::kTrailerSize2, bytes.data(), 4) != 4) return std::nullopt;
  const auto held = static_cast<std::uint32_t>(readLE32(bytes.data()));
  if (held == spqz::kNoHeldDataSize ||
      !spqz::heldDataSizeFits(held, static_cast<std::uint64_t>(length))) {
    return std::nullopt;
  }
  return held;
}

}  // namespace

PackedFile::PackedFile(const std::string& name) : name_(shownInputName(name)), file_(name) {
  std::array<std::uint8_t, packed::kHeaderSize> bytes{};
  const std::int64_t delivered = file_.read(0, bytes.data(), packed::kHeaderSize);
  // A stream holds what it delivered; a file, no more than its size.
  std::int64_t held = file_.fileSize() < 0 ? delivered : std::min(delivered, file_.fileSize());
  const auto first = std::span(bytes.data(), static_cast<std::size_t>(held));
  if (held >= static_cast<std::int64_t>(spqz::kMagic.size()) && spqz::hasCodedMagic(first)) {
    packedLength_ = trailerLength(file_, first);
    if (packedLength_) statedHeldDataSize_ = trailerHeldDataSize(file_, first, *packedLength_);
    decoder_ = std::make_unique<Decoder>(file_, first);
    bytes.fill(0);
    held = readPacked(0, bytes.data(), packed::kHeaderSize);
    // Read with the header, so known without reading more.
    midpointMarked_ = decoder_->marksMidpoint();
  }
  header_ = parsePackedHeader(std::span(bytes.data(), static_cast<std::size_t>(held)));
}

PackedFile::~PackedFile() = default;

std::optional<std::uint32_t> PackedFile::heldDataSize() const noexcept {
  if (decoder_ && decoder_->packedLength()) return decoder_->heldDataSize();
  return statedHeldDataSize_;
}

std::optional<std::int64_t> PackedFile::decodedPackedLength() const noexcept {
  if (!decoder_ || !decoder_->packedLength()) return std::nullopt;
  return static_cast<std::int64_t>(*decoder_->packedLength());
}

std::int64_t PackedFile::codedBytesRead() const noexcept {
  return decoder_ ? decoder_->codedBytesRead() : 0;
}

std::int64_t PackedFile::readPacked(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  if (!decoder_) return file_.read(offset, dest, count);
  try {
    const std::size_t n = decoder_->read(std::span(dest, static_cast<std::size_t>(count)));
    std::fill(dest + n, dest + count, std::uint8_t{0});
    if (static_cast<std::int64_t>(n) < count) packedEnded_ = true;
    return static_cast<std::int64_t>(n);
  } catch (const spqz::CodedError& error) {
    throw DamagedInput(name_, error.what());
  }
}

void PackedFile::finish() {
  if (!decoder_) return;
  try {
    decoder_->finish();
  } catch (const spqz::CodedError& error) {
    throw DamagedInput(name_, error.what());
  }
}

bool PackedFile::wouldWait() const noexcept {
  return decoder_ ? decoder_->wouldWait()
                  : file_.wouldWait(static_cast<std::size_t>(packed::kBlockBytes));
}

bool PackedFile::segmented() const noexcept { return decoder_ && decoder_->coded().segmented(); }

bool PackedFile::segmentNext() const noexcept {
  return decoder_ && decoder_->coded().segmentNext();
}

PackedFile::Segment PackedFile::takeSegment(std::vector<std::uint8_t>& body) {
  try {
    const spqz::CodedDecoder::TakenSegment taken = decoder_->coded().takeSegment(body);
    return {taken.number, taken.blocks};
  } catch (const spqz::CodedError& error) {
    throw DamagedInput(name_, error.what());
  }
}

void PackedFile::decodeSegment(std::span<const std::uint8_t> body, std::uint64_t number,
                               std::vector<std::uint8_t>& blocks,
                               std::exception_ptr& failure) noexcept {
  failure = nullptr;
  try {
    spqz::decodeSegment(body, blocks);
  } catch (const spqz::CodedError& error) {
    failure = std::make_exception_ptr(spqz::CodedError(error.kind(), number));
  } catch (...) {
    failure = std::current_exception();
  }
}

void PackedFile::throwSegmentFailure(const std::exception_ptr& failure) const {
  try {
    std::rethrow_exception(failure);
  } catch (const spqz::CodedError& error) {
    throw DamagedInput(name_, error.what());
  }
}

packed::Extent PackedFile::extent() const noexcept {
  const std::uint32_t dataSize = header_.header.dataSize();
  if (decoder_ && packedLength_) return packed::extent(dataSize, *packedLength_);
  if (!decoder_ && fileSize() >= 0) return packed::extent(dataSize, fileSize());
  // A stream's length is known only at its end: until then it is taken to
  // hold every block its header declares.
  return packed::declaredExtent(dataSize);
}

int PackedFile::readBlock(std::int64_t k, std::span<std::int16_t, packed::kBlockValues> values) {
  const std::int64_t delivered =
      readPacked(packed::blockOffset(k), raw_.data(), packed::kBlockBytes);
  // A value of which only one byte is there is not held: it reads as zero,
  // and the block is cut short before it.
  lastBlockBytes_ = static_cast<int>(delivered);
  const std::int64_t held = delivered / 2;
  std::fill(raw_.begin() + 2 * held, raw_.end(), std::uint8_t{0});
  readLE16s(raw_.data(), values.size(), values.data());
  return static_cast<int>(held);
}

}  // namespace spq
