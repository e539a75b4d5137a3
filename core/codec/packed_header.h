// The packed file's header (packed_format.h gives its layout): the one
// writer and the one reader of its 136 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "codec/packed_format.h"

namespace spq {

struct PackedHeader {
  // The source name, zero-padded; a name of 80 bytes leaves no zero byte.
  std::array<std::uint8_t, packed::kNameSize> name{};
  double factor = 0;
  // The WAV header of the audio, as spqunpack restores it.
  wav::Header wavHeader{};

  // The name field up to its first zero byte (all 80 bytes when it has none).
  std::string storedName() const;
  // The data size that wavHeader declares, in bytes (bytes 40 to 43).
  std::uint32_t dataSize() const noexcept;
};

// The 136 bytes of header, magic first.
std::array<std::uint8_t, packed::kHeaderSize> serialize(const PackedHeader& header) noexcept;

// The header bytes with the WAV header's sizes stated for dataSize bytes of
// audio (wav::withDataSize), every other byte as it was: how the header of
// a packed stream is restated once its end is known.
std::array<std::uint8_t, packed::kHeaderSize> withDataSize(
    std::span<const std::uint8_t, packed::kHeaderSize> header, std::uint32_t dataSize) noexcept;

struct ParsedPackedHeader {
  bool complete = false;  // all 136 bytes were there
  bool hasMagic = false;  // the first 4 bytes were there and are the magic
  // The fields, with every byte that was not there read as zero.
  PackedHeader header;

  // A packed file that spqunpack accepts.
  bool legal() const noexcept { return complete && hasMagic; }
};

// Reads the header from the first bytes of a file, however many it had
// (bytes past the 136th are not looked at).
ParsedPackedHeader parsePackedHeader(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace spq
