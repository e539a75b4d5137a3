/*
 * Turns a target SNR into the step to pack with and writes the outcome on standard error. The
 * input's status is taken first, then the search runs over the open file, and its result becomes
 * either one error message or a result line and a SearchedStep. That SearchedStep carries the
 * checksum and the status from before the search, so that after packing the caller can hand it
 * back with the checksum of what was packed, to learn whether both read the same audio.
 */
#include "target_snr.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <variant>

#include "files/printable_name.h"
#include "pack_messages.h"
#include "program/console.h"
#include "program/decimal_number.h"
#include "step_search.h"
#include "wav/wav_file.h"
#include "wav/wav_layout.h"

namespace spq {
namespace {

// Redparam with --snr unless one is given: every coefficient is kept, so
// the step alone sets the SNR.
constexpr double kTargetSnrRedparam = 0.0;

// A ratio as the step's line shows it: two decimals, or "inf". rounding
// picks the direction, so that "at most M dB" is never above what was had.
std::string shownDecibels(double decibels, bool roundDown = false) {
  if (std::isinf(decibels)) return decibels > 0 ? "inf" : "-inf";
  // 47.129 dB becomes 4712.9 hundredths: rounded to 4713 it shows as 47.13, rounded down to 4712
  // as 47.12.
  const double hundredths = roundDown ? std::floor(decibels * 100.0) : std::round(decibels * 100.0);
  // Ample room: the ratio of two finite doubles stays within a few thousand dB.
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), hundredths / 100.0,
                                    std::chars_format::fixed, 2);
  return std::string(text.data(), result.ptr);
}

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

void reportChanged(std::string_view shownInput) {
  console::error(printableName(shownInput) + std::string(pack_messages::kChangedWhileRead));
}

}  // namespace

double targetSnrRedparam(const CommandLine& line) {
  if (line.redparamOption) return *line.redparamOption;
  // The input is positional[0], so a redparam given by position needs at least two arguments. The
  // option wins over it.
  return line.positional.size() >= 2 ? decimalNumber(line.positional[1]).value : kTargetSnrRedparam;
}

std::optional<SearchedStep> stepForTargetSnr(const CommandLine& line, std::string_view shownInput,
                                             WAVFile& reader, const WavLayout& layout) {
  const std::string& input = line.positional.front();
  // A stream gives its bytes once; the search and the packing both need them.
  if (input == kStandardInputArgument || reader.fileSize() < 0) {
    console::error(pack_messages::kSnrNeedsFile, shownInput);
    return std::nullopt;
  }
  // The caller must have made sure that --snr was given: an empty targetSnr may not be
  // dereferenced.
  const double target = *line.targetSnr;
  // Taken before the first pass, so that a write during the search also shows as a difference in
  // changedSinceSearch.
  const struct stat opened = reader.status();
  const StepSearchInput audio{reader, layout.dataOffset, layout.heldSamples(),
                              targetSnrRedparam(line),
                              line.midpoint ? Restore::Midpoint : Restore::Standard};
  const auto searched = searchStep(audio, target);
  const std::string targetText = shortestDecimal(target);
  if (const auto* failure = std::get_if<StepSearchFailure>(&searched)) {
    if (failure->kind == StepSearchFailure::Kind::Changed) {
      reportChanged(shownInput);
      return std::nullopt;
    }
    const std::string unreachable =
        joined({pack_messages::kSnrCannotReach, targetText, pack_messages::kSnrDecibels,
                printableName(shownInput)});
    // Only an unreachable target comes with a best SNR to show; silence has none.
    if (failure->kind == StepSearchFailure::Kind::Silent) {
      console::error(joined({unreachable, pack_messages::kSnrSilent}));
    } else {
      console::error(
          joined({unreachable, pack_messages::kSnrAtMost,
                  shownDecibels(failure->bestDecibels, true), pack_messages::kSnrAtMostEnd}));
    }
    return std::nullopt;
  }
  const StepChoice& choice = std::get<StepChoice>(searched);
  // The run's result, not a warning: -q keeps it.
  console::error(joined({pack_messages::kSnrOption, targetText, pack_messages::kSnrStep,
                         shortestDecimal(choice.step), pack_messages::kSnrPredicted,
                         shownDecibels(choice.predictedDecibels), pack_messages::kSnrMeasured,
                         shownDecibels(choice.measuredDecibels), pack_messages::kSnrDecibelsAfter,
                         std::to_string(choice.passes), pack_messages::kSnrPasses}),
                 shownInput);
  return SearchedStep{choice.step, choice.audio, opened};
}

bool changedSinceSearch(const SearchedStep& searched, std::string_view shownInput,
                        const WAVFile& reader, const SampleChecksum& packed) {
  const struct stat now = reader.status();
  // The checksum covers the Samples alone; size and time cover the rest of the file. The
  // nanoseconds tell apart two writes within the same second.
  const bool changed = packed != searched.audio || now.st_size != searched.opened.st_size ||
                       now.st_mtim.tv_sec != searched.opened.st_mtim.tv_sec ||
                       now.st_mtim.tv_nsec != searched.opened.st_mtim.tv_nsec;
  if (changed) reportChanged(shownInput);
  return changed;
}

}  // namespace spq
