// The canonical 44-byte header of a 16-bit PCM WAV file, and the format
// chunk that it is made from. Bytes in, bytes out: no file is touched here.
//
//   offset  size  field
//        0     4  "RIFF"
//        4     4  RIFF size: the bytes after this field, 36 + data size
//        8     4  "WAVE"
//       12     4  "fmt "
//       16     4  format chunk size, 16
//       20    16  format chunk body (FormatChunk's first six fields)
//       36     4  "data"
//       40     4  data size: bytes of audio
//       44     -  the audio
//
// The format chunk body, at any place in a file:
//
//   offset  size  field
//        0     2  format tag (1 PCM, 3 IEEE float, 0xFFFE extensible, ...)
//        2     2  channels
//        4     4  sample rate, frames per second
//        8     4  byte rate
//       12     2  block alignment, bytes per frame
//       14     2  bits per sample
//       16     2  size of the extension (18 bytes or more only)
//       18     2  valid bits per sample  } WAVE_FORMAT_EXTENSIBLE,
//       20     4  channel mask           } a body of 40 bytes
//       24    16  sub-format GUID        }
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace spq::wav {

inline constexpr int kHeaderSize = 44;
using Header = std::array<std::uint8_t, kHeaderSize>;

// Offsets within the canonical header.
inline constexpr int kRiffIdAt = 0;
inline constexpr int kRiffSizeAt = 4;
inline constexpr int kWaveIdAt = 8;
inline constexpr int kFormatIdAt = 12;
inline constexpr int kFormatSizeAt = 16;
inline constexpr int kFormatBodyAt = 20;
inline constexpr int kDataIdAt = 36;
inline constexpr int kDataSizeAt = 40;

// The RIFF size counts everything after its own field: the rest of the
// header, then the audio.
inline constexpr std::uint32_t kRiffSizeOverData = kHeaderSize - (kRiffSizeAt + 4);

// The most bytes of audio that the 32-bit data size can state.
inline constexpr std::int64_t kMaxDataSize = 0xFFFFFFFF;

// A chunk: its 4-byte identifier, its 32-bit size, then its body.
inline constexpr int kChunkHeaderSize = 8;

// Sizes of a format chunk's body: the six fields the canonical header holds,
// and the whole WAVE_FORMAT_EXTENSIBLE body.
inline constexpr int kFormatBodySize = 16;
inline constexpr int kExtensibleFormatSize = 40;

inline constexpr std::uint16_t kPcmTag = 1;
inline constexpr std::uint16_t kExtensibleTag = 0xFFFE;
inline constexpr std::uint16_t kPcmSampleBits = 16;

using Guid = std::array<std::uint8_t, 16>;
// KSDATAFORMAT_SUBTYPE_*: the format tag in its first two bytes, then
// 0000-0010-8000-00AA00389B71, as stored.
constexpr Guid subFormatOf(std::uint16_t tag) noexcept {
  return {static_cast<std::uint8_t>(tag),
          static_cast<std::uint8_t>(tag >> 8),
          0x00,
          0x00,
          0x00,
          0x00,
          0x10,
          0x00,
          0x80,
          0x00,
          0x00,
          0xAA,
          0x00,
          0x38,
          0x9B,
          0x71};
}
inline constexpr Guid kPcmSubFormat = subFormatOf(kPcmTag);

// A format chunk, its fields named.
struct FormatChunk {
  std::uint32_t size = 0;  // the chunk's declared body size
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t byteRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  // Only when formatTag is kExtensibleTag and the body holds all 40 bytes.
  bool extensible = false;
  std::uint16_t validBits = 0;
  Guid subFormat{};

  // Integer PCM in 16-bit samples: format tag 1 with 16 bits per sample (or
  // 9 to 15 in blocks of 2 bytes per channel), or extensible with 16 bits per
  // sample, the PCM sub-format and at most 16 valid bits.
  bool isPcm16() const noexcept;
};

// Parses the body of a format chunk whose size field says size; body holds
// its first bytes (at least kFormatBodySize of them; more are looked at up to
// kExtensibleFormatSize).
FormatChunk parseFormatChunk(std::span<const std::uint8_t> body, std::uint32_t size) noexcept;

// The canonical header of format: "RIFF", "WAVE", a 16-byte format chunk of
// format's six fields with format tag 1, then "data"; both sizes 0, to be
// set with withDataSize.
Header canonicalHeader(const FormatChunk& format) noexcept;

// The data size that header declares, in bytes (bytes 40 to 43).
std::uint32_t dataSize(const Header& header) noexcept;

// header with its RIFF size and data size set for dataBytes of audio:
// 36 + dataBytes (at most 0xFFFFFFFF) and dataBytes.
Header withDataSize(Header header, std::uint32_t dataBytes) noexcept;

}  // namespace spq::wav
