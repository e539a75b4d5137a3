/*
 * Turns the body of a WAV format chunk into named fields, tells whether they describe 16-bit PCM,
 * and builds the 44-byte header for such audio. The path runs from parseFormatChunk through
 * isPcm16 to canonicalHeader, then withDataSize fills in the two sizes. canonicalHeader does not
 * test the format itself, so the caller has to ask isPcm16 first. No state is kept between calls.
 */
#include "codec/wav_header.h"

#include <algorithm>

#include "codec/le_bytes.h"

namespace spq::wav {
namespace {

// Offsets within a format chunk's body.
constexpr int kFormatTagAt = 0;
constexpr int kChannelsAt = 2;
constexpr int kSampleRateAt = 4;
constexpr int kByteRateAt = 8;
constexpr int kBlockAlignAt = 12;
constexpr int kBitsPerSampleAt = 14;
constexpr int kValidBitsAt = 18;
constexpr int kSubFormatAt = 24;

// The cast takes the value modulo 2^16, so the bytes FE FF read as 65534 and compare equal to
// kExtensibleTag.
std::uint16_t readU16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(readLE16(p));
}
std::uint32_t readU32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(readLE32(p));
}
void writeU16(std::uint8_t* p, std::uint16_t value) noexcept {
  writeLE16(p, static_cast<std::int16_t>(value));
}
void writeU32(std::uint8_t* p, std::uint32_t value) noexcept {
  writeLE32(p, static_cast<std::int32_t>(value));
}

// The array type admits only four-letter literals; their closing zero is not copied.
void writeId(Header& header, int at, const char (&id)[5]) noexcept {
  std::copy_n(id, 4, header.begin() + at);
}

}  // namespace

bool FormatChunk::isPcm16() const noexcept {
  // For example, 12 bits in 2 channels pass with blockAlign 4 but not 3.
  if (formatTag == kPcmTag) {
    // PCM of 9 to 15 bits is stored as 16-bit values, its bits at the top.
    return bitsPerSample == kPcmSampleBits ||
           (bitsPerSample > 8 && bitsPerSample < kPcmSampleBits && blockAlign == 2 * channels);
  }
  // The valid bits of a 16-bit sample are its top ones; 0 leaves them unsaid.
  return bitsPerSample == kPcmSampleBits && extensible && validBits <= kPcmSampleBits &&
         subFormat == kPcmSubFormat;
}

FormatChunk parseFormatChunk(std::span<const std::uint8_t> body, std::uint32_t size) noexcept {
  // Zero-filled, so fields beyond the end of a short body read as 0.
  std::array<std::uint8_t, kExtensibleFormatSize> bytes{};
  std::copy_n(body.begin(), std::min(body.size(), bytes.size()), bytes.begin());
  FormatChunk format;
  format.size = size;
  format.formatTag = readU16(&bytes[kFormatTagAt]);
  format.channels = readU16(&bytes[kChannelsAt]);
  format.sampleRate = readU32(&bytes[kSampleRateAt]);
  format.byteRate = readU32(&bytes[kByteRateAt]);
  format.blockAlign = readU16(&bytes[kBlockAlignAt]);
  format.bitsPerSample = readU16(&bytes[kBitsPerSampleAt]);
  // Both lengths count: size may promise more than body holds, and body may run on past the chunk.
  format.extensible = format.formatTag == kExtensibleTag && size >= kExtensibleFormatSize &&
                      body.size() >= static_cast<std::size_t>(kExtensibleFormatSize);
  if (format.extensible) {
    format.validBits = readU16(&bytes[kValidBitsAt]);
    std::copy_n(bytes.begin() + kSubFormatAt, format.subFormat.size(), format.subFormat.begin());
  }
  return format;
}

Header canonicalHeader(const FormatChunk& format) noexcept {
  Header h{};
  writeId(h, kRiffIdAt, "RIFF");
  writeId(h, kWaveIdAt, "WAVE");
  writeId(h, kFormatIdAt, "fmt ");
  writeU32(&h[kFormatSizeAt], kFormatBodySize);
  std::uint8_t* body = &h[kFormatBodyAt];
  // An extensible format becomes plain PCM here; its valid bits and sub-format are dropped.
  writeU16(&body[kFormatTagAt], kPcmTag);
  writeU16(&body[kChannelsAt], format.channels);
  writeU32(&body[kSampleRateAt], format.sampleRate);
  writeU32(&body[kByteRateAt], format.byteRate);
  writeU16(&body[kBlockAlignAt], format.blockAlign);
  writeU16(&body[kBitsPerSampleAt], format.bitsPerSample);
  writeId(h, kDataIdAt, "data");
  return h;
}

std::uint32_t dataSize(const Header& header) noexcept { return readU32(&header[kDataSizeAt]); }

Header withDataSize(Header header, std::uint32_t dataBytes) noexcept {
  constexpr std::uint32_t kMax = 0xFFFFFFFF;
  // Compared before adding, since 36 + 0xFFFFFFF0 would wrap to 20.
  const std::uint32_t riffSize =
      dataBytes > kMax - kRiffSizeOverData ? kMax : kRiffSizeOverData + dataBytes;
  writeU32(&header[kRiffSizeAt], riffSize);
  writeU32(&header[kDataSizeAt], dataBytes);
  return header;
}

}  // namespace spq::wav
