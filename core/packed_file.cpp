#include "packed_file.h"

#include <algorithm>

#include "le_bytes.h"

namespace spq {

PackedFile::PackedFile(const std::string& name) : file_(name) {
  std::array<std::uint8_t, packed::kHeaderSize> bytes{};
  const std::int64_t delivered = file_.read(0, bytes.data(), packed::kHeaderSize);
  // A stream holds what it delivered; a file, no more than its size.
  const std::int64_t held =
      file_.fileSize() < 0 ? delivered : std::min(delivered, file_.fileSize());
  header_ = parsePackedHeader(std::span(bytes.data(), static_cast<std::size_t>(held)));
}

packed::Extent PackedFile::extent() const noexcept {
  const std::uint32_t dataSize = header_.header.dataSize();
  if (fileSize() >= 0) return packed::extent(dataSize, fileSize());
  // A stream's length is known only at its end: until then it is taken to
  // hold every block its header declares.
  packed::Extent declared;
  declared.declaredSamples = dataSize / 2;
  declared.blocks = packed::blockCount(declared.declaredSamples);
  declared.samples = declared.declaredSamples;
  return declared;
}

int PackedFile::readBlock(std::int64_t k, std::span<std::int16_t, packed::kBlockValues> values) {
  const std::int64_t delivered =
      file_.read(packed::blockOffset(k), raw_.data(), packed::kBlockBytes);
  readLE16s(raw_.data(), values.size(), values.data());
  // A value of which one byte is there counts as held: its block is.
  return static_cast<int>((delivered + 1) / 2);
}

}  // namespace spq
