#include "unpack_driver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/le_bytes.h"
#include "codec/packed_extent.h"
#include "codec/packed_format.h"
#include "codec/packed_header.h"
#include "codec/wav_header.h"
#include "existing_bytes.h"
#include "files/file_error.h"
#include "files/file_kind.h"
#include "files/output_file.h"
#include "files/printable_name.h"
#include "packed/packed_file.h"
#include "packed/restored_name.h"
#include "program/block_pipeline.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/messages.h"
#include "program/packed_listing.h"
#include "program/packed_scan.h"
#include "program/packed_testing.h"
#include "program/program_prologue.h"
#include "program/replace_question.h"
#include "program/run_guard.h"
#include "program/run_output.h"
#include "program/thread_count.h"
#include "spqz/segment_coder.h"
#include "unpack_messages.h"

namespace spq {
namespace {

// Where the restored file goes: standard output, or a file of this name.
struct Destination {
  bool toStdout = false;
  std::string name;  // the output's name in messages
};

// The destination that the options and the stored name give.
Destination destinationFor(const CommandLine& line, const PackedHeader& stored) {
  if (line.toStdout || (line.outputName && namesStandardOutput(*line.outputName))) {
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

// A packed file as a coded file made from a stream stands for it where the
// restore can be rewritten: the stored header restated to the data size
// that the stream held, as spqpack restates a .SPQ file, and the extent of
// the packed file under that header.
struct Restatement {
  PackedHeader stored;
  packed::Extent extent;
};

// The restatement of a coded file made from a stream, once decoded (before,
// as far as the trailer of a file of known size tells it); none for any
// other file.
std::optional<Restatement> restatement(const PackedFile& reader, const PackedHeader& stored) {
  const std::optional<std::uint32_t> held = reader.heldDataSize();
  const std::optional<std::int64_t> length =
      reader.decodedPackedLength() ? reader.decodedPackedLength() : reader.statedPackedLength();
  if (!held || !length) return std::nullopt;
  PackedHeader restated = stored;
  restated.wavHeader = wav::withDataSize(stored.wavHeader, *held);
  return Restatement{restated, packed::extent(*held, *length)};
}

// One batch of blocks in flight: the values read, or a coded file's
// segment still coded, and the Samples decoded.
struct UnpackBatch {
  int blocks = 0;
  std::vector<int> counts;  // Samples each block gives
  std::array<std::array<std::int16_t, packed::kBlockValues>, kBlocksPerBatch> coefficients;
  // A segment: its number (0: the batch is the values read), its coded
  // body, and what decoding it met.
  std::uint64_t segment = 0;
  std::vector<std::uint8_t> body;
  std::exception_ptr failure;
  std::vector<std::array<std::uint8_t, kDecodedBlockBytes>> samples;
  std::int64_t saturated = 0;
};

// What one thread restores a batch with: its decoder, and room for the
// packed bytes of a segment and one block's values.
struct UnpackTools {
  UnpackTools(double factor, Restore restore) : decoder(factor, defaultKernelPath(), restore) {
    segmentBlocks.reserve(spqz::kSegmentBytes);
  }
  BlockDecoder decoder;
  std::vector<std::uint8_t> segmentBlocks;
  std::array<std::int16_t, packed::kBlockValues> values{};
};

// What restoring the blocks gave.
struct RestoredBlocks {
  packed::Extent extent;
  std::int64_t saturated = 0;  // Samples saturated to the 16-bit range
  std::int64_t size = 0;       // bytes of the restored file, its header included
};

// The blocks of a packed file through the block pipeline: read from reader
// until the data ends or every declared block is read, decoded, and written
// to output (and compared with what existing holds, unless it is none).
class RestoreStage {
 public:
  using Batch = UnpackBatch;
  using Tools = UnpackTools;

  RestoreStage(PackedFile& reader, const PackedHeader& stored, OutputFile& output,
               ExistingBytes* existing)
      : reader_(reader), output_(output), existing_(existing) {
    restored_.extent.declaredSamples = packed::declaredSamples(stored.dataSize());
    declaredBlocks_ = packed::blockCount(restored_.extent.declaredSamples);
  }

  // A stream's batch ends where its bytes do for now: a block waiting for
  // the next is decoded and written first. A coded file's segment is a
  // batch of its own, decoded with its blocks on the thread that takes it.
  BatchRead fill(UnpackBatch& batch) {
    batch.blocks = 0;
    batch.segment = 0;
    batch.failure = nullptr;
    if (reader_.segmentNext()) return fillSegment(batch);
    bool ended = false;
    holdCounts(batch, kBlocksPerBatch);
    while (batch.blocks < kBlocksPerBatch && next_ < declaredBlocks_ && !ended &&
           (batch.blocks == 0 || !nextReadWaits())) {
      const auto i = static_cast<std::size_t>(batch.blocks);
      // A block cut short reads its missing values as zeros.
      const int held = reader_.readBlock(next_, batch.coefficients[i]);
      if (held == 0) {
        ended = true;
        break;
      }
      cutShort_ = held < packed::kBlockValues;
      ended = cutShort_;
      batch.counts[i] = packed::samplesInBlock(restored_.extent.declaredSamples, next_);
      ++batch.blocks;
      ++next_;
    }
    return BatchRead{batch.blocks > 0, ended || batch.blocks == 0 || next_ >= declaredBlocks_};
  }

  static void work(UnpackTools& tools, UnpackBatch& batch) noexcept {
    batch.saturated = 0;
    if (batch.segment != 0) {
      PackedFile::decodeSegment(batch.body, batch.segment, tools.segmentBlocks, batch.failure);
      if (batch.failure) return;
    }
    for (int b = 0; b < batch.blocks; ++b) {
      const auto i = static_cast<std::size_t>(b);
      if (batch.segment != 0) {
        readLE16s(tools.segmentBlocks.data() + i * packed::kBlockBytes, tools.values.size(),
                  tools.values.data());
      }
      const auto& coefficients = batch.segment != 0 ? tools.values : batch.coefficients[i];
      batch.saturated += tools.decoder.decodeBlock(coefficients, batch.samples[i], batch.counts[i]);
    }
  }

  void emit(const UnpackBatch& batch) {
    if (batch.failure) reader_.throwSegmentFailure(batch.failure);
    packed::Extent& extent = restored_.extent;
    for (int b = 0; b < batch.blocks; ++b) {
      const auto i = static_cast<std::size_t>(b);
      // Shown once the block is decoded, before its Samples go out.
      console::progressMark();
      const std::span samples(batch.samples[i].data(),
                              static_cast<std::size_t>(2 * batch.counts[i]));
      output_.write(samples);
      if (existing_ != nullptr) existing_->compare(offset_, samples);
      offset_ += static_cast<std::int64_t>(samples.size());
      ++extent.blocks;
      extent.samples += batch.counts[i];
    }
    restored_.saturated += batch.saturated;
  }

  bool nextReadWaits() { return reader_.wouldWait(); }
  void passOnToReader() { output_.passOnToReader(); }

  // What was restored, once the run is over.
  RestoredBlocks result() const noexcept {
    RestoredBlocks restored = restored_;
    restored.extent.complete =
        restored.extent.samples == restored.extent.declaredSamples && !cutShort_;
    restored.size = offset_;
    return restored;
  }

 private:
  // The next segment, its blocks up to the last one declared; the blocks
  // after those are not restored.
  BatchRead fillSegment(UnpackBatch& batch) {
    const PackedFile::Segment segment = reader_.takeSegment(batch.body);
    batch.segment = segment.number;
    batch.blocks =
        static_cast<int>(std::min<std::int64_t>(segment.blocks, declaredBlocks_ - next_));
    holdCounts(batch, batch.blocks);
    for (int b = 0; b < batch.blocks; ++b) {
      batch.counts[static_cast<std::size_t>(b)] =
          packed::samplesInBlock(restored_.extent.declaredSamples, next_ + b);
    }
    next_ += batch.blocks;
    // A segment that fails to decode ends the run when its turn comes.
    return BatchRead{true, next_ >= declaredBlocks_};
  }

  // Room in batch for the Samples of count blocks (kept as it grows).
  static void holdCounts(UnpackBatch& batch, int count) {
    const auto n = static_cast<std::size_t>(count);
    if (batch.counts.size() < n) batch.counts.resize(n);
    if (batch.samples.size() < n) batch.samples.resize(n);
  }

  PackedFile& reader_;
  OutputFile& output_;
  ExistingBytes* const existing_;
  std::int64_t declaredBlocks_ = 0;
  std::int64_t next_ = 0;                   // the next block read
  std::int64_t offset_ = wav::kHeaderSize;  // of the next Samples in the restored file
  bool cutShort_ = false;
  RestoredBlocks restored_;
};

// The restore that line asks for; without --midpoint or --no-midpoint, the
// one a coded file is marked for (the standard one for a .SPQ).
Restore restoreFor(const CommandLine& line, const PackedFile& reader) {
  const bool midpoint = line.midpointGiven ? line.midpoint : reader.marksMidpoint();
  return midpoint ? Restore::Midpoint : Restore::Standard;
}

// Reads the blocks in order until the data ends or every declared block is
// read, whichever comes first, so that a file cut short (before or during
// the run) or a stream restores what it holds, never beyond it; decodes
// them on the worker threads that threads and the expected extent allow
// (none: on this one) with restore and writes them in order, each after
// its progress mark.
RestoredBlocks restoreBlocks(PackedFile& reader, const PackedHeader& stored,
                             const packed::Extent& expected, int threads, Restore restore,
                             OutputFile& output, ExistingBytes* existing) {
  // A coded file's segments and their blocks are decoded on one pool: the
  // workers and this thread.
  const int workers = reader.segmented() ? segmentWorkersFor(threads, expected.blocks)
                                         : workersFor(threads, expected.blocks);
  RestoreStage stage(reader, stored, output, existing);
  BlockPipeline pipeline(stage, workers,
                         [&] { return std::make_unique<UnpackTools>(stored.factor, restore); });
  pipeline.run();
  return stage.result();
}

// Why the restored file is not written: a message, and the name it is
// about when it names one.
struct Refusal {
  std::string_view message;
  std::optional<std::string> name;
};

// The destination of the packed file packedName, checked before anything
// is created, so that no packed file that the run names is replaced: not
// this one, nor one whose turn is still to come.
std::variant<Destination, Refusal> checkedDestination(const CommandLine& line,
                                                      const std::string& packedName,
                                                      const PackedHeader& stored) {
  const Destination destination = destinationFor(line, stored);
  if (destination.toStdout && !line.force && ::isatty(STDOUT_FILENO) == 1) {
    return Refusal{messages::kStdoutIsTerminal, std::nullopt};
  }
  const auto ontoInput = [&](const std::string& input) {
    return isInputFile(input, destination.name);
  };
  if (destination.toStdout
          ? isStandardOutput(packedName)
          : std::any_of(line.positional.begin(), line.positional.end(), ontoInput)) {
    return Refusal{messages::kWouldOverwriteInput, destination.name};
  }
  // A name that cannot be saved is refused before anything is restored.
  if (!destination.toStdout) checkSavable(destination.name);
  return destination;
}

// The restored names that earlier files of a run wrote, with the packed
// file that each came from.
using RestoredInRun = std::vector<std::pair<std::string, std::string>>;

// Saves output under name unless that holds something else: a file already
// there is kept as it is when it holds exactly the restored bytes, and
// replaced only after a yes at a terminal; a name that another run has taken
// since it was looked at is not replaced. existing is what the name held,
// none with -f. Returns whether the run succeeded.
bool saveRestored(OutputFile& output, const std::string& name, const ExistingBytes* existing,
                  std::int64_t size) {
  if (existing == nullptr) {
    output.commit();
    return true;
  }
  if (existing->found()) {
    // The temporary is removed with the output: the name keeps its file.
    if (existing->holdsExactly(size)) return true;
    if (!mayReplaceAfterAsking(name)) return false;
    // What another run has put there since is not replaced unasked.
    if (!existing->stillAt(name)) {
      console::error(printableName(name) + std::string(kExistsForceReplaces));
      return false;
    }
    output.commit();
    return true;
  }
  if (output.commitUnlessTaken()) return true;
  console::error(printableName(name) + std::string(kExistsForceReplaces));
  return false;
}

// Recreates the WAV file stored in the packed file packedName; returns the
// exit status. A restored name in restoredInRun is not written again; the
// name written is added to it. Throws FileError and std::bad_alloc.
int unpack(const CommandLine& line, const std::string& packedName, RestoredInRun& restoredInRun) {
  // A coded file's segments are decoded in the block pipeline (restoreBlocks).
  PackedFile reader(packedName);
  const std::string shownInput = shownInputName(packedName);
  const ParsedPackedHeader& parsed = reader.header();
  // Only a file that holds the whole header, magic first, is unpacked. A
  // coded file is checked whole first, so that a header damaged in it is
  // reported as the damage it is.
  if (!parsed.legal()) {
    reader.finish();
    console::error(unpack_messages::kIllegalFile);
    // A stream's bytes are gone: only a file is looked at again; of a
    // stream the header read tells whether it began as a packed file.
    const std::string kind = packedName != kStandardInputArgument ? fileKind(packedName)
                             : parsed.hasMagic                    ? "a packed file"
                                                                  : "";
    console::error(unpack_messages::illegalFileDetail(printableName(shownInput), kind));
    return kExitFailure;
  }
  const PackedHeader& stored = parsed.header;
  // Packed files from several folders may store one name: the first one
  // restores it, and no later one of the run replaces that file.
  if (!line.toStdout && !line.outputName) {
    const std::string restoredName = restoredNameFor(stored.storedName());
    const auto earlier =
        std::find_if(restoredInRun.begin(), restoredInRun.end(),
                     [&](const auto& entry) { return entry.first == restoredName; });
    if (earlier != restoredInRun.end()) {
      console::error(unpack_messages::restoredEarlier(
          printableName(shownInput), printableName(restoredName), printableName(earlier->second)));
      return kExitFailure;
    }
  }
  const auto checked = checkedDestination(line, packedName, stored);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) {
    if (refusal->name) {
      console::error(refusal->message, *refusal->name);
    } else {
      console::error(refusal->message);
    }
    return kExitFailure;
  }
  const Destination& destination = std::get<Destination>(checked);
  // Looked at before the output's temporary is made beside it.
  std::optional<ExistingBytes> existing;
  if (!destination.toStdout && !line.force) existing.emplace(destination.name);
  ExistingBytes* const compared = existing ? &*existing : nullptr;
  OutputFile output = openRunOutput(line.quiet, destination.toStdout, destination.name);

  // A coded file made from a stream restores to a file as the packed file
  // with its header restated to the size the stream held: from the start
  // where the trailer of a file of known size tells it.
  const std::optional<Restatement> foreseen =
      output.rewritable() ? restatement(reader, stored) : std::nullopt;
  const PackedHeader& restoring = foreseen ? foreseen->stored : stored;
  // What the file holds now, as far as can be told before reading it: a
  // stream is taken to hold all it declares.
  const packed::Extent expected = foreseen ? foreseen->extent : reader.extent();
  const auto header = restoredHeader(restoring, expected);
  output.write(header);
  console::progressLine(unpack_messages::size(expected.samples));

  const RestoredBlocks restored =
      restoreBlocks(reader, restoring, expected, requestedThreads(line.threads),
                    restoreFor(line, reader), output, compared);
  // A coded file is checked whole, bytes after the blocks restored included.
  reader.finish();
  console::endProgressLine();
  // From a stream the size held is known only now: a file is cut to the
  // samples held (standard output keeps them all). Only fewer samples than
  // were restored can be had so: a stream read on past its placeholder
  // restores under it.
  std::optional<Restatement> restated =
      output.rewritable() ? restatement(reader, restoring) : std::nullopt;
  if (restated && restated->extent.declaredSamples >= restored.extent.declaredSamples) {
    restated.reset();
  }
  const packed::Extent& extent = restated ? restated->extent : restored.extent;
  const std::int64_t size = restated ? wav::kHeaderSize + 2 * extent.samples : restored.size;
  if (restated) output.cut(size);
  // The header written first states what was expected; a file that changed
  // while it was read, or a stream that ended early, restores another count.
  const auto finalHeader = restoredHeader(restated ? restated->stored : restoring, extent);
  const bool headerTrue = finalHeader == header;
  if (!headerTrue && output.rewritable()) output.overwrite(0, finalHeader);
  if (compared != nullptr) compared->compare(0, finalHeader);
  // Noted before the file is saved, so that nothing is allocated after it.
  const bool underStoredName = !line.toStdout && !line.outputName;
  if (underStoredName) restoredInRun.emplace_back(restoredNameFor(stored.storedName()), packedName);
  if (!saveRestored(output, destination.name, compared, size)) {
    if (underStoredName) restoredInRun.pop_back();
    return kExitFailure;
  }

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

constexpr ProgramTexts kTexts{.name = unpack_messages::kProgramName,
                              .help = unpack_messages::kHelp,
                              .usage = unpack_messages::kUsage};

// A command line without its faults; every allocation of a run happens in
// here. Each file is restored in turn, as a run of its own would; a file
// that fails is reported and the next is still restored.
int unpackCommandLine(const CommandLine& line) {
  if (const auto fault =
          examinationFault(line.list, line.test, line.toStdout || line.outputName.has_value())) {
    return refuseCommandLine(kTexts, *fault);
  }
  // Listing and testing take every positional argument as a file.
  if ((line.list || line.test) && !line.positional.empty()) {
    return line.list ? listPackedFiles(line.positional) : testPackedFiles(line.positional);
  }
  if (line.positional.empty()) return refuseCommandLine(kTexts);
  const std::string& first = line.positional.front();
  if (first == kStandardInputArgument && ::isatty(STDIN_FILENO) == 1) {
    console::error(messages::kStdinIsTerminal);
    return kExitFailure;
  }
  const bool severalFiles = namesSeveralFiles(Program::Unpack, line);
  RestoredInRun restoredInRun;
  int status = kExitSuccess;
  for (const std::string& packedName : line.positional) {
    if (severalFiles) console::setProgressLabel(packedName);
    const int fileStatus =
        runReportingFailures([&] { return unpack(line, packedName, restoredInRun); });
    if (fileStatus != kExitSuccess) status = kExitFailure;
  }
  return status;
}

}  // namespace

int runUnpack(int argc, char** argv) {
  return runProgram(
      kTexts, argc, argv,
      [](int count, char** arguments) {
        return parseCommandLine(Program::Unpack, count, arguments);
      },
      unpackCommandLine);
}

}  // namespace spq
