#include "pack_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/block_encoder.h"
#include "codec/packed_format.h"
#include "codec/packed_header.h"
#include "files/file_error.h"
#include "files/file_kind.h"
#include "files/output_file.h"
#include "files/printable_name.h"
#include "files/saved_name.h"
#include "name_field.h"
#include "pack_messages.h"
#include "packed/packed_output.h"
#include "packed_name.h"
#include "program/block_pipeline.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/decimal_number.h"
#include "program/messages.h"
#include "program/program_prologue.h"
#include "program/replace_question.h"
#include "program/run_guard.h"
#include "program/run_output.h"
#include "program/thread_count.h"
#include "refusal.h"
#include "replace_rule.h"
#include "sample_checksum.h"
#include "target_snr.h"
#include "wav/wav_audio.h"
#include "wav/wav_layout.h"

namespace spq {
namespace {

constexpr double kDefaultRedparam = 1.0;
constexpr double kDefaultFactor = 1.0;
// Zeroes no coefficient, as every redparam below it does.
constexpr double kLeastRedparam = 0.0;

// A warning about one argument: the argument and what is wrong with it.
struct ArgumentWarning {
  std::string argument;  // quoted, so that blanks in it show
  std::string problem;
};

std::string quoted(std::string_view argument) { return '"' + std::string(argument) + '"'; }

// The values that the number arguments give, and the warnings about them.
struct Numbers {
  double redparam = kDefaultRedparam;
  double factor = kDefaultFactor;
  std::vector<ArgumentWarning> warnings;
  std::vector<std::string> replaced;  // values replaced, for "warning: "
};

// Notes a warning when argument, converted to number, is not a plain decimal
// number; used is the value that the run goes on with. Returns whether it
// did.
bool checkNumber(std::vector<ArgumentWarning>& warnings, std::string_view argument,
                 const DecimalNumber& number, std::string_view role, double used) {
  std::string problem;
  if (!number.whole) {
    problem = pack_messages::notWhollyANumber(role, shortestDecimal(used));
  } else if (number.outOfRange) {
    problem = pack_messages::beyondDoubleRange(role, shortestDecimal(used));
  } else {
    return false;
  }
  warnings.push_back({quoted(argument), std::move(problem)});
  return true;
}

// redparam and factor from --redparam and --factor or the positional
// arguments after the input name. Nothing here can fail; the warnings only
// describe what the values are. A factor of 0 or below is no step and a
// redparam below 0 zeroes no coefficient, as 0 does: 1 and 0 are used, and
// a warning says so unless one about the argument already names the value
// used.
Numbers convertNumbers(const CommandLine& line) {
  const std::vector<std::string>& positional = line.positional;
  Numbers numbers;
  bool redparamWarned = false;
  bool factorWarned = false;
  if (line.redparamOption) {
    numbers.redparam = *line.redparamOption;
  } else if (positional.size() >= 2) {
    const DecimalNumber redparam = decimalNumber(positional[1]);
    numbers.redparam = redparam.value < 0 ? kLeastRedparam : redparam.value;
    redparamWarned = checkNumber(numbers.warnings, positional[1], redparam,
                                 pack_messages::kRedparamRole, numbers.redparam);
  }
  if (line.factorOption) {
    numbers.factor = *line.factorOption;
  } else if (positional.size() >= 3) {
    const DecimalNumber factor = decimalNumber(positional[2]);
    numbers.factor = factor.value <= 0 ? kDefaultFactor : factor.value;
    factorWarned = checkNumber(numbers.warnings, positional[2], factor, pack_messages::kFactorRole,
                               numbers.factor);
  }
  const double givenRedparam = line.redparamOption      ? *line.redparamOption
                               : positional.size() >= 2 ? decimalNumber(positional[1]).value
                                                        : kDefaultRedparam;
  const double givenFactor = line.factorOption        ? *line.factorOption
                             : positional.size() >= 3 ? decimalNumber(positional[2]).value
                                                      : kDefaultFactor;
  if (givenRedparam < 0 && !redparamWarned) {
    numbers.redparam = kLeastRedparam;
    numbers.replaced.push_back(pack_messages::redparamBelowZero(shortestDecimal(givenRedparam),
                                                                shortestDecimal(kLeastRedparam)));
  }
  if (givenFactor <= 0 && !factorWarned) {
    numbers.factor = kDefaultFactor;
    numbers.replaced.push_back(pack_messages::factorNotAStep(shortestDecimal(givenFactor),
                                                             shortestDecimal(kDefaultFactor)));
  }
  return numbers;
}

// The warnings about the number arguments and options.
void warnOfNumbers(const Numbers& numbers) {
  for (const ArgumentWarning& w : numbers.warnings) console::warning(w.argument, w.problem);
  for (const std::string& replaced : numbers.replaced) {
    console::error(std::string(messages::kWarning) + replaced);
  }
}

// Whether samples 16-bit samples can be stated in a packed file's header.
bool fitsPackedFile(std::int64_t samples) { return samples <= wav::kMaxDataSize / 2; }

// What one run packs, from where to where, decided from the command line
// before any file is touched.
struct PackPlan {
  std::string input;       // as typed; "-" for standard input
  std::string shownInput;  // the input's name in messages
  bool toStdout = false;
  std::string outputName;  // the output's name in messages
  std::string storedFrom;  // the name the name field is made from: --name's, or the input's
  NameField nameField;
};

// The plan for line, or the message that refuses it.
std::variant<PackPlan, std::string_view> planPack(const CommandLine& line) {
  const std::string& input = line.positional.front();
  const bool fromStdin = input == kStandardInputArgument;
  const std::string_view stored = line.storedName ? std::string_view(*line.storedName)
                                  : fromStdin     ? pack_messages::kStdinStoredName
                                                  : std::string_view(input);
  PackPlan plan{input, shownInputName(input), false, {}, std::string(stored), NameField(stored)};
  if (line.toStdout || (fromStdin && !line.outputName) ||
      (line.outputName && namesStandardOutput(*line.outputName))) {
    plan.toStdout = true;
    plan.outputName = kStandardOutputName;
  } else if (line.outputName) {
    plan.outputName = *line.outputName;
  } else if (const std::optional<std::string> packedName = packedNameFor(input)) {
    // The coded form's name is the packed file's with its own extension.
    plan.outputName =
        line.coded ? *packedName + std::string(pack_messages::kCodedSuffix) : *packedName;
  } else {
    return pack_messages::kNotWavFile;
  }
  return plan;
}

// What examining the input found: its layout, or the refusal to pack it (a
// message, the name it is about, and the line that says why).
struct Refusal {
  std::string_view message;
  std::string name;
  std::string detail;  // none when empty
};

// The layout of the input that reader opened, or why it is not packed.
// Examined before the output exists, so a refused input leaves nothing.
std::variant<WavLayout, Refusal> examineInput(const PackPlan& plan, WavAudio& reader) {
  const std::string& input = plan.input;
  // Saving the output replaces the file of its name; when that is the input,
  // that would lose the very data to be packed.
  if (plan.toStdout ? isStandardOutput(input) : isInputFile(input, plan.outputName)) {
    return Refusal{messages::kWouldOverwriteInput, plan.outputName, {}};
  }
  const WavLayout layout = reader.walk();
  if (layout.kind == WavLayout::Kind::NotWav) {
    return Refusal{pack_messages::kNotRiffWave, plan.shownInput, notWavDetail(layout, input)};
  }
  if (layout.kind == WavLayout::Kind::NotPcm16) {
    return Refusal{pack_messages::kNotPcm16, plan.shownInput, notPcm16Detail(layout, input)};
  }
  // The stored header states the audio's size in 32 bits. A stream's
  // length is known only once it has been read (packBlocks).
  if (layout.lengthKnown && !fitsPackedFile(layout.heldSamples())) {
    return Refusal{pack_messages::kTooLong, plan.shownInput,
                   tooLongDetail(layout, input, layout.heldSize)};
  }
  return layout;
}

// The WAV header stored for packedSamples: a canonical, complete file (or
// stream, read on past its placeholder size, that gave just that size)
// keeps its header byte for byte; any other header states what was packed.
wav::Header storedWavHeader(const WavLayout& layout, std::int64_t packedSamples) {
  const bool whole = layout.kind == WavLayout::Kind::Canonical &&
                     packedSamples == layout.declaredSamples() &&
                     (layout.complete() || layout.statedSamples() == packedSamples);
  return whole ? layout.header
               : wav::withDataSize(layout.header, static_cast<std::uint32_t>(2 * packedSamples));
}

// What packing the blocks gave.
struct PackedBlocks {
  std::int64_t samples = 0;  // samples packed
  std::int64_t limited = 0;  // coefficient parts limited to +-32767, over all blocks
  bool tooLong = false;      // a stream went on beyond what a packed file can state
  SampleChecksum audio;      // of the samples packed, with --snr
};

// One batch of blocks in flight: the samples read and the blocks encoded.
struct PackBatch {
  int blocks = 0;
  std::array<int, kBlocksPerBatch> delivered;  // samples read into each block
  std::array<std::array<std::int16_t, packed::kBlockSize>, kBlocksPerBatch> samples;
  std::array<std::array<std::uint8_t, packed::kBlockBytes>, kBlocksPerBatch> encoded;
  std::int64_t limited = 0;
};

// The blocks of a WAV input through the block pipeline: read from reader
// up to total samples, encoded, and written to output.
class PackStage {
 public:
  using Batch = PackBatch;
  using Tools = BlockEncoder;

  // checksummed: the samples read are summed up in the result's audio, for
  // --snr to tell them from those its search read.
  PackStage(WavAudio& reader, std::int64_t total, bool checksummed, PackedOutput& output)
      : reader_(reader), total_(total), checksummed_(checksummed), output_(output) {}

  // A stream's batch ends where its bytes do for now: a block waiting for
  // the next is encoded and written first.
  BatchRead fill(PackBatch& batch) {
    batch.blocks = 0;
    bool ended = false;
    while (batch.blocks < kBlocksPerBatch && position_ < total_ && !ended &&
           (batch.blocks == 0 || !nextReadWaits())) {
      const int count = nextCount();
      // Straight into the block that is encoded from.
      const auto i = static_cast<std::size_t>(batch.blocks);
      const int delivered = reader_.readSamples(position_, count, batch.samples[i].data());
      if (delivered == 0 || !fitsPackedFile(position_ + delivered)) {
        result_.tooLong = delivered != 0;
        ended = true;
        break;
      }
      ++batch.blocks;
      if (checksummed_) {
        result_.audio.add(std::span(batch.samples[i].data(), static_cast<std::size_t>(delivered)));
      }
      batch.delivered[i] = delivered;
      position_ += delivered;
      ended = delivered < count;
    }
    return BatchRead{batch.blocks > 0, ended || batch.blocks == 0 || position_ >= total_};
  }

  static void work(BlockEncoder& encoder, PackBatch& batch) noexcept {
    batch.limited = 0;
    for (int b = 0; b < batch.blocks; ++b) {
      const auto i = static_cast<std::size_t>(b);
      batch.limited += encoder.encodeBlock(
          std::span(batch.samples[i].data(), static_cast<std::size_t>(batch.delivered[i])),
          batch.encoded[i]);
    }
  }

  void emit(const PackBatch& batch) {
    for (int b = 0; b < batch.blocks; ++b) {
      // Shown once the block is encoded, before its bytes go out.
      console::progressMark();
      output_.write(batch.encoded[static_cast<std::size_t>(b)]);
      result_.samples += batch.delivered[static_cast<std::size_t>(b)];
    }
    result_.limited += batch.limited;
  }

  bool nextReadWaits() { return position_ < total_ && reader_.wouldWait(nextCount()); }
  void passOnToReader() { output_.passOnToReader(); }

  const PackedBlocks& result() const noexcept { return result_; }

 private:
  // The samples the next block asks for.
  int nextCount() const noexcept {
    return static_cast<int>(std::min<std::int64_t>(packed::kBlockSize, total_ - position_));
  }

  WavAudio& reader_;
  const std::int64_t total_;
  const bool checksummed_;
  PackedOutput& output_;
  std::int64_t position_ = 0;  // of the next sample read
  PackedBlocks result_;
};

// Reads the input's samples from the data chunk's first byte on, in blocks
// of 512, encodes them on up to threads worker threads (none: on this one)
// and writes them in order, each after its progress mark. Only a stream,
// whose length was not known, can end before its data chunk does; its last
// block holds what the stream still gave. Reading stops before a block that
// would take the packed samples beyond what the header can state. With
// checksummed, the result's audio sums up the samples read.
PackedBlocks packBlocks(WavAudio& reader, const WavLayout& layout, double redparam, double factor,
                        int threads, bool checksummed, PackedOutput& output) {
  const std::int64_t total = layout.heldSamples();
  PackStage stage(reader, total, checksummed, output);
  const auto makeEncoder = [&] { return std::make_unique<BlockEncoder>(redparam, factor); };
  // The coded form's segments are coded on the same pool as the blocks.
  if (BatchWorkers* pool = output.workers()) {
    BlockPipeline pipeline(stage, *pool, makeEncoder);
    pipeline.run();
  } else {
    BlockPipeline pipeline(stage, workersFor(threads, packed::blockCount(total)), makeEncoder);
    pipeline.run();
  }
  return stage.result();
}

// Writes the packed header, which states the samples the file holds up to
// the declared size, and warns of the layout, the stored name and the
// arguments.
void startPackedFile(PackedOutput& output, const PackPlan& plan, const WavLayout& layout,
                     double factor, const Numbers& numbers) {
  output.write(serialize(PackedHeader{plan.nameField.bytes(), factor,
                                      storedWavHeader(layout, layout.statedSamples())}));
  if (layout.kind != WavLayout::Kind::Canonical) {
    console::warning(plan.shownInput, pack_messages::kNotCanonical);
  }
  if (plan.nameField.shortened()) {
    console::warning(plan.storedFrom,
                     pack_messages::nameShortened(printableName(plan.nameField.storedName())));
  }
  warnOfNumbers(numbers);
}

// Restates the header when a stream ended before its data chunk did (the
// header written first still states the size it declared), in a coded file
// too, and saves the output. On standard output, where it cannot be
// restated, the coded form records the size held for its restore instead.
// Returns the data size that the header written states: the bytes packed,
// unless it could not be restated (standard output), and the warning says
// so instead; none when another run has taken the name since it was found
// free, or put another file there since what it held was judged (saving).
std::optional<std::int64_t> finishPackedFile(PackedOutput& output, const PackPlan& plan,
                                             const WavLayout& layout, double factor,
                                             const PackedBlocks& blocks,
                                             const SavingDecision& saving) {
  const bool restate = blocks.samples < layout.heldSamples();
  if (restate && output.rewritable()) {
    output.overwrite(0, serialize(PackedHeader{plan.nameField.bytes(), factor,
                                               storedWavHeader(layout, blocks.samples)}));
  } else if (restate) {
    output.recordHeldDataSize(static_cast<std::uint32_t>(2 * blocks.samples));
  }
  if (saving.saving == Saving::Free) {
    if (!output.commitUnlessTaken()) return std::nullopt;
  } else {
    if (!stillAsJudged(saving, plan.outputName)) return std::nullopt;
    output.commit();
  }
  return restate && !output.rewritable()
             ? wav::dataSize(storedWavHeader(layout, layout.statedSamples()))
             : 2 * blocks.samples;
}

// The warnings about what was packed: other than declared, and limited
// parts.
void warnOfPacked(const PackPlan& plan, const WavLayout& layout, const WavAudio& reader,
                  const PackedBlocks& blocks, std::int64_t statedBytes) {
  const std::int64_t packedBytes = 2 * blocks.samples;
  if (blocks.samples != layout.declaredSamples()) {
    // An RF64 file's ds64 size may use all 64 bits.
    const std::uint64_t declared = layout.declaredSize;
    const std::int64_t held = reader.endedEarly() ? packedBytes : layout.heldSize;
    if (statedBytes != packedBytes) {
      console::warning(plan.shownInput, pack_messages::shortInputUnrestated(
                                            declared, held, packedBytes,
                                            printableName(plan.outputName), statedBytes));
    } else {
      console::warning(plan.shownInput, pack_messages::shortInput(declared, held, packedBytes));
    }
  }
  if (blocks.limited > 0) {
    console::warning(plan.shownInput, pack_messages::limitedParts(blocks.limited));
  }
}

// Steps from opening the input to closing the output; what they throw is
// reported by the caller.
int pack(const CommandLine& line, const PackPlan& plan) {
  // The chunks are walked only once the input is known not to be the output.
  WavAudio reader(plan.input, packed::kBlockSize, WavAudio::kOpenOnly);
  const auto examined = examineInput(plan, reader);
  if (const auto* refusal = std::get_if<Refusal>(&examined)) {
    console::error(refusal->message, refusal->name);
    if (!refusal->detail.empty()) console::error(refusal->detail);
    return kExitFailure;
  }
  const WavLayout& layout = std::get<WavLayout>(examined);
  // Decided before the output exists, so that a file kept loses nothing.
  const SavingDecision saving =
      plan.toStdout ? SavingDecision{Saving::Replace, std::nullopt}
                    : savingFor(plan.outputName, plan.nameField.storedName(), line.force);
  if (saving.saving == Saving::Refused) return kExitFailure;
  // With --snr the step is searched for first, in passes over the input, so
  // that a target out of reach leaves nothing behind.
  const std::optional<SearchedStep> searchedStep =
      line.targetSnr ? stepForTargetSnr(line, plan.shownInput, reader, layout) : std::nullopt;
  if (line.targetSnr && !searchedStep) return kExitFailure;
  OutputFile file = openRunOutput(line.quiet, plan.toStdout, plan.outputName);
  // The pool of -j threads codes the segments of the coded form as well as
  // the blocks; the calling thread takes part.
  PackedOutput output(file, line.coded, line.midpoint, requestedThreads(line.threads) - 1);
  // Converted only once the output exists; no conversion can fail.
  const Numbers numbers = convertNumbers(line);
  const double redparam = line.targetSnr ? targetSnrRedparam(line) : numbers.redparam;
  const double factor = searchedStep ? searchedStep->step : numbers.factor;
  startPackedFile(output, plan, layout, factor, numbers);
  const PackedBlocks blocks =
      packBlocks(reader, layout, redparam, factor, requestedThreads(line.threads),
                 searchedStep.has_value(), output);
  if (blocks.tooLong) {
    console::error(pack_messages::kTooLong, plan.shownInput);
    console::error(tooLongDetail(layout, plan.input, std::nullopt));
    return kExitFailure;
  }
  console::endProgressLine();
  // The step searched for stands only for the audio it was searched on.
  if (searchedStep && changedSinceSearch(*searchedStep, plan.shownInput, reader, blocks.audio)) {
    return kExitFailure;
  }
  const std::optional<std::int64_t> statedBytes =
      finishPackedFile(output, plan, layout, factor, blocks, saving);
  if (!statedBytes) {
    console::error(printableName(plan.outputName) + std::string(kExistsForceReplaces));
    return kExitFailure;
  }
  warnOfPacked(plan, layout, reader, blocks, *statedBytes);
  if (line.midpoint && !line.coded) {
    console::warning(plan.outputName, messages::kMidpointNotRecorded);
  }
  return kExitSuccess;
}

// Packs the one file that line names, with its numbers; returns the exit
// status. What it throws is reported by the caller.
int packFile(const CommandLine& line) {
  // Decided from the names alone, before any file is touched.
  const auto planned = planPack(line);
  if (const auto* refusal = std::get_if<std::string_view>(&planned)) {
    const std::string& input = line.positional.front();
    struct stat found {};
    console::error(*refusal);
    console::error(pack_messages::notWavFileDetail(printableName(input), fileKind(input),
                                                   ::stat(input.c_str(), &found) == 0));
    return kExitFailure;
  }
  const PackPlan& plan = std::get<PackPlan>(planned);
  if (plan.input == kStandardInputArgument && ::isatty(STDIN_FILENO) == 1) {
    console::error(messages::kStdinIsTerminal);
    return kExitFailure;
  }
  if (plan.toStdout && !line.force && ::isatty(STDOUT_FILENO) == 1) {
    console::error(messages::kStdoutIsTerminal);
    return kExitFailure;
  }
  return pack(line, plan);
}

// line for one of the files of a run over several: the options' settings
// and that file alone.
CommandLine lineForFile(const CommandLine& line, const std::string& file) {
  CommandLine one = line;
  one.positional = {file};
  return one;
}

// line for one file of a run over several, with numbers, the values that
// --redparam and --factor gave, in place of those given: a value replaced
// is warned of once for the run, not once for each file.
CommandLine lineForFile(const CommandLine& line, const std::string& file, const Numbers& numbers) {
  CommandLine one = lineForFile(line, file);
  if (one.redparamOption) one.redparamOption = numbers.redparam;
  if (one.factorOption) one.factorOption = numbers.factor;
  return one;
}

// Whether every file of a run over several exists; each that does not is
// named, with a hint for a number among them.
bool allFilesExist(const CommandLine& line) {
  bool all = true;
  for (const std::string& file : line.positional) {
    struct stat found {};
    if (::stat(file.c_str(), &found) == 0) continue;
    const FileError missing(FileError::Kind::Open, file, errno);
    all = false;
    if (beginsAsNumber(file)) {
      console::error(pack_messages::numberAmongFiles(printableName(file)));
    } else {
      console::error(missing.prefix(), missing.name(), missing.reason());
    }
  }
  return all;
}

// Whether the files of a run over several each have an output of their
// own; each pair that would share one is named with it.
bool outputsApart(const CommandLine& line) {
  std::vector<std::pair<SavedName, std::string>> outputs;  // and the input that gives it
  bool apart = true;
  for (const std::string& file : line.positional) {
    const auto planned = planPack(lineForFile(line, file));
    // An input without an output is refused when its turn comes.
    const auto* plan = std::get_if<PackPlan>(&planned);
    if (plan == nullptr) continue;
    const SavedName output = savedName(plan->outputName);
    const auto earlier = std::find_if(outputs.begin(), outputs.end(),
                                      [&](const auto& entry) { return entry.first == output; });
    if (earlier != outputs.end()) {
      console::error(pack_messages::sharedOutput(
          printableName(earlier->second), printableName(file), printableName(plan->outputName)));
      apart = false;
    }
    outputs.emplace_back(output, file);
  }
  return apart;
}

// Packs each file of a run over several in turn, after checking them all:
// a file that fails is reported and the next is still packed.
int packSeveralFiles(const CommandLine& line) {
  if (!allFilesExist(line) || !outputsApart(line)) return kExitFailure;
  // The files are no numbers: only the options give them.
  const Numbers numbers = convertNumbers(lineForFile(line, line.positional.front()));
  warnOfNumbers(numbers);
  int status = kExitSuccess;
  for (const std::string& file : line.positional) {
    console::setProgressLabel(file);
    const CommandLine one = lineForFile(line, file, numbers);
    if (runReportingFailures([&] { return packFile(one); }) != kExitSuccess) {
      status = kExitFailure;
    }
  }
  return status;
}

constexpr ProgramTexts kTexts{.name = pack_messages::kProgramName,
                              .help = pack_messages::kHelp,
                              .usage = pack_messages::kUsage};

// A command line without its faults; every allocation of a run happens in
// here.
int packCommandLine(const CommandLine& line) {
  if (line.positional.empty()) return refuseCommandLine(kTexts);
  if (namesSeveralFiles(Program::Pack, line)) return packSeveralFiles(line);
  return packFile(line);
}

}  // namespace

int runPack(int argc, char** argv) {
  return runProgram(
      kTexts, argc, argv,
      [](int count, char** arguments) { return parseCommandLine(Program::Pack, count, arguments); },
      packCommandLine);
}

}  // namespace spq
