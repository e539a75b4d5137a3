// The step (factor) for a target signal-to-noise ratio: the largest step
// found whose restored audio, over the whole file, has at least the target
// SNR.
//
// The search reads the file several times and writes nothing:
//  1. An analysis pass transforms every block as the encoder does and keeps
//     a histogram of the magnitudes of the coefficient parts that pass the
//     threshold. By Parseval's theorem the restored Samples' error energy is
//     32768^2 / 512 times the coefficients' quantisation error energy, so the
//     histogram predicts the SNR of any step; the step whose prediction meets
//     the target is the first candidate.
//  2. Verification passes encode and decode every block in memory, exactly as
//     spqpack and spqunpack (with the restore asked for) would, and measure
//     the SNR of the restored
//     Samples. The prediction cannot see the rounding of the restored Samples
//     to integers, so a candidate that falls short is stepped down by the
//     shortfall, and one that overshoots is stepped up, never past a step
//     that fell short.
//
// No step below the smallest usable one is tried: there the largest part
// would be limited to +-32767, and the SNR no longer grows as the step
// shrinks. Nor is a step above the largest part: every part would be
// quantised to 0, restoring silence at exactly 0 dB, which meets no
// positive target; a target up to what the largest part as the step gives
// is met by that step.
#pragma once

#include <cstdint>
#include <variant>

#include "codec/dequantize.h"
#include "sample_checksum.h"
#include "wav/wav_file.h"

namespace spq {

// The audio to search a step for: a file that can be read again (not a
// stream), its data chunk's first byte and its Samples. The search reads the
// file that the run has open, never its name again: a file saved in its place
// meanwhile (by a rename, as editors save) is not the one packed.
struct StepSearchInput {
  WAVFile& file;
  std::int64_t dataOffset = 0;
  std::int64_t samples = 0;
  double redparam = 0.0;
  // The restore that the measured SNR is for (dequantize.h).
  Restore restore = Restore::Standard;
};

struct StepChoice {
  double step = 0.0;
  double predictedDecibels = 0.0;  // the histogram's prediction for step
  double measuredDecibels = 0.0;   // of the Samples restored with step
  int passes = 0;                  // reads of the whole file, the analysis included
  SampleChecksum audio;            // of the Samples that every pass read
};

// Why no step meets the target.
struct StepSearchFailure {
  enum class Kind {
    Silent,       // every Sample is 0 (or there are none): no SNR can be had
    Unreachable,  // even the smallest usable step falls short
    Changed,      // a pass read fewer Samples than the file held, or others than the first
  };
  Kind kind = Kind::Silent;
  double bestDecibels = 0.0;  // for Unreachable: the SNR of the smallest usable step
};

// Searches the step for targetDecibels (finite). Throws FileError when the
// file cannot be opened or read, std::bad_alloc when memory runs out.
std::variant<StepChoice, StepSearchFailure> searchStep(const StepSearchInput& input,
                                                       double targetDecibels);

// The SNR in dB of a signal and a noise energy: +infinity without noise,
// -infinity for noise without signal.
double decibels(double signalEnergy, double noiseEnergy) noexcept;

}  // namespace spq
