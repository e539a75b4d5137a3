#include "packed_stats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/le_bytes.h"
#include "codec/packed_extent.h"
#include "codec/packed_format.h"
#include "packed/damaged_input.h"
#include "program/command_line.h"
#include "side_by_side.h"
#include "spqz/coded_decoder.h"
#include "spqz/coded_error.h"
#include "spqz/coded_format.h"
#include "spqz/memory_stream.h"

namespace spq {

namespace {

// Packed bytes taken from the file (or the decoder) per read.
constexpr std::size_t kPieceBytes = 1 << 16;

}  // namespace

// The file's bytes in order, once: the first ones, read to tell a coded
// file by its magic, are delivered again to whoever reads on.
class PackedMeasure::FileSource : public spqz::ByteSource {
 public:
  explicit FileSource(FileReader& file) : file_(file), again_(first_) {}

  // The first bytes of the file, as many of kMagicBytes as it holds.
  std::span<const std::uint8_t> first() {
    const auto held = file_.read(0, first_.data(), static_cast<std::int64_t>(first_.size()));
    position_ = held;
    again_ = spqz::MemorySource(std::span(first_.data(), static_cast<std::size_t>(held)));
    return std::span(first_.data(), static_cast<std::size_t>(held));
  }

  std::size_t read(std::span<std::uint8_t> into) override {
    const std::size_t n = again_.read(into);
    if (n == into.size()) return n;
    const std::int64_t more =
        file_.read(position_, into.data() + n, static_cast<std::int64_t>(into.size() - n));
    position_ += more;
    return n + static_cast<std::size_t>(more);
  }

  // Bytes of the file read so far.
  std::int64_t position() const noexcept { return position_; }

 private:
  static constexpr std::size_t kMagicBytes = spqz::kMagic.size();

  FileReader& file_;
  std::array<std::uint8_t, kMagicBytes> first_{};
  spqz::MemorySource again_;  // what of first_ is still to be delivered
  std::int64_t position_ = 0;
};

PackedMeasure::PackedMeasure(const std::string& name)
    : name_(shownInputName(name)),
      file_(name),
      fileSource_(std::make_unique<FileSource>(file_)),
      piece_(kPieceBytes) {
  const auto first = fileSource_->first();
  if (first.size() == spqz::kMagic.size() && spqz::hasCodedMagic(first)) {
    decoder_ = std::make_unique<spqz::CodedDecoder>(*fileSource_);
  }
  // The header, however the bytes come in.
  while (pieceHeld_ < static_cast<std::size_t>(packed::kHeaderSize)) {
    const std::size_t n = readPacked(std::span(piece_).subspan(pieceHeld_));
    if (n == 0) break;
    pieceHeld_ += n;
  }
  header_ = parsePackedHeader(
      std::span(piece_.data(), std::min<std::size_t>(pieceHeld_, packed::kHeaderSize)));
}

PackedMeasure::~PackedMeasure() = default;

std::size_t PackedMeasure::readPacked(std::span<std::uint8_t> into) {
  spqz::ByteSource& source = decoder_ ? *decoder_ : static_cast<spqz::ByteSource&>(*fileSource_);
  try {
    return source.read(into);
  } catch (const spqz::CodedError& error) {
    throw DamagedInput(name_, error.what());
  }
}

PackedStats PackedMeasure::measure(bool compressors, const ReadProgress& progress) {
  PackedStats stats;
  const std::unique_ptr<StreamSize> coded = codedStream();
  std::optional<CompressorStreams> compressed;
  std::vector<StreamSize*> sizes = {coded.get()};
  if (compressors) {
    compressed.emplace();
    sizes.insert(sizes.end(),
                 {compressed->zstd.get(), compressed->xz.get(), compressed->gzip.get()});
  }
  SideBySide encoders(sizes);

  // The blocks that spqunpack restores, by the same rule: those the header
  // declares, as far as the file holds them. Only the length tells how far
  // that is, so the blocks are counted as they come, and a last one cut
  // short once the length is known.
  const std::uint32_t dataSize = header_.header.dataSize();
  const std::int64_t declaredBlocks = packed::blockCount(dataSize / 2);
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  std::size_t blockHeld = 0;
  std::int64_t wholeBlocks = 0;
  std::array<std::int16_t, packed::kBlockValues> values{};
  const auto countBlock = [&] {
    readLE16s(block.data(), values.size(), values.data());
    stats.zeros.add(values.data(), packed::kBlockValues);
  };

  std::int64_t length = 0;
  for (std::size_t n = pieceHeld_; n > 0; n = readPacked(piece_)) {
    const auto bytes = std::span<const std::uint8_t>(piece_.data(), n);
    encoders.write(bytes);
    std::size_t at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(packed::kHeaderSize - length, 0, static_cast<std::int64_t>(n)));
    length += static_cast<std::int64_t>(n);
    while (at < n && wholeBlocks < declaredBlocks) {
      const std::size_t take = std::min(n - at, block.size() - blockHeld);
      std::memcpy(block.data() + blockHeld, bytes.data() + at, take);
      blockHeld += take;
      at += take;
      if (blockHeld == block.size()) {
        countBlock();
        ++wholeBlocks;
        blockHeld = 0;
      }
    }
    if (progress) progress(fileSource_->position(), file_.fileSize());
  }
  const packed::Extent extent = packed::extent(dataSize, length);
  if (wholeBlocks < extent.blocks) {
    // A value of which one byte is there is not held: it counts as zero.
    std::fill(block.begin() + static_cast<long>(blockHeld & ~std::size_t{1}), block.end(),
              std::uint8_t{0});
    countBlock();
  }
  encoders.finish();

  stats.blocks = extent.blocks;
  stats.declaredSamples = extent.declaredSamples;
  stats.truncated = !extent.complete;
  stats.bytes = length;
  stats.coded = coded->size();
  if (compressed) stats.compressed = compressed->sizes();
  return stats;
}

std::optional<PackedStats> measurePacked(const std::string& name, bool compressors) {
  PackedMeasure measure(name);
  if (!measure.hasMagic()) return std::nullopt;
  return measure.measure(compressors);
}

}  // namespace spq
