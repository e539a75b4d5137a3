#include "pack_driver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "block_encoder.h"
#include "command_line.h"
#include "console.h"
#include "decimal_number.h"
#include "info_options.h"
#include "messages.h"
#include "name_field.h"
#include "output_file.h"
#include "pack_messages.h"
#include "packed_format.h"
#include "packed_header.h"
#include "packed_name.h"
#include "packed_output.h"
#include "printable_name.h"
#include "refusal.h"
#include "run_guard.h"
#include "target_snr.h"
#include "wav_file.h"
#include "wav_layout.h"

namespace spq {
namespace {

constexpr double kDefaultRedparam = 1.0;
constexpr double kDefaultFactor = 1.0;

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
};

// The shortest text that reads back as value ("1", "0.001", "inf").
std::string shown(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// Notes a warning when argument, converted to number, is not a plain decimal
// number; used is the value that the run goes on with.
void checkNumber(std::vector<ArgumentWarning>& warnings, std::string_view argument,
                 const DecimalNumber& number, std::string_view role, double used) {
  std::string problem;
  if (!number.whole) {
    problem = pack_messages::kNotWhollyANumber;
  } else if (number.outOfRange) {
    problem = pack_messages::kBeyondDoubleRange;
  } else {
    return;
  }
  problem += role;
  problem += shown(used);
  problem += pack_messages::kIsUsed;
  warnings.push_back({quoted(argument), std::move(problem)});
}

// redparam and factor from the positional arguments after the input name.
// Nothing here can fail; the warnings only describe what the values are.
Numbers convertNumbers(const std::vector<std::string>& positional) {
  Numbers numbers;
  if (positional.size() >= 2) {
    const DecimalNumber redparam = decimalNumber(positional[1]);
    numbers.redparam = redparam.value;
    checkNumber(numbers.warnings, positional[1], redparam, pack_messages::kRedparamRole,
                numbers.redparam);
  }
  if (positional.size() >= 3) {
    const DecimalNumber factor = decimalNumber(positional[2]);
    numbers.factor = factor.value;
    // Only this comparison: a NaN factor stays as it is.
    if (numbers.factor <= 0) numbers.factor = kDefaultFactor;
    checkNumber(numbers.warnings, positional[2], factor, pack_messages::kFactorRole,
                numbers.factor);
  }
  for (std::size_t i = 3; i < positional.size(); ++i) {
    numbers.warnings.push_back({quoted(positional[i]), std::string(pack_messages::kIgnored)});
  }
  return numbers;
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
  NameField nameField;
};

// The plan for line, or the message that refuses it.
std::variant<PackPlan, std::string_view> planPack(const CommandLine& line) {
  const std::string& input = line.positional.front();
  const bool fromStdin = input == kStandardInputArgument;
  const std::string_view stored = line.storedName ? std::string_view(*line.storedName)
                                  : fromStdin     ? pack_messages::kStdinStoredName
                                                  : std::string_view(input);
  PackPlan plan{
      input, fromStdin ? std::string(kStandardInputName) : input, false, {}, NameField(stored)};
  if (line.toStdout || (fromStdin && !line.outputName)) {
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

// The warning for an input that holds less audio than its data chunk
// declares: declared and held bytes, those packed, and what the stored
// header says of them: the bytes packed, unless it went out to output
// stating headerBytes and could not be restated.
std::string shortInputProblem(const WavLayout& layout, std::int64_t held, std::int64_t packed,
                              std::int64_t headerBytes, std::string_view output) {
  std::string problem = std::string(pack_messages::kShortDeclares) +
                        std::to_string(layout.declaredSize) +
                        std::string(pack_messages::kShortHolds) + std::to_string(held) +
                        std::string(pack_messages::kShortPacked) + std::to_string(packed);
  if (headerBytes != packed) {
    problem += std::string(pack_messages::kShortPackedWrittenTo) + printableName(output) +
               std::string(pack_messages::kShortPackedStillDeclares) + std::to_string(headerBytes);
  } else {
    problem += pack_messages::kShortPackedEnd;
  }
  return problem;
}

// Steps from opening the input to closing the output; what they throw is
// reported by the caller.
int pack(const CommandLine& line, const PackPlan& plan) {
  const std::string& input = plan.input;
  WAVFile reader(input, packed::kBlockSize);

  // Saving the output replaces the file of its name; when that is the input,
  // that would lose the very data to be packed.
  if (plan.toStdout ? isStandardOutput(input) : isSameFile(input, plan.outputName)) {
    console::error(messages::kWouldOverwriteInput, plan.outputName);
    return kExitFailure;
  }
  // Examined before the output exists, so a refused input leaves nothing.
  const WavLayout layout = readWavLayout(reader);
  if (layout.kind == WavLayout::Kind::NotWav) {
    console::error(pack_messages::kNotRiffWave, plan.shownInput);
    console::error(notWavDetail(layout, input));
    return kExitFailure;
  }
  if (layout.kind == WavLayout::Kind::NotPcm16) {
    console::error(pack_messages::kNotPcm16, plan.shownInput);
    console::error(notPcm16Detail(layout, input));
    return kExitFailure;
  }
  // The stored header states the audio's size in 32 bits. A stream's
  // length is known only once it has been read (below).
  if (layout.lengthKnown && !fitsPackedFile(layout.heldSamples())) {
    console::error(pack_messages::kTooLong, plan.shownInput);
    console::error(tooLongDetail(layout, input, layout.heldSize));
    return kExitFailure;
  }
  // With --snr the step is searched for first, in passes over the input, so
  // that a target out of reach leaves nothing behind.
  const std::optional<double> searchedStep =
      line.targetSnr ? stepForTargetSnr(line, plan.shownInput, reader, layout) : std::nullopt;
  if (line.targetSnr && !searchedStep) return kExitFailure;
  OutputFile file = plan.toStdout ? OutputFile(kStandardOutput) : OutputFile(plan.outputName);
  PackedOutput output(file, line.coded);
  console::setProgress(line.quiet      ? console::Progress::Off
                       : plan.toStdout ? console::Progress::StandardError
                                       : console::Progress::StandardOutput);

  // Converted only once the output exists; no conversion can fail.
  const Numbers numbers = convertNumbers(line.positional);
  const double redparam = line.targetSnr ? targetSnrRedparam(line.positional) : numbers.redparam;
  const double factor = searchedStep.value_or(numbers.factor);

  // The samples packed are those the file holds, up to the declared size. A
  // canonical, complete file keeps its header byte for byte; any other
  // header states what was packed.
  const std::int64_t total = layout.heldSamples();
  const bool canonical = layout.kind == WavLayout::Kind::Canonical;
  const auto header = canonical && layout.complete()
                          ? layout.header
                          : wav::withDataSize(layout.header, static_cast<std::uint32_t>(2 * total));
  output.write(serialize(PackedHeader{plan.nameField.bytes(), factor, header}));

  if (!canonical) console::warning(plan.shownInput, pack_messages::kNotCanonical);
  if (plan.nameField.shortened()) {
    console::warning(plan.shownInput, std::string(pack_messages::kNameShortened) +
                                          printableName(plan.nameField.storedName()));
  }
  for (const ArgumentWarning& w : numbers.warnings) console::warning(w.argument, w.problem);

  // The reader's data start moves to the data chunk's first byte, wherever
  // the chunks put it (never before byte 44: the format chunk comes first).
  // A canonical file's data already starts there.
  if (layout.dataOffset != reader.dataStart()) {
    reader.startDataAt(layout.dataOffset);
  }
  BlockEncoder encoder(redparam, factor);
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  std::int64_t packedSamples = 0;
  // Coefficient parts limited to +-32767, over all blocks.
  std::int64_t limited = 0;
  for (std::int64_t position = 0; position < total; position += packed::kBlockSize) {
    const auto count =
        static_cast<std::int16_t>(std::min<std::int64_t>(packed::kBlockSize, total - position));
    // Only a stream, whose length was not known, can end before its data
    // chunk does; its last block holds what the stream still gave.
    const int delivered = reader.readSamples(position, count);
    if (delivered == 0) break;
    if (!fitsPackedFile(packedSamples + delivered)) {
      console::error(pack_messages::kTooLong, plan.shownInput);
      console::error(tooLongDetail(layout, input, std::nullopt));
      return kExitFailure;
    }
    limited +=
        encoder.encodeBlock(std::span(reader.buffer(), static_cast<std::size_t>(delivered)), block);
    // Shown once the block is encoded, before its bytes go out.
    console::progressMark();
    output.write(block);
    packedSamples += delivered;
    if (delivered < count) break;
  }
  console::endProgressLine();
  // A stream that ended before its data chunk did: the header written first
  // still states the size it declared, so it is restated for what was packed
  // (standard output cannot be rewritten: the warning says so instead).
  const bool restate = packedSamples < total;
  if (restate && output.rewritable()) {
    const PackedHeader restated{
        plan.nameField.bytes(), factor,
        wav::withDataSize(layout.header, static_cast<std::uint32_t>(2 * packedSamples))};
    output.overwrite(0, serialize(restated));
  }
  output.commit();

  if (packedSamples != layout.declaredSamples()) {
    const std::int64_t held = reader.truncated() ? 2 * packedSamples : layout.heldSize;
    // The data size in the header written, when it could not be restated.
    const std::int64_t headerBytes =
        restate && !output.rewritable() ? wav::dataSize(header) : 2 * packedSamples;
    console::warning(plan.shownInput, shortInputProblem(layout, held, 2 * packedSamples,
                                                        headerBytes, plan.outputName));
  }
  if (limited > 0) {
    console::warning(plan.shownInput,
                     ": " + std::to_string(limited) + std::string(pack_messages::kLimited));
  }
  return kExitSuccess;
}

// The whole command line; every allocation of a run happens in here.
int packCommandLine(int argc, char** argv) {
  const auto parsed = parseCommandLine(Program::Pack, argc, argv);
  if (const auto* fault = std::get_if<CommandLineFault>(&parsed)) {
    console::error(fault->message);
    console::error(pack_messages::kUsage);
    return kExitFailure;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (answerInfoOption(line, pack_messages::kProgramName, pack_messages::kHelp)) {
    return kExitSuccess;
  }
  if (line.positional.empty()) {
    console::error(pack_messages::kUsage);
    return kExitFailure;
  }

  // Decided from the names alone, before any file is touched.
  const auto planned = planPack(line);
  if (const auto* refusal = std::get_if<std::string_view>(&planned)) {
    console::error(*refusal);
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

}  // namespace

int runPack(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] { return packCommandLine(argc, argv); });
}

}  // namespace spq
