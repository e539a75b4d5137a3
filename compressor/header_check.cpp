/*
 * Compares four text tags and three little-endian numbers at fixed offsets in the header bytes,
 * and accepts the header only if all of them match.
 */
#include "header_check.h"

#include <algorithm>
#include <string_view>

#include "le_bytes.h"

namespace spq {
namespace {

// offset plus the tag's length must stay within the header; the furthest use is "data", bytes 36
// to 39 of 44.
bool holdsTag(const std::array<std::uint8_t, WAVFile::kHeaderSize>& header, int offset,
              std::string_view tag) {
  return std::equal(
      tag.begin(), tag.end(), header.begin() + offset,
      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

}  // namespace

bool isCanonicalPcmHeader(const std::array<std::uint8_t, WAVFile::kHeaderSize>& header) {
  return holdsTag(header, kRiffIdOffset, "RIFF") && holdsTag(header, kWaveIdOffset, "WAVE") &&
         holdsTag(header, kFormatIdOffset, "fmt ") &&
         readLE32(&header[kFormatSizeOffset]) == kCanonicalFormatSize &&
         readLE16(&header[kFormatTagOffset]) == kPcmFormatTag &&
         readLE16(&header[kBitsPerSampleOffset]) == kCanonicalBitsPerSample &&
         holdsTag(header, kDataIdOffset, "data");
}

}  // namespace spq
