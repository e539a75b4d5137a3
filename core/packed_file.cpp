#include "packed_file.h"

#include <algorithm>

#include "le_bytes.h"

namespace spq {

PackedFile::PackedFile(const std::string& name) : file_(name) {
  std::array<std::uint8_t, packed::kHeaderSize> bytes{};
  const std::int64_t delivered = file_.read(0, bytes.data(), packed::kHeaderSize);
  const std::int64_t held = file_.fileSize() < 0 ? 0 : std::min(delivered, file_.fileSize());
  header_ = parsePackedHeader(std::span(bytes.data(), static_cast<std::size_t>(held)));
}

int PackedFile::readBlock(std::int64_t k, std::span<std::int16_t, packed::kBlockValues> values) {
  const std::int64_t delivered =
      file_.read(packed::blockOffset(k), raw_.data(), packed::kBlockBytes);
  readLE16s(raw_.data(), values.size(), values.data());
  return static_cast<int>(delivered / 2);
}

}  // namespace spq
