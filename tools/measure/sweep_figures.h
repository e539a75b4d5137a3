// The figures that spqsweep asks spqmeasure for, one small job per run so
// that the sweep can run many side by side:
//
//   spqmeasure --rounding BITS original.wav
//     for each bit count of BITS (a comma-separated list of N or N-M, 1 to
//     16), the original rounded to that many bits: its SNR and its size as
//     FLAC -8 (rounded_audio.h), as CSV: bits,samples,snr_db,flac_bytes,flac_bps
//   spqmeasure --snr original.wav restored.wav
//     the SNR of the restored file alone, as CSV: samples,snr_db
//
// Neither looks at a packed file nor runs the general-purpose compressors.
#pragma once

#include <optional>
#include <string_view>

namespace spq {

inline constexpr std::string_view kRoundingOption = "--rounding";
inline constexpr std::string_view kSnrOption = "--snr";

// True when arg (spqmeasure's first argument) asks for one of these figures.
bool isSweepFigureOption(std::string_view arg) noexcept;

// Measures and prints what argv asks for; its exit status, or nothing when
// the command line is not one of the forms above (the caller shows the
// usage). Throws as the meter's other measurements do (FileError,
// std::bad_alloc, CompressionError).
std::optional<int> measureSweepFigures(int argc, char** argv);

}  // namespace spq
