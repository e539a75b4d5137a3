#include "wav_layout.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "le_bytes.h"
#include "wav_file.h"

namespace spq {
namespace {

constexpr int kRiffPreambleSize = 12;  // "RIFF", size, "WAVE"

// Where the canonical layout has its format and data chunks.
constexpr std::int64_t kCanonicalFormatAt = wav::kFormatIdAt;
constexpr std::int64_t kCanonicalDataAt = wav::kDataIdAt;

bool holdsTag(const std::uint8_t* bytes, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes, [](char expected, std::uint8_t byte) {
    return static_cast<std::uint8_t>(expected) == byte;
  });
}

void copyField32(const std::uint8_t* from, wav::Header& header, int at) {
  std::copy_n(from, 4, header.begin() + at);
}

}  // namespace

WavLayout walkWavLayout(const ReadFileBytes& read, std::int64_t fileSize) {
  if (fileSize < 0) fileSize = std::numeric_limits<std::int64_t>::max();
  WavLayout layout;
  // No RIFF WAVE file with a format chunk and a data chunk is shorter.
  if (fileSize < wav::kHeaderSize) return layout;
  std::array<std::uint8_t, kRiffPreambleSize> preamble{};
  read(preamble.data(), 0, kRiffPreambleSize);
  if (!holdsTag(&preamble[0], "RIFF") || !holdsTag(&preamble[8], "WAVE")) return layout;

  std::int64_t formatAt = -1;
  for (std::int64_t at = kRiffPreambleSize; at + wav::kChunkHeaderSize <= fileSize;) {
    std::array<std::uint8_t, wav::kChunkHeaderSize> chunk{};
    if (!read(chunk.data(), at, wav::kChunkHeaderSize)) return layout;
    const auto size = static_cast<std::uint32_t>(readLE32(&chunk[4]));
    const std::int64_t body = at + wav::kChunkHeaderSize;

    if (holdsTag(chunk.data(), "data")) {
      // A data chunk before any format chunk leaves the samples unknown.
      if (formatAt < 0) return layout;
      layout.dataOffset = body;
      layout.declaredSize = size;
      layout.heldSize = std::min<std::int64_t>(size, fileSize - body);
      if (!layout.format.isPcm16()) {
        layout.kind = WavLayout::Kind::NotPcm16;
        return layout;
      }
      layout.header = wav::canonicalHeader(layout.format);
      const bool canonical = formatAt == kCanonicalFormatAt &&
                             layout.format.size == wav::kFormatBodySize &&
                             layout.format.formatTag == wav::kPcmTag && at == kCanonicalDataAt;
      if (canonical) {
        // Its own 44 bytes: the canonical form of its format chunk, with the
        // two sizes as the file has them.
        layout.kind = WavLayout::Kind::Canonical;
        copyField32(&preamble[wav::kRiffSizeAt], layout.header, wav::kRiffSizeAt);
        copyField32(&chunk[4], layout.header, wav::kDataSizeAt);
      } else {
        layout.kind = WavLayout::Kind::Chunked;
      }
      return layout;
    }

    if (holdsTag(chunk.data(), "fmt ") && formatAt < 0) {
      // A format chunk too short for its 16 fields, or cut off by the end of
      // the file, describes nothing.
      if (size < wav::kFormatBodySize || body + wav::kFormatBodySize > fileSize) return layout;
      formatAt = at;
      std::array<std::uint8_t, wav::kExtensibleFormatSize> format{};
      const std::int64_t wanted = std::min<std::int64_t>(size, wav::kExtensibleFormatSize);
      const auto held = static_cast<std::size_t>(std::min(wanted, fileSize - body));
      if (!read(format.data(), body, static_cast<int>(held))) return layout;
      layout.format = wav::parseFormatChunk(std::span(format.data(), held), size);
    }
    at = body + size + (size & 1u);
  }
  return layout;
}

WavLayout readWavLayout(WAVFile& reader) {
  const auto captured = reader.header();
  return walkWavLayout(
      [&](std::uint8_t* dest, std::int64_t offset, int count) {
        const std::int64_t fromCapture =
            std::clamp<std::int64_t>(wav::kHeaderSize - offset, 0, count);
        if (fromCapture > 0) std::copy_n(captured.begin() + offset, fromCapture, dest);
        if (count > fromCapture) {
          reader.readBytes(dest + fromCapture, offset + fromCapture,
                           static_cast<int>(count - fromCapture));
        }
        // Once any read has come up short, the file has ended before here.
        return !reader.truncated();
      },
      reader.fileSize());
}

}  // namespace spq
