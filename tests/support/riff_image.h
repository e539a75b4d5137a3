// RIFF WAVE files of any chunk layout, built byte by byte inside the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace spq::test {

// "RIFF", its size, "WAVE", then the chunks in the order added. Each chunk is
// its 4-byte identifier, a size (by default its body's length), the body and
// a zero pad byte when the body's length is odd.
class RiffImage {
 public:
  RiffImage& chunk(const std::string& id, const Bytes& body,
                   std::optional<std::uint32_t> size = std::nullopt);
  // Bytes appended as they are, outside any chunk.
  RiffImage& raw(const Bytes& bytes);
  // The file; its RIFF size is by default the length of all after that field.
  Bytes build(std::optional<std::uint32_t> riffSize = std::nullopt) const;

 private:
  Bytes chunks_;
};

// The 16-byte body of a format chunk; byte rate and block alignment follow
// from the others.
Bytes formatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);

// The 40-byte body of a WAVE_FORMAT_EXTENSIBLE format chunk whose sub-format
// GUID begins with subFormat (1: PCM, 3: IEEE float).
Bytes extensibleFormatBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                           std::uint16_t validBits, std::uint16_t subFormat = 1);

// samples as 16-bit little-endian bytes.
Bytes sampleBytes(const std::vector<std::int16_t>& samples);

}  // namespace spq::test
