#include "measure_driver.h"

#include <iostream>
#include <string>
#include <string_view>

#include "audio_comparison.h"
#include "console.h"
#include "measure_report.h"
#include "messages.h"
#include "packed_stats.h"
#include "printable_name.h"
#include "run_guard.h"

namespace spq {

namespace {

constexpr std::string_view kUsage =
    "spqmeasure original.wav packed.SPQ restored.wav [original packed restored ...]";
constexpr std::string_view kNotPacked = " is not a packed file";
constexpr std::string_view kLengthsDiffer =
    " hold different numbers of samples; missing samples count as zeros";

void warnTruncated(const std::string& name) {
  console::error(std::string(messages::kWarning) + printableName(name) +
                 std::string(messages::kTruncated));
}

}  // namespace

int runMeasure(int argc, char** argv) {
  console::prepare();
  if (argc < 4 || (argc - 1) % 3 != 0) {
    console::error(kUsage);
    return kExitFailure;
  }
  return runReportingFailures([&] {
    MeasureReport report;
    for (int i = 1; i + 2 < argc; i += 3) {
      const std::string original = argv[i];
      const std::string packedName = argv[i + 1];
      const std::string restored = argv[i + 2];

      const auto stats = measurePacked(packedName);
      if (!stats) {
        console::error(printableName(packedName) + std::string(kNotPacked));
        return kExitFailure;
      }
      if (stats->truncated) warnTruncated(packedName);

      const AudioComparison audio = compareAudio(original, restored);
      if (audio.originalTruncated) warnTruncated(original);
      if (audio.restoredTruncated) warnTruncated(restored);
      if (audio.originalSamples != audio.restoredSamples) {
        console::error(std::string(messages::kWarning) + printableName(original) + " and " +
                       printableName(restored) + std::string(kLengthsDiffer));
      }
      report.add(packedName, stats->blocks, stats->zeros, audio.snr);
    }
    std::cout << report.text() << std::flush;
    return kExitSuccess;
  });
}

}  // namespace spq
