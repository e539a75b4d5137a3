#include "measure_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio_comparison.h"
#include "audio_cut.h"
#include "command_line.h"
#include "compressed_sizes.h"
#include "console.h"
#include "info_options.h"
#include "measure_report.h"
#include "messages.h"
#include "output_file.h"
#include "packed_stats.h"
#include "printable_name.h"
#include "run_guard.h"
#include "sweep_figures.h"
#include "wav_audio.h"

namespace spq {

namespace {

constexpr std::string_view kProgramName = "spqmeasure";
constexpr std::string_view kUsage =
    "spqmeasure [--csv] [--packed-only] original.wav packed.SPQ restored.wav [...]\n"
    "spqmeasure --cut SECONDS input.wav output.wav\n"
    "spqmeasure --rounding BITS original.wav\n"
    "spqmeasure --snr original.wav restored.wav";
constexpr std::string_view kCsvOption = "--csv";
constexpr std::string_view kPackedOnlyOption = "--packed-only";
constexpr std::string_view kCutOption = "--cut";
constexpr std::string_view kEndOfOptions = "--";

constexpr std::string_view kHelp =
    "spqmeasure [--csv] [--packed-only] original.wav packed.SPQ restored.wav [...]\n"
    "spqmeasure --cut SECONDS input.wav output.wav\n"
    "spqmeasure --rounding BITS original.wav\n"
    "spqmeasure --snr original.wav restored.wav\n"
    "\n"
    "Measures what spqpack did to a file: for each triple of an original WAV file,\n"
    "the file spqpack made of it and the WAV file spqunpack restored from that,\n"
    "  - the packed file's blocks (those spqunpack restores: as many as its header\n"
    "    declares, as far as the file holds them), the share of its stored values\n"
    "    that are zero, the mean and the longest run of zeros;\n"
    "  - the signal-to-noise ratio of the restored audio against the original,\n"
    "    and the error at block edges against mid-block: the RMS error of the\n"
    "    first and last sample of each block of 512 over that of the others;\n"
    "  - the sizes of the original and the packed file, plain and compressed with\n"
    "    zstd -19, xz -9 and gzip -9, and of the original's audio as FLAC (level 5),\n"
    "    and the packed file's coded form (.SPQZ, as spqz writes it),\n"
    "    in bytes and in bits per sample of the original;\n"
    "then the same for all triples together.\n"
    "\n"
    "Options:\n"
    "  --csv          print the figures as CSV, one line per triple and the total\n"
    "  --packed-only  leave out the original's compressed and FLAC sizes\n"
    "  --cut SECONDS  write output.wav, a canonical 16-bit PCM WAV file of the first\n"
    "                 SECONDS of input.wav's audio (all of it when shorter)\n"
    "  --rounding BITS  for each bit count of BITS (N or N-M, comma-separated, 1 to\n"
    "                 16) round original.wav's samples to that many bits and print\n"
    "                 the SNR and the size as FLAC -8 as CSV (bits, samples,\n"
    "                 snr_db, flac_bytes, flac_bps), reading the file once\n"
    "  --snr          print the SNR of restored.wav against original.wav alone as\n"
    "                 CSV (samples, snr_db)\n"
    "  --help         (as the only argument) show this text\n"
    "  --version      (as the only argument) show the version\n"
    "\n"
    "A packed file that holds fewer blocks than its header declares is warned\n"
    "of (\"is truncated\"), and so is one that declares other samples than the\n"
    "original holds (\"it was not packed from that file\"). A WAV file that\n"
    "holds less audio than it declares is measured as far as it goes, as\n"
    "spqpack packs it (\"declares D bytes of audio but holds H\"). A WAV file that\n"
    "spqpack refuses is refused (\"not a WAV file: NAME\", \"not 16-bit PCM:\n"
    "NAME\"). A file that cannot be opened, read or written is reported as\n"
    "\"File open error: NAME: REASON\" (read, write), REASON being the\n"
    "system's (No such file or directory, Permission denied, ...).\n"
    "\n"
    "Exit status: 0 when everything was measured (warnings included), 1 on a\n"
    "usage error, a file that cannot be opened or written, a file that is not a\n"
    "packed file or a WAV file that spqpack reads where one is expected, or lack\n"
    "of memory.";

constexpr std::string_view kNotPacked = " is not a packed file";
constexpr std::string_view kLengthsDiffer =
    " hold different numbers of samples; missing samples count as zeros";
// After "warning: P declares N samples but O holds M": spqpack states in
// the packed file every sample it packed, so the two are different files.
constexpr std::string_view kNotPackedFrom = "; it was not packed from that file";
constexpr std::string_view kNoFormat =
    " gives no channel count or sample rate in its header; it cannot be cut";
// After "NAME: its first SECONDS": an RF64 file can hold that much.
constexpr std::string_view kCutTooLong =
    " seconds hold more than the 4294967295 bytes of audio that a WAV file can state";
constexpr std::string_view kCompressionFailed = "compression failed: ";
// As spqpack words its refusals; each is followed by the file's name.
constexpr std::string_view kNotWav = "not a WAV file: ";
constexpr std::string_view kNotPcm16 = "not 16-bit PCM: ";
constexpr std::string_view kNotRegularFile =
    "not a regular file; save the stream to a file first: ";

struct Options {
  bool csv = false;
  bool packedOnly = false;
  std::vector<std::string> files;
};

void warnTruncated(const std::string& name) { console::warning(name, messages::kTruncated); }

// A WAV file that holds less than it declares is measured as far as it goes,
// as spqpack packs it: nothing is read as zeros in its place.
void warnShortfall(const std::string& name, const Shortfall& shortfall) {
  if (shortfall.holdsLess) {
    console::warning(name, " declares " + std::to_string(shortfall.declaredBytes) +
                               " bytes of audio but holds " + std::to_string(shortfall.heldBytes) +
                               "; those are measured");
  } else if (shortfall.endedEarly) {
    warnTruncated(name);
  }
}

// Why spqpack would refuse the WAV file name, or nothing when it reads it: a
// file it refuses has no audio to measure or cut, and figures made of it
// (an SNR of -inf against silence) would only mislead.
std::optional<std::string_view> refusal(const std::string& name) {
  // A WAV file is opened once for this look at its header and again to be
  // measured, so a stream (a pipe, a FIFO, a device) would be measured as
  // what was left of it: nothing. A name that cannot be looked up is left to
  // the opening, which tells why.
  struct stat status {};
  const int looked = name == kStandardInputArgument ? ::fstat(STDIN_FILENO, &status)
                                                    : ::stat(name.c_str(), &status);
  if (looked == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return kNotRegularFile;
  }
  switch (WavAudio(name).kind()) {
    case WavLayout::Kind::NotWav:
      return kNotWav;
    case WavLayout::Kind::NotPcm16:
      return kNotPcm16;
    case WavLayout::Kind::Canonical:
    case WavLayout::Kind::Chunked:
      break;
  }
  return std::nullopt;
}

int usage() {
  console::error(kUsage);
  return kExitFailure;
}

// The options before the files; "--" ends them. Nothing for an unknown one.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kEndOfOptions) {
      ++i;
      break;
    }
    if (arg == kCsvOption) {
      options.csv = true;
    } else if (arg == kPackedOnlyOption) {
      options.packedOnly = true;
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      break;
    }
  }
  options.files.assign(argv + i, argv + argc);
  return options;
}

SizeFigures measureSizes(const std::string& original, const std::string& packedName,
                         bool packedOnly) {
  SizeFigures sizes;
  // A coded file is measured as the packed file it stands for.
  const std::vector<std::uint8_t> packedBytes = packedFileBytes(readWholeFile(packedName));
  sizes.packedBytes = static_cast<std::int64_t>(packedBytes.size());
  sizes.packed = compressedSizes(packedBytes);
  sizes.coded = codedSize(packedBytes);

  WavAudio audio(original);
  sizes.samples = audio.sampleCount();
  if (packedOnly) {
    std::error_code unknown;  // the file was open a moment ago; 0 should it be gone
    const auto bytes = std::filesystem::file_size(original, unknown);
    sizes.originalBytes = unknown ? 0 : static_cast<std::int64_t>(bytes);
    return sizes;
  }
  const std::vector<std::uint8_t> originalBytes = readWholeFile(original);
  sizes.originalBytes = static_cast<std::int64_t>(originalBytes.size());
  sizes.original = compressedSizes(originalBytes);
  sizes.flacMeasured = true;
  sizes.flac = flacSize(audio);
  return sizes;
}

int measure(const Options& options) {
  // The report is the run's output: a write to standard output that fails
  // (a full disk, a closed pipe) fails the run, as a file's would.
  OutputFile out(kStandardOutput);
  MeasureReport report;
  const auto& files = options.files;
  for (std::size_t i = 0; i + 2 < files.size(); i += 3) {
    const std::string& original = files[i];
    const std::string& packedName = files[i + 1];
    const std::string& restored = files[i + 2];

    const auto stats = measurePacked(packedName);
    if (!stats) {
      console::error(printableName(packedName) + std::string(kNotPacked));
      return kExitFailure;
    }
    if (stats->truncated) warnTruncated(packedName);
    for (const std::string* wav : {&original, &restored}) {
      if (const auto refused = refusal(*wav)) {
        console::error(*refused, shownInputName(*wav));
        return kExitFailure;
      }
    }

    const AudioComparison audio = compareAudio(original, restored);
    warnShortfall(original, audio.original);
    warnShortfall(restored, audio.restored);
    if (audio.originalSamples != audio.restoredSamples) {
      console::error(std::string(messages::kWarning) + printableName(original) + " and " +
                     printableName(restored) + std::string(kLengthsDiffer));
    }
    if (!stats->truncated && stats->declaredSamples != audio.originalSamples) {
      console::error(std::string(messages::kWarning) + printableName(packedName) + " declares " +
                     std::to_string(stats->declaredSamples) + " samples but " +
                     printableName(original) + " holds " + std::to_string(audio.originalSamples) +
                     std::string(kNotPackedFrom));
    }
    report.add(packedName, stats->blocks, stats->zeros, audio.snr, audio.edges,
               measureSizes(original, packedName, options.packedOnly));
  }
  const std::string text = options.csv ? report.csv() : report.text();
  out.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  out.commit();
  return kExitSuccess;
}

// --cut SECONDS input output
int cut(int argc, char** argv) {
  if (argc != 5) return usage();
  const char* text = argv[2];
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) return usage();
  const std::string input = argv[3];
  const std::string output = argv[4];
  if (isSameFile(input, output)) {
    console::error(messages::kWouldOverwriteInput, output);
    return kExitFailure;
  }
  if (const auto refused = refusal(input)) {
    console::error(*refused, shownInputName(input));
    return kExitFailure;
  }
  switch (cutAudio(input, seconds, output)) {
    case CutResult::kNoFormat:
      console::error(printableName(input) + std::string(kNoFormat));
      return kExitFailure;
    case CutResult::kTooLong:
      console::error(printableName(input) + ": its first " + printableName(text) +
                     std::string(kCutTooLong));
      return kExitFailure;
    case CutResult::kWritten:
      break;
  }
  return kExitSuccess;
}

}  // namespace

int runMeasure(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] {
    if (answerInfoOption(argc, argv, kProgramName, kHelp)) return kExitSuccess;
    try {
      if (argc >= 2 && argv[1] == kCutOption) return cut(argc, argv);
      if (argc >= 2 && isSweepFigureOption(argv[1])) {
        const auto status = measureSweepFigures(argc, argv);
        return status ? *status : usage();
      }
      const auto options = parseOptions(argc, argv);
      if (!options || options->files.empty() || options->files.size() % 3 != 0) return usage();
      return measure(*options);
    } catch (const CompressionError& failure) {
      console::error(std::string(kCompressionFailed) + failure.what());
      return kExitFailure;
    }
  });
}

}  // namespace spq
