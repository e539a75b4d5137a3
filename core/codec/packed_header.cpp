/*
 * Moves the packed header between its fixed byte image and PackedHeader, field by field at the
 * offsets of the layout. Parsing accepts input of any length and reports what was missing through
 * flags instead of failing.
 */
#include "codec/packed_header.h"

#include <algorithm>

#include "codec/le_bytes.h"

namespace spq {

std::string PackedHeader::storedName() const {
  return std::string(name.begin(), std::find(name.begin(), name.end(), 0));
}

std::uint32_t PackedHeader::dataSize() const noexcept { return wav::dataSize(wavHeader); }

std::array<std::uint8_t, packed::kHeaderSize> serialize(const PackedHeader& header) noexcept {
  // The four fields written below cover the image without a gap: 4 + 80 + 8 + 44 = 136.
  std::array<std::uint8_t, packed::kHeaderSize> bytes{};
  std::copy(packed::kMagic.begin(), packed::kMagic.end(), bytes.begin() + packed::kMagicOffset);
  std::copy(header.name.begin(), header.name.end(), bytes.begin() + packed::kNameOffset);
  writeLEDouble(&bytes[packed::kFactorOffset], header.factor);
  std::copy(header.wavHeader.begin(), header.wavHeader.end(),
            bytes.begin() + packed::kWavHeaderOffset);
  return bytes;
}

std::array<std::uint8_t, packed::kHeaderSize> withDataSize(
    std::span<const std::uint8_t, packed::kHeaderSize> header, std::uint32_t dataSize) noexcept {
  std::array<std::uint8_t, packed::kHeaderSize> bytes{};
  // Everything is copied first and only the WAV part replaced, so the name and the factor keep
  // their exact bytes; the magic is not checked.
  std::copy(header.begin(), header.end(), bytes.begin());
  wav::Header wavHeader{};
  std::copy_n(header.begin() + packed::kWavHeaderOffset, wavHeader.size(), wavHeader.begin());
  wavHeader = wav::withDataSize(wavHeader, dataSize);
  std::copy(wavHeader.begin(), wavHeader.end(), bytes.begin() + packed::kWavHeaderOffset);
  return bytes;
}

ParsedPackedHeader parsePackedHeader(std::span<const std::uint8_t> bytes) noexcept {
  // Zero-filled, so the fixed offsets can be read however short the input is. With 90 bytes, the
  // name is whole and the factor has its low six bytes, the upper two being zero.
  std::array<std::uint8_t, packed::kHeaderSize> image{};
  const std::size_t held = std::min<std::size_t>(bytes.size(), image.size());
  std::copy_n(bytes.begin(), held, image.begin());

  ParsedPackedHeader parsed;
  parsed.complete = held == image.size();
  // Only the bytes really held are tested, so padding never counts as input.
  parsed.hasMagic = packed::hasPackedMagic(std::span(image.data(), held));
  PackedHeader& h = parsed.header;
  std::copy_n(image.begin() + packed::kNameOffset, h.name.size(), h.name.begin());
  h.factor = readLEDouble(&image[packed::kFactorOffset]);
  std::copy_n(image.begin() + packed::kWavHeaderOffset, h.wavHeader.size(), h.wavHeader.begin());
  return parsed;
}

}  // namespace spq
