#include "wav_layout.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "le_bytes.h"
#include "wav_file.h"

namespace spq {
namespace {

constexpr int kChunkHeaderSize = 8;
constexpr int kRiffPreambleSize = 12;  // "RIFF", size, "WAVE"

// Offsets within a format chunk's body.
constexpr int kFormatTagAt = 0;
constexpr int kBitsPerSampleAt = 14;
constexpr int kValidBitsAt = 18;
constexpr int kSubFormatAt = 24;
// WAVE_FORMAT_EXTENSIBLE: the 16 bytes above, a 2-byte extension size (22),
// valid bits, channel mask and the sub-format GUID.
constexpr int kExtensibleFormatSize = 40;

constexpr std::uint16_t kPcmTag = 1;
constexpr std::uint16_t kExtensibleTag = 0xFFFE;
constexpr std::uint16_t kSampleBits = 16;
// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr std::array<std::uint8_t, 16> kPcmSubFormat{
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Where the canonical layout has its format and data chunks.
constexpr std::int64_t kCanonicalFormatAt = 12;
constexpr std::int64_t kCanonicalDataAt = 36;

// Offsets within the 44-byte canonical header.
constexpr int kRiffSizeAt = 4;
constexpr int kFormatBodyAt = 20;
constexpr int kDataSizeAt = 40;
// The RIFF size counts everything after its own field.
constexpr std::uint32_t kRiffSizeOverData = kWavHeaderSize - 8;

bool holdsTag(const std::uint8_t* bytes, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes, [](char expected, std::uint8_t byte) {
    return static_cast<std::uint8_t>(expected) == byte;
  });
}

std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(readLE16(p)); }
std::uint32_t readU32(const std::uint8_t* p) { return static_cast<std::uint32_t>(readLE32(p)); }

bool isPcm16(const std::uint8_t* format, std::uint32_t formatSize) {
  const std::uint16_t tag = readU16(&format[kFormatTagAt]);
  if (readU16(&format[kBitsPerSampleAt]) != kSampleBits) return false;
  if (tag == kPcmTag) return true;
  return tag == kExtensibleTag && formatSize >= kExtensibleFormatSize &&
         readU16(&format[kValidBitsAt]) == kSampleBits &&
         std::equal(kPcmSubFormat.begin(), kPcmSubFormat.end(), &format[kSubFormatAt]);
}

std::array<std::uint8_t, kWavHeaderSize> canonicalHeader(const std::uint8_t* format) {
  std::array<std::uint8_t, kWavHeaderSize> h{};
  std::copy_n("RIFF", 4, h.begin());
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  writeLE32(&h[16], kFormatBodySize);
  std::copy_n(format, kFormatBodySize, h.begin() + kFormatBodyAt);
  writeLE16(&h[kFormatBodyAt + kFormatTagAt], static_cast<std::int16_t>(kPcmTag));
  std::copy_n("data", 4, h.begin() + kCanonicalDataAt);
  return h;
}

}  // namespace

WavLayout walkWavLayout(const ReadFileBytes& read, std::int64_t fileSize) {
  if (fileSize < 0) fileSize = std::numeric_limits<std::int64_t>::max();
  WavLayout layout;
  // No RIFF WAVE file with a format chunk and a data chunk is shorter.
  if (fileSize < kWavHeaderSize) return layout;
  std::array<std::uint8_t, kRiffPreambleSize> preamble{};
  read(preamble.data(), 0, kRiffPreambleSize);
  if (!holdsTag(&preamble[0], "RIFF") || !holdsTag(&preamble[8], "WAVE")) return layout;

  std::array<std::uint8_t, kExtensibleFormatSize> format{};
  std::uint32_t formatSize = 0;
  std::int64_t formatAt = -1;
  for (std::int64_t at = kRiffPreambleSize; at + kChunkHeaderSize <= fileSize;) {
    std::array<std::uint8_t, kChunkHeaderSize> chunk{};
    if (!read(chunk.data(), at, kChunkHeaderSize)) return layout;
    const std::uint32_t size = readU32(&chunk[4]);
    const std::int64_t body = at + kChunkHeaderSize;

    if (holdsTag(chunk.data(), "data")) {
      // A data chunk before any format chunk leaves the samples unknown.
      if (formatAt < 0) return layout;
      layout.dataOffset = body;
      layout.declaredSize = size;
      layout.heldSize = std::min<std::int64_t>(size, fileSize - body);
      if (!isPcm16(format.data(), formatSize)) {
        layout.kind = WavLayout::Kind::NotPcm16;
        return layout;
      }
      const bool canonical = formatAt == kCanonicalFormatAt && formatSize == kFormatBodySize &&
                             readU16(&format[kFormatTagAt]) == kPcmTag && at == kCanonicalDataAt;
      if (canonical) {
        // Its own 44 bytes, made of the pieces already read.
        layout.kind = WavLayout::Kind::Canonical;
        auto h = std::copy(preamble.begin(), preamble.end(), layout.header.begin());
        h = std::copy_n("fmt ", 4, h);
        writeLE32(&*h, kFormatBodySize);
        h = std::copy_n(format.begin(), kFormatBodySize, h + 4);
        std::copy(chunk.begin(), chunk.end(), h);
      } else {
        layout.kind = WavLayout::Kind::Chunked;
        layout.header = canonicalHeader(format.data());
      }
      return layout;
    }

    if (holdsTag(chunk.data(), "fmt ") && formatAt < 0) {
      // A format chunk too short for its 16 fields, or cut off by the end of
      // the file, describes nothing.
      if (size < kFormatBodySize || body + kFormatBodySize > fileSize) return layout;
      formatAt = at;
      formatSize = size;
      const std::int64_t wanted = std::min<std::int64_t>(size, kExtensibleFormatSize);
      if (!read(format.data(), body, static_cast<int>(std::min(wanted, fileSize - body)))) {
        return layout;
      }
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
            std::clamp<std::int64_t>(kWavHeaderSize - offset, 0, count);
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

std::array<std::uint8_t, kWavHeaderSize> withDataSize(
    std::array<std::uint8_t, kWavHeaderSize> header, std::uint32_t dataBytes) {
  constexpr std::uint32_t kMax = 0xFFFFFFFF;
  const std::uint32_t riffSize =
      dataBytes > kMax - kRiffSizeOverData ? kMax : kRiffSizeOverData + dataBytes;
  writeLE32(&header[kRiffSizeAt], static_cast<std::int32_t>(riffSize));
  writeLE32(&header[kDataSizeAt], static_cast<std::int32_t>(dataBytes));
  return header;
}

}  // namespace spq
