#include "measure_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio_comparison.h"
#include "audio_cut.h"
#include "compressed_sizes.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/printable_name.h"
#include "measure_report.h"
#include "meter_progress.h"
#include "packed_stats.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/info_options.h"
#include "program/messages.h"
#include "program/run_guard.h"
#include "side_by_side.h"
#include "sweep_figures.h"
#include "wav_audio.h"

namespace spq {

namespace {

constexpr std::string_view kProgramName = "spqmeasure";
constexpr std::string_view kUsage =
    "spqmeasure [--csv] [--packed-only] [--compressors] original.wav packed.SPQ restored.wav "
    "[...]\n"
    "spqmeasure --cut SECONDS input.wav output.wav\n"
    "spqmeasure --rounding BITS original.wav\n"
    "spqmeasure --snr original.wav restored.wav";
constexpr std::string_view kCsvOption = "--csv";
constexpr std::string_view kPackedOnlyOption = "--packed-only";
constexpr std::string_view kCompressorsOption = "--compressors";
constexpr std::string_view kCutOption = "--cut";
constexpr std::string_view kEndOfOptions = "--";

constexpr std::string_view kHelp =
    "spqmeasure [--csv] [--packed-only] [--compressors] original.wav packed.SPQ restored.wav "
    "[...]\n"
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
    "  - the sizes of the original and the packed file, of the packed file's coded\n"
    "    form (.SPQZ, as spqz writes it) and of the original's audio as FLAC\n"
    "    (level 5), and with --compressors those of the original and the packed\n"
    "    file compressed with zstd -19, xz -9 and gzip -9, in bytes and in bits per\n"
    "    sample of the original;\n"
    "then the same for all triples together. The packed file is read once, front\n"
    "to back: it may be a pipe, a FIFO or - (standard input). A run of more than a\n"
    "second shows how far it has read on standard error, when that is a terminal.\n"
    "\n"
    "Options:\n"
    "  --csv          print the figures as CSV, one line per triple and the total\n"
    "  --packed-only  leave out the original's compressed and FLAC sizes\n"
    "  --compressors  also compress with zstd, xz and gzip (side by side; slow)\n"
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

// The original is read in pieces of this many bytes for the compressors.
constexpr std::size_t kOriginalPieceBytes = 1 << 16;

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

// Each task on a thread of its own; where none can be had, it runs when
// its result is asked for.
constexpr auto kOwnThreadOrLater = std::launch::async | std::launch::deferred;

struct Options {
  bool csv = false;
  bool packedOnly = false;
  bool compressors = false;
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
    } else if (arg == kCompressorsOption) {
      options.compressors = true;
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      break;
    }
  }
  options.files.assign(argv + i, argv + argc);
  return options;
}

// The original's bytes through zstd, xz and gzip side by side, read once
// in order; its length. Gives up early (the figures then of no use) once
// abandoned is set.
std::int64_t compressFile(const std::string& name, CompressorStreams& streams,
                          const std::atomic<bool>& abandoned) {
  SideBySide encoders({streams.zstd.get(), streams.xz.get(), streams.gzip.get()});
  InputFile in(name);
  std::vector<std::uint8_t> piece(kOriginalPieceBytes);
  std::int64_t length = 0;
  while (!abandoned) {
    const std::size_t n = in.readAt(length, piece.data(), piece.size());
    if (n == 0) break;
    encoders.write(std::span(piece.data(), n));
    length += static_cast<std::int64_t>(n);
  }
  encoders.finish();
  return length;
}

// The original's length, plain and, with --compressors (unless
// --packed-only), after zstd, xz and gzip; the other figures are the
// caller's.
SizeFigures measureOriginal(const std::string& original, const Options& options,
                            const std::atomic<bool>& abandoned) {
  SizeFigures sizes;
  std::optional<CompressorStreams> streams;
  if (options.compressors && !options.packedOnly) {
    streams.emplace();
    sizes.originalBytes = compressFile(original, *streams, abandoned);
    sizes.original = streams->sizes();
  } else {
    std::error_code unknown;  // the file was open a moment ago; 0 should it be gone
    const auto bytes = std::filesystem::file_size(original, unknown);
    sizes.originalBytes = unknown ? 0 : static_cast<std::int64_t>(bytes);
  }
  return sizes;
}

// The original's audio as FLAC, or nothing when that is not measured.
std::optional<std::optional<std::int64_t>> measureFlac(const std::string& original,
                                                       const Options& options) {
  if (options.packedOnly) return std::nullopt;
  WavAudio audio(original);
  return flacSize(audio);
}

// Tells the tasks still running that their figures are given up (the
// packed file failed), so that they stop early; their futures then wait for
// them.
class Abandon {
 public:
  explicit Abandon(std::atomic<bool>& flag) : flag_(flag) {}
  ~Abandon() { flag_ = true; }
  Abandon(const Abandon&) = delete;
  Abandon& operator=(const Abandon&) = delete;

 private:
  std::atomic<bool>& flag_;
};

int measure(const Options& options) {
  // The report is the run's output: a write to standard output that fails
  // (a full disk, a closed pipe) fails the run, as a file's would.
  OutputFile out(kStandardOutput);
  MeasureReport report;
  MeterProgress progress;
  const auto& files = options.files;
  for (std::size_t i = 0; i + 2 < files.size(); i += 3) {
    const std::string& original = files[i];
    const std::string& packedName = files[i + 1];
    const std::string& restored = files[i + 2];

    // The packed file is read once, in order, for all its figures: a stream
    // is measured as well as a file.
    PackedMeasure packed(packedName);
    if (!packed.hasMagic()) {
      console::error(printableName(packedName) + std::string(kNotPacked));
      return kExitFailure;
    }
    for (const std::string* wav : {&original, &restored}) {
      if (const auto refused = refusal(*wav)) {
        console::error(*refused, shownInputName(*wav));
        return kExitFailure;
      }
    }

    // The WAV files are measured while the packed file is read; a task
    // still running when the packed file fails is stopped (or waited for).
    std::atomic<bool> abandoned = false;
    auto audioTask = std::async(kOwnThreadOrLater, compareAudio, original, restored);
    auto originalTask = std::async(kOwnThreadOrLater, measureOriginal, std::cref(original),
                                   std::cref(options), std::cref(abandoned));
    auto flacTask =
        std::async(kOwnThreadOrLater, measureFlac, std::cref(original), std::cref(options));
    const Abandon abandonOnFailure(abandoned);
    const std::string shownName = shownInputName(packedName);
    const PackedStats stats = packed.measure(
        options.compressors,
        [&](std::int64_t read, std::int64_t total) { progress.show(shownName, read, total); });
    progress.clear();

    const AudioComparison audio = audioTask.get();
    SizeFigures sizes = originalTask.get();
    if (const auto flac = flacTask.get()) {
      sizes.flacMeasured = true;
      sizes.flac = *flac;
    }
    sizes.samples = audio.originalSamples;
    sizes.packedBytes = stats.bytes;
    sizes.coded = stats.coded;
    sizes.packed = stats.compressed;

    if (stats.truncated) warnTruncated(packedName);
    warnShortfall(original, audio.original);
    warnShortfall(restored, audio.restored);
    if (audio.originalSamples != audio.restoredSamples) {
      console::error(std::string(messages::kWarning) + printableName(original) + " and " +
                     printableName(restored) + std::string(kLengthsDiffer));
    }
    if (!stats.truncated && stats.declaredSamples != audio.originalSamples) {
      console::error(std::string(messages::kWarning) + printableName(packedName) + " declares " +
                     std::to_string(stats.declaredSamples) + " samples but " +
                     printableName(original) + " holds " + std::to_string(audio.originalSamples) +
                     std::string(kNotPackedFrom));
    }
    report.add(packedName, stats.blocks, stats.zeros, audio.snr, audio.edges, sizes);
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
