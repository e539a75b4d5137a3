#include "unpack_driver.h"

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
#include <variant>

#include "batch_workers.h"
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
#include "packed_listing.h"
#include "packed_scan.h"
#include "packed_testing.h"
#include "replace_question.h"
#include "restored_name.h"
#include "run_guard.h"
#include "thread_count.h"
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
  if (line.toStdout || (line.outputName && linksToStandardOutput(*line.outputName))) {
    return {true, std::string(kStandardOutputName)};
  }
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

// One batch of blocks in flight: the values read and the Samples decoded.
struct UnpackBatch {
  int blocks = 0;
  std::array<int, kBlocksPerBatch> counts;  // Samples each block gives
  std::array<std::array<std::int16_t, packed::kBlockValues>, kBlocksPerBatch> coefficients;
  std::array<std::array<std::uint8_t, kDecodedBlockBytes>, kBlocksPerBatch> samples;
  std::int64_t saturated = 0;
};

// The batches in flight and one decoder per thread that decodes them.
using DecodingRing = CodingRing<UnpackBatch, BlockDecoder>;

void decodeBatch(void* context, int coder, int slot) noexcept {
  DecodingRing& ring = *static_cast<DecodingRing*>(context);
  UnpackBatch& batch = ring.batch(slot);
  BlockDecoder& decoder = ring.coder(coder);
  batch.saturated = 0;
  for (int b = 0; b < batch.blocks; ++b) {
    const auto i = static_cast<std::size_t>(b);
    batch.saturated +=
        decoder.decodeBlock(batch.coefficients[i], batch.samples[i], batch.counts[i]);
  }
}

// What restoring the blocks gave.
struct RestoredBlocks {
  packed::Extent extent;
  std::int64_t saturated = 0;  // Samples saturated to the 16-bit range
};

// Reads the blocks in order until the data ends or every declared block is
// read, whichever comes first, so that a file cut short (before or during
// the run) or a stream restores what it holds, never beyond it; decodes
// them on the worker threads that threads and the expected extent allow
// (none: on this one) with restore and writes them in order, each after
// its progress mark.
RestoredBlocks restoreBlocks(PackedFile& reader, const PackedHeader& stored,
                             const packed::Extent& expected, int threads, Restore restore,
                             OutputFile& output) {
  const int workers = workersFor(threads, expected.blocks);
  // Everything the workers use is made before they start.
  DecodingRing ring(workers, [&] {
    return std::make_unique<BlockDecoder>(stored.factor, defaultKernelPath(), restore);
  });
  BatchWorkers coders(workers, decodeBatch, &ring);

  RestoredBlocks restored;
  packed::Extent& extent = restored.extent;
  extent.declaredSamples = packed::declaredSamples(stored.dataSize());
  const std::int64_t declaredBlocks = packed::blockCount(extent.declaredSamples);
  bool cutShort = false;
  std::int64_t next = 0;  // the next block read
  const auto read = [&](int slot) {
    // Every block read so far is written: a reader downstream gets them
    // while the stream keeps this run waiting.
    if (reader.wouldWait()) output.passOnToReader();
    UnpackBatch& batch = ring.batch(slot);
    batch.blocks = 0;
    bool ended = false;
    // A stream's batch ends where its bytes do for now: a block waiting for
    // the next is decoded and written first.
    while (batch.blocks < kBlocksPerBatch && next < declaredBlocks && !ended &&
           (batch.blocks == 0 || !reader.wouldWait())) {
      const auto i = static_cast<std::size_t>(batch.blocks);
      // A block cut short reads its missing values as zeros.
      const int held = reader.readBlock(next, batch.coefficients[i]);
      if (held == 0) {
        ended = true;
        break;
      }
      cutShort = held < packed::kBlockValues;
      ended = cutShort;
      batch.counts[i] = packed::samplesInBlock(extent.declaredSamples, next);
      ++batch.blocks;
      ++next;
    }
    return BatchRead{batch.blocks > 0, ended || batch.blocks == 0 || next >= declaredBlocks};
  };
  const auto write = [&](int slot) {
    const UnpackBatch& batch = ring.batch(slot);
    for (int b = 0; b < batch.blocks; ++b) {
      const auto i = static_cast<std::size_t>(b);
      // Shown once the block is decoded, before its Samples go out.
      console::progressMark();
      output.write(
          std::span(batch.samples[i].data(), static_cast<std::size_t>(2 * batch.counts[i])));
      ++extent.blocks;
      extent.samples += batch.counts[i];
    }
    restored.saturated += batch.saturated;
  };
  codeInOrder(coders, read, write, [&] { return reader.wouldWait(); });
  extent.complete = extent.samples == extent.declaredSamples && !cutShort;
  return restored;
}

// Why the restored file is not written: a message, and the name it is
// about when it names one.
struct Refusal {
  std::string_view message;
  std::optional<std::string> name;
};

// The destination of the packed file packedName, checked before anything
// is created, so that the packed file is never replaced.
std::variant<Destination, Refusal> checkedDestination(const CommandLine& line,
                                                      const std::string& packedName,
                                                      const PackedHeader& stored) {
  const Destination destination = destinationFor(line, stored);
  if (destination.toStdout && !line.force && ::isatty(STDOUT_FILENO) == 1) {
    return Refusal{messages::kStdoutIsTerminal, std::nullopt};
  }
  if (destination.toStdout ? isStandardOutput(packedName)
                           : isInputFile(packedName, destination.name)) {
    return Refusal{messages::kWouldOverwriteInput, destination.name};
  }
  // What the name holds is checked before the question: a name that cannot
  // be saved is refused without one.
  if (!destination.toStdout) checkSavable(destination.name);
  if (!destination.toStdout && !line.force && !mayReplace(destination.name)) {
    return Refusal{kNotReplaced, destination.name};
  }
  return destination;
}

// The restored file's output, with the progress sent where it does not mix
// with it.
OutputFile openOutput(const CommandLine& line, const Destination& destination) {
  console::setProgress(line.quiet             ? console::Progress::Off
                       : destination.toStdout ? console::Progress::StandardError
                                              : console::Progress::StandardOutput);
  return destination.toStdout ? OutputFile(kStandardOutput) : OutputFile(destination.name);
}

// Recreates the WAV file stored in the packed file packedName; returns the
// exit status. Throws FileError and std::bad_alloc.
int unpack(const CommandLine& line, const std::string& packedName) {
  PackedFile reader(packedName);
  const std::string shownInput = shownInputName(packedName);
  const ParsedPackedHeader& parsed = reader.header();
  // Only a file that holds the whole header, magic first, is unpacked. A
  // coded file is checked whole first, so that a header damaged in it is
  // reported as the damage it is.
  if (!parsed.legal()) {
    reader.finish();
    console::error(unpack_messages::kIllegalFile);
    return kExitFailure;
  }
  // spqunpack *.SPQ restores the first file only: each argument left is
  // named, so that none is passed over without a word (once the packed file
  // is one, as spqpack warns once its input is).
  for (std::size_t i = 1; i < line.positional.size(); ++i) {
    console::warning('"' + line.positional[i] + '"', unpack_messages::kIgnored);
  }
  const PackedHeader& stored = parsed.header;
  const auto checked = checkedDestination(line, packedName, stored);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) {
    if (refusal->name) {
      console::error(refusal->message, *refusal->name);
    } else {
      console::error(refusal->message);
    }
    return kExitFailure;
  }
  OutputFile output = openOutput(line, std::get<Destination>(checked));

  // What the file holds now, as far as can be told before reading it: a
  // stream is taken to hold all it declares.
  const packed::Extent expected = reader.extent();
  const auto header = restoredHeader(stored, expected);
  output.write(header);
  console::progressLine(unpack_messages::size(expected.samples));

  const RestoredBlocks restored =
      restoreBlocks(reader, stored, expected, requestedThreads(line.threads),
                    line.midpoint ? Restore::Midpoint : Restore::Standard, output);
  // A coded file is checked whole, bytes after the blocks restored included.
  reader.finish();
  console::endProgressLine();
  // The header written first states what was expected; a file that changed
  // while it was read, or a stream that ended early, restores another count.
  const auto finalHeader = restoredHeader(stored, restored.extent);
  const bool headerTrue = finalHeader == header;
  if (!headerTrue && output.rewritable()) output.overwrite(0, finalHeader);
  output.commit();

  const packed::Extent& extent = restored.extent;
  if (!extent.complete && (headerTrue || output.rewritable())) {
    console::warning(shownInput,
                     unpack_messages::endsEarly(extent.samples, extent.declaredSamples));
  } else if (!extent.complete) {
    console::warning(shownInput, unpack_messages::endsEarlyOnStandardOutput(
                                     extent.samples, extent.declaredSamples, expected.samples));
  }
  if (restored.saturated > 0) {
    console::warning(shownInput, unpack_messages::saturatedSamples(restored.saturated));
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
  if (const auto fault =
          examinationFault(line.list, line.test, line.toStdout || line.outputName.has_value())) {
    console::error(*fault);
    console::error(unpack_messages::kUsage);
    return kExitFailure;
  }
  // Listing and testing take every positional argument as a file.
  if ((line.list || line.test) && !line.positional.empty()) {
    return line.list ? listPackedFiles(line.positional) : testPackedFiles(line.positional);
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
