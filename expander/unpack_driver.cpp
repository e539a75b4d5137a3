#include "unpack_driver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "block_decoder.h"
#include "command_line.h"
#include "console.h"
#include "file_error.h"
#include "info_options.h"
#include "messages.h"
#include "output_file.h"
#include "packed_extent.h"
#include "packed_file.h"
#include "packed_format.h"
#include "packed_header.h"
#include "replace_question.h"
#include "restored_name.h"
#include "run_guard.h"
#include "unpack_messages.h"
#include "wav_header.h"

namespace spq {
namespace {

// Where the restored file goes: standard output, or a file of this name.
struct Destination {
  bool toStdout = false;
  std::string name;  // the output's name in messages
};

// The destination that the options and the stored name give.
Destination destinationFor(const CommandLine& line, const PackedHeader& stored) {
  if (line.toStdout) return {true, std::string(kStandardOutputName)};
  // A name given with -o is used as typed, directories included.
  if (line.outputName) return {false, *line.outputName};
  // The stored name only ever chooses a file in the current directory.
  // Refused as the system refuses such names: "" names nothing, "." and ".."
  // a directory.
  const std::string restoredName = restoredNameFor(stored.storedName());
  if (!isPlainFileName(restoredName)) {
    throw FileError(FileError::Kind::Open, restoredName, restoredName.empty() ? ENOENT : EISDIR);
  }
  return {false, restoredName};
}

// What the restored file's header says of its audio: the stored header when
// every declared sample comes from a block wholly present, otherwise the
// same with the sizes of the samples written.
wav::Header restoredHeader(const PackedHeader& stored, const packed::Extent& extent) {
  return extent.complete
             ? stored.wavHeader
             : wav::withDataSize(stored.wavHeader, static_cast<std::uint32_t>(2 * extent.samples));
}

// Decodes the blocks in order until the data ends or every declared block
// is restored, whichever comes first, so that a file cut short (before or
// during the run) or a stream restores what it holds, never beyond it.
// Returns what was restored. Counts the saturated samples into saturated.
packed::Extent restoreBlocks(PackedFile& reader, const PackedHeader& stored, OutputFile& output,
                             std::int64_t& saturated) {
  packed::Extent restored;
  restored.declaredSamples = stored.dataSize() / 2;
  BlockDecoder decoder(stored.factor);
  std::array<std::int16_t, packed::kBlockValues> coefficients{};
  std::array<std::uint8_t, kDecodedBlockBytes> samples{};
  bool cutShort = false;
  const std::int64_t declaredBlocks = packed::blockCount(restored.declaredSamples);
  for (std::int64_t k = 0; k < declaredBlocks && !cutShort; ++k) {
    // A block cut short reads its missing values as zeros.
    const int held = reader.readBlock(k, coefficients);
    if (held == 0) break;
    cutShort = held < packed::kBlockValues;
    const auto count = static_cast<std::int16_t>(std::min<std::int64_t>(
        packed::kBlockSize, restored.declaredSamples - k * packed::kBlockSize));
    saturated += decoder.decodeBlock(coefficients, samples, count);
    // Shown once the block is decoded, before its Samples go out.
    console::progressMark();
    output.write(std::span(samples.data(), static_cast<std::size_t>(2 * count)));
    restored.blocks = k + 1;
    restored.samples += count;
  }
  restored.complete = restored.samples == restored.declaredSamples && !cutShort;
  return restored;
}

// Recreates the WAV file stored in the packed file packedName; returns the
// exit status. Throws FileError and std::bad_alloc.
int unpack(const CommandLine& line, const std::string& packedName) {
  PackedFile reader(packedName);
  const std::string shownInput =
      packedName == kStandardInputArgument ? std::string(kStandardInputName) : packedName;
  const ParsedPackedHeader& parsed = reader.header();
  // Only a file that holds the whole header, magic first, is unpacked.
  if (!parsed.legal()) {
    console::error(unpack_messages::kIllegalFile);
    return kExitFailure;
  }
  const PackedHeader& stored = parsed.header;

  const Destination destination = destinationFor(line, stored);
  if (destination.toStdout && !line.force && ::isatty(STDOUT_FILENO) == 1) {
    console::error(messages::kStdoutIsTerminal);
    return kExitFailure;
  }
  // Checked before anything is created, so the packed file is never replaced.
  if (destination.toStdout ? isStandardOutput(packedName)
                           : isSameFile(packedName, destination.name)) {
    console::error(messages::kWouldOverwriteInput, destination.name);
    return kExitFailure;
  }
  if (!destination.toStdout && !line.force && !mayReplace(destination.name)) {
    console::error(kNotReplaced, destination.name);
    return kExitFailure;
  }

  // What the file holds now, as far as can be told before reading it: a
  // stream is taken to hold all it declares.
  const packed::Extent expected = reader.extent();
  const auto header = restoredHeader(stored, expected);

  OutputFile output =
      destination.toStdout ? OutputFile(kStandardOutput) : OutputFile(destination.name);
  console::setProgress(line.quiet             ? console::Progress::Off
                       : destination.toStdout ? console::Progress::StandardError
                                              : console::Progress::StandardOutput);
  output.write(header);
  console::progressLine(std::string(unpack_messages::kSizePrefix) +
                        std::to_string(expected.samples));

  std::int64_t saturated = 0;
  const packed::Extent restored = restoreBlocks(reader, stored, output, saturated);
  // A coded file is checked whole, bytes after the blocks restored included.
  reader.finish();
  console::endProgressLine();
  // The header written first states what was expected; a file that changed
  // while it was read, or a stream that ended early, restores another count.
  const auto finalHeader = restoredHeader(stored, restored);
  const bool headerTrue = finalHeader == header;
  if (!headerTrue && output.rewritable()) output.overwrite(0, finalHeader);
  output.commit();

  if (!restored.complete) {
    const std::string counts = std::to_string(restored.samples) +
                               std::string(unpack_messages::kShortOf) +
                               std::to_string(restored.declaredSamples);
    if (headerTrue || output.rewritable()) {
      console::warning(shownInput, std::string(unpack_messages::kShortEnds) + counts +
                                       std::string(unpack_messages::kShortEnd));
    } else {
      console::warning(shownInput, std::string(unpack_messages::kShortEnds) + counts +
                                       std::string(unpack_messages::kShortEndStdout) +
                                       std::to_string(expected.samples) +
                                       std::string(unpack_messages::kShortEndStdoutSamples));
    }
  }
  if (saturated > 0) {
    console::warning(shownInput,
                     ": " + std::to_string(saturated) + std::string(unpack_messages::kSaturated));
  }
  return kExitSuccess;
}

// The whole command line; every allocation of a run happens in here.
int unpackCommandLine(int argc, char** argv) {
  const auto parsed = parseCommandLine(Program::Unpack, argc, argv);
  if (const auto* fault = std::get_if<CommandLineFault>(&parsed)) {
    console::error(fault->message);
    console::error(unpack_messages::kUsage);
    return kExitFailure;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (answerInfoOption(line, unpack_messages::kProgramName, unpack_messages::kHelp)) {
    return kExitSuccess;
  }
  if (line.positional.empty()) {
    console::error(unpack_messages::kUsage);
    return kExitFailure;
  }
  const std::string& packedName = line.positional.front();
  if (packedName == kStandardInputArgument && ::isatty(STDIN_FILENO) == 1) {
    console::error(messages::kStdinIsTerminal);
    return kExitFailure;
  }
  return unpack(line, packedName);
}

}  // namespace

int runUnpack(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] { return unpackCommandLine(argc, argv); });
}

}  // namespace spq
