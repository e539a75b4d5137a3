// Whether a WAV header is the canonical header of a 16-bit PCM file, the one
// layout for which "44 header bytes, then 16-bit samples" reads the audio
// right. The packer reads every file that way; this only decides whether to
// warn.
#pragma once

#include <array>
#include <cstdint>

#include "wav_file.h"

namespace spq {

// Byte offsets of the fields checked, within the 44-byte header.
inline constexpr int kRiffIdOffset = 0;
inline constexpr int kWaveIdOffset = 8;
inline constexpr int kFormatIdOffset = 12;
inline constexpr int kFormatSizeOffset = 16;
inline constexpr int kFormatTagOffset = 20;
inline constexpr int kBitsPerSampleOffset = 34;
inline constexpr int kDataIdOffset = 36;

inline constexpr std::int32_t kCanonicalFormatSize = 16;
inline constexpr std::int16_t kPcmFormatTag = 1;
inline constexpr std::int16_t kCanonicalBitsPerSample = 16;

// True for "RIFF" at 0, "WAVE" at 8, "fmt " at 12, a format chunk size of 16
// at 16, format tag 1 (PCM) at 20, 16 bits per sample at 34 and "data" at 36;
// any channel count, sample rate and sizes.
bool isCanonicalPcmHeader(const std::array<std::uint8_t, WAVFile::kHeaderSize>& header);

}  // namespace spq
