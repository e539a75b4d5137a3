// The Samples of a restored WAV file and their SNR against the original,
// for the tests that check what a restore is worth.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "codec/le_bytes.h"
#include "file_bytes.h"

namespace spq::test {

// The Samples of a canonical WAV file.
inline std::vector<std::int16_t> samplesOf(const Bytes& wav) {
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  readLE16s(wav.data() + 44, samples.size(), samples.data());
  return samples;
}

// The SNR in dB of restored against original (infinite without error); a
// Sample missing from restored counts as 0.
inline double snrOf(const std::vector<std::int16_t>& original,
                    const std::vector<std::int16_t>& restored) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const double s = original[i];
    const double d = s - (i < restored.size() ? restored[i] : 0);
    signal += s * s;
    noise += d * d;
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

}  // namespace spq::test
