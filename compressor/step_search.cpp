#include "step_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/extended_arithmetic.h"
#include "codec/fft.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/quantize.h"
#include "wav/wav_file.h"

namespace spq {
namespace {

constexpr double kSampleScale = 32768.0;
constexpr double kThresholdScale = 10.0;
// The restored Samples' error energy per unit of coefficient error energy:
// the inverse transform divides by 512 (Parseval), the Samples are at full
// scale 32768.
constexpr double kNoisePerCoefficientError = kSampleScale * kSampleScale / packed::kBlockSize;

// Verification passes at most, beyond the analysis pass.
constexpr int kMaxVerifications = 10;
// A step is taken once its SNR lies within this of the target.
constexpr double kCloseEnoughDecibels = 0.2;
// Each correction aims this far above the target, so that the next step
// meets it more often than not.
constexpr double kAimDecibels = 0.05;
// Steps that differ by less than this factor count as the same.
constexpr double kStepResolution = 1.0 + 1e-4;

// Calls visit with each block of the file's audio, 512 Samples but the last,
// and returns the checksum of the Samples read.
template <typename Visit>
SampleChecksum forEachBlock(const StepSearchInput& input, Visit&& visit) {
  // Each pass, and the packing after the search, reads the file as it is
  // then: one cut short or rewritten in the meantime reads otherwise, and
  // the checksums tell.
  WAVFile& reader = input.file;
  reader.readAgain();
  reader.startDataAt(input.dataOffset);
  SampleChecksum audio;
  for (std::int64_t position = 0; position < input.samples; position += packed::kBlockSize) {
    const auto count = static_cast<std::int16_t>(
        std::min<std::int64_t>(packed::kBlockSize, input.samples - position));
    const int delivered = reader.readSamples(position, count);
    if (delivered == 0) break;
    const std::span samples(reader.buffer(), static_cast<std::size_t>(delivered));
    audio.add(samples);
    visit(samples);
    if (delivered < count) break;
  }
  reader.readAgain();
  return audio;
}

// The magnitudes of the coefficient parts that the encoder quantises, in
// 32 bins per octave: enough to work out the quantisation error of any step
// closely, without keeping the coefficients.
class PartHistogram {
 public:
  void add(double part) noexcept {
    const double magnitude = std::fabs(part);
    if (magnitude == 0.0) return;  // quantised to 0 with no error, whatever the step
    largest_ = std::max(largest_, magnitude);
    // magnitude = mantissa * 2^exponent, mantissa in [0.5, 1): the octave
    // from the exponent, the bin within it from the mantissa.
    int exponent = 0;
    const double mantissa = std::frexp(magnitude, &exponent);
    const double position = (exponent - 1 - kLowestOctave) * kBinsPerOctave +
                            std::floor((2 * mantissa - 1) * kBinsPerOctave);
    const auto bin =
        static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(kBins - 1)));
    bins_[bin].count += 1.0;
    bins_[bin].sum += magnitude;
    bins_[bin].sumOfSquares += magnitude * magnitude;
  }

  // Energy of the coefficients zeroed by the threshold: an error that no
  // step changes.
  void addZeroed(double energy) noexcept { zeroed_ += energy; }

  double largest() const noexcept { return largest_; }

  // The coefficients' quantisation error energy with step, restored as
  // restore does: a part below the step is lost whole; one of many steps
  // keeps an error spread evenly over 0 to step (the cell's edge), s^2 / 3
  // on average, or over -step/2 to step/2 (its middle), s^2 / 12; in
  // between, the parts of a bin are taken to lie within the same step.
  double errorEnergy(double step, Restore restore) const noexcept {
    const bool midpoint = restore == Restore::Midpoint;
    const double evenError = step * step / (midpoint ? 12.0 : 3.0);
    double energy = zeroed_;
    for (std::size_t b = 0; b < kBins; ++b) {
      const Bin& bin = bins_[b];
      if (bin.count == 0.0) continue;
      const double low = b == 0 ? 0.0 : edge(b);
      const double high = edge(b + 1);
      if (high <= step) {
        energy += bin.sumOfSquares;
      } else if (low >= kManySteps * step) {
        energy += bin.count * evenError;
      } else {
        const double cells = std::floor(bin.sum / bin.count / step);
        // Where the restore puts the bin's parts, in steps.
        const double k = midpoint && cells >= 1 ? cells + 0.5 : cells;
        energy += std::max(
            0.0, bin.sumOfSquares - 2.0 * k * step * bin.sum + bin.count * k * k * step * step);
      }
    }
    return energy;
  }

 private:
  static constexpr std::size_t kBinsPerOctave = 32;
  static constexpr double kLowestOctave = -48.0;  // parts below 2^-48 share the first bin
  static constexpr std::size_t kBins = 60 * kBinsPerOctave;
  // From this many steps on, a part's truncation error is taken as even.
  static constexpr double kManySteps = 16.0;

  struct Bin {
    double count = 0.0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
  };

  // The lower edge of bin: the bins split each octave into equal parts.
  static double edge(std::size_t bin) noexcept {
    const auto octave = static_cast<double>(bin / kBinsPerOctave);
    const auto part = static_cast<double>(bin % kBinsPerOctave);
    return std::exp2(kLowestOctave + octave) * (1.0 + part / kBinsPerOctave);
  }

  std::vector<Bin> bins_ = std::vector<Bin>(kBins);
  double zeroed_ = 0.0;
  double largest_ = 0.0;
};

struct Analysis {
  PartHistogram parts;
  double signalEnergy = 0.0;
  SampleChecksum audio;
};

// The analysis pass: every block transformed as the encoder does, its
// coefficients below the threshold set aside as zeroed. The coefficients
// are the stored transform's, not a vector path's plain double estimate:
// that estimate differs between paths by units in the last place, and the
// step predicted from it, which is written to the packed file, would then
// differ too.
Analysis analyse(const StepSearchInput& input) {
  Analysis analysis;
  const double threshold = extended::product(input.redparam, kThresholdScale);
  FFT fft(packed::kBlockSize);
  std::array<double, packed::kBlockSize> scaled{};
  std::array<double, packed::kBlockSize> re{};
  std::array<double, packed::kBlockSize> im{};
  std::uint64_t signal = 0;
  analysis.audio = forEachBlock(input, [&](std::span<const std::int16_t> samples) {
    scaled.fill(0.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      signal += static_cast<std::uint64_t>(samples[i] * samples[i]);
      scaled[i] = samples[i] / kSampleScale;
    }
    fft.setReal(scaled.data());
    fft.transform(+1);
    for (std::int16_t i = 0; i < packed::kBlockSize; ++i) {
      re[i] = fft[i].re;
      im[i] = fft[i].im;
    }
    for (std::size_t i = 0; i < packed::kBlockSize; ++i) {
      if (extended::magnitudeAtLeast(re[i], im[i], threshold)) {
        analysis.parts.add(re[i]);
        analysis.parts.add(im[i]);
      } else {
        analysis.parts.addZeroed(re[i] * re[i] + im[i] * im[i]);
      }
    }
  });
  analysis.signalEnergy = static_cast<double>(signal);
  return analysis;
}

double predictedDecibels(const Analysis& analysis, double step, Restore restore) {
  return decibels(analysis.signalEnergy,
                  kNoisePerCoefficientError * analysis.parts.errorEnergy(step, restore));
}

// The smallest step that limits no part: the largest part's quotient is at
// most 32767: the largest part divided by 32767, moved up while the
// quantiser would still limit it.
double smallestUsableStep(double largestPart) {
  if (largestPart == 0.0) return 1.0;  // nothing is quantised: any step does
  double step = largestPart / kQuantizeLimit;
  while (quantizeLimits(largestPart, step)) {
    step = std::nextafter(step, std::numeric_limits<double>::infinity());
  }
  return step;
}

// The coarsest step that keeps anything: the largest part quantised to 1.
// Every coarser step quantises every part to 0, so that the restored audio
// is silence, of exactly 0 dB: no positive target is met there, and a
// target below what this step gives is met by this step. (Beyond the
// largest part the quotient falls below 1: a step a unit in the last place
// larger truncates it to 0.)
double coarsestKeepingStep(double largestPart, double smallest) {
  return std::max(largestPart, smallest);
}

// The largest step from smallest up to coarsest whose predicted SNR meets
// target, by bisection on the step's logarithm (the predicted error grows
// with the step) up to twice the largest part.
double predictedStep(const Analysis& analysis, double smallest, double coarsest, double target,
                     Restore restore) {
  if (predictedDecibels(analysis, smallest, restore) < target) return smallest;
  double low = std::log2(smallest);
  double high = std::log2(std::max(2.0 * analysis.parts.largest(), 2.0 * smallest));
  if (predictedDecibels(analysis, std::exp2(high), restore) >= target) return coarsest;
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2.0;
    if (predictedDecibels(analysis, std::exp2(middle), restore) >= target) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return std::min(std::exp2(low), coarsest);
}

// The SNR of the whole file packed with step and restored, all in memory,
// and the checksum of the Samples it was measured on.
struct Measurement {
  double decibels = 0.0;
  SampleChecksum audio;
};

Measurement measure(const StepSearchInput& input, double step, double signalEnergy) {
  BlockEncoder encoder(input.redparam, step);
  BlockDecoder decoder(step, defaultKernelPath(), input.restore);
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  std::array<std::int16_t, packed::kBlockValues> coefficients{};
  std::array<std::uint8_t, kDecodedBlockBytes> decoded{};
  std::uint64_t noise = 0;
  const SampleChecksum audio = forEachBlock(input, [&](std::span<const std::int16_t> samples) {
    encoder.encodeBlock(samples, block);
    readLE16s(block.data(), coefficients.size(), coefficients.data());
    decoder.decodeBlock(coefficients, decoded, static_cast<int>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const int difference = samples[i] - readLE16(decoded.data() + 2 * i);
      noise += static_cast<std::uint64_t>(static_cast<std::int64_t>(difference) * difference);
    }
  });
  return {decibels(signalEnergy, static_cast<double>(noise)), audio};
}

// The step that moves an SNR of measured to target, the noise energy
// taken to grow with the square of the step.
double correctedStep(double step, double measured, double target) {
  if (std::isinf(measured)) return 2.0 * step;  // no error left at all
  return step * std::pow(10.0, (measured - target - kAimDecibels) / 20.0);
}

}  // namespace

double decibels(double signalEnergy, double noiseEnergy) noexcept {
  if (noiseEnergy == 0.0) return std::numeric_limits<double>::infinity();
  if (signalEnergy == 0.0) return -std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signalEnergy / noiseEnergy);
}

std::variant<StepChoice, StepSearchFailure> searchStep(const StepSearchInput& input,
                                                       double targetDecibels) {
  const Analysis analysis = analyse(input);
  int passes = 1;
  // The layout found the Samples there when the file was opened: a pass
  // that reads fewer, or others than the first, read a file cut or written
  // to meanwhile, which no step found for it stands for.
  const StepSearchFailure changed{StepSearchFailure::Kind::Changed, 0.0};
  if (analysis.audio.count() != input.samples) return changed;
  if (analysis.signalEnergy == 0.0) return StepSearchFailure{StepSearchFailure::Kind::Silent, 0.0};

  const double smallest = smallestUsableStep(analysis.parts.largest());
  const double coarsest = coarsestKeepingStep(analysis.parts.largest(), smallest);
  std::optional<StepChoice> best;     // the largest step known to meet the target
  std::optional<double> shortStep;    // the smallest step known to fall short
  std::optional<double> smallestSnr;  // measured at the smallest usable step
  // A target within the prediction's reach of what the coarsest step gives
  // is tried there first: met there, no other step is coarser.
  double step =
      predictedDecibels(analysis, coarsest, input.restore) + kCloseEnoughDecibels >= targetDecibels
          ? coarsest
          : predictedStep(analysis, smallest, coarsest, targetDecibels, input.restore);
  for (int verification = 0; verification < kMaxVerifications; ++verification) {
    const Measurement measurement = measure(input, step, analysis.signalEnergy);
    ++passes;
    if (measurement.audio != analysis.audio) return changed;
    const double measured = measurement.decibels;
    if (step == smallest) smallestSnr = measured;
    double next = 0.0;
    if (measured >= targetDecibels) {
      if (!best || step > best->step) best = StepChoice{step, 0.0, measured, 0, {}};
      // No coarser step keeps anything: this one is the coarsest to meet it.
      if (measured - targetDecibels <= kCloseEnoughDecibels || step >= coarsest) break;
      next = std::min(correctedStep(step, measured, targetDecibels), coarsest);
      if (shortStep && next >= *shortStep) next = std::sqrt(step * *shortStep);
    } else {
      shortStep = shortStep ? std::min(*shortStep, step) : step;
      if (step == smallest) break;
      // Nothing restored (a step that keeps only parts too small to change
      // a Sample): the SNR does not grow with the step there, so the step
      // is halved instead of corrected by the shortfall.
      next = std::max(measured <= 0.0 ? step / 2.0 : correctedStep(step, measured, targetDecibels),
                      smallest);
      if (best && next <= best->step) next = std::sqrt(best->step * step);
    }
    if (best && shortStep && *shortStep / best->step < kStepResolution) break;
    step = next;
  }
  // A search that found no step ends at the smallest usable one, the
  // highest SNR to be had.
  if (!best && !smallestSnr) {
    const Measurement measurement = measure(input, smallest, analysis.signalEnergy);
    ++passes;
    if (measurement.audio != analysis.audio) return changed;
    smallestSnr = measurement.decibels;
    if (*smallestSnr >= targetDecibels) best = StepChoice{smallest, 0.0, *smallestSnr, 0, {}};
  }
  if (!best) return StepSearchFailure{StepSearchFailure::Kind::Unreachable, *smallestSnr};
  best->predictedDecibels = predictedDecibels(analysis, best->step, input.restore);
  best->passes = passes;
  best->audio = analysis.audio;
  return *best;
}

}  // namespace spq
