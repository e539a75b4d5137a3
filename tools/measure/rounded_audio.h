// The plain way to a smaller lossy file that packing is measured against:
// the samples rounded to fewer bits, then coded losslessly by FLAC at its
// strongest level (the flac program's -8), which stores the dropped low
// bits of every sample in no room at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "signal_to_noise.h"

namespace spq {

class WavAudio;

inline constexpr int kMaxRoundingBits = 16;  // 16 bits keep every sample as it is
inline constexpr unsigned kRoundingFlacLevel = 8;

// sample rounded to the nearest multiple of 2^(16 - bits) (halves up), the
// largest such multiple at most 32767 where it would pass it: a sample of
// bits significant bits. bits is 1 to kMaxRoundingBits.
std::int16_t roundToBits(std::int16_t sample, int bits) noexcept;

struct RoundedFigures {
  int bits = 0;
  SignalToNoise snr;                      // of the rounded samples against audio's
  std::optional<std::int64_t> flacBytes;  // nothing when FLAC cannot hold the audio
};

// For each of bits (1 to kMaxRoundingBits), audio rounded to that many bits:
// its SNR and its size as FLAC. audio is read once, from its first value
// on, a piece at a time, every rounding coded side by side; a last frame
// that lacks values of some channels is completed with zeros. Throws
// std::bad_alloc when memory runs out, CompressionError when libFLAC fails
// otherwise, FileError (Read) when audio cannot be read.
std::vector<RoundedFigures> measureRounding(WavAudio& audio, std::span<const int> bits);

}  // namespace spq
