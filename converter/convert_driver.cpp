#include "convert_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/packed_format.h"
#include "codec/packed_header.h"
#include "coded_name.h"
#include "convert_messages.h"
#include "convert_options.h"
#include "files/file_error.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/printable_name.h"
#include "files/saved_name.h"
#include "packed/output_file_sink.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/info_options.h"
#include "program/messages.h"
#include "program/packed_listing.h"
#include "program/packed_testing.h"
#include "program/program_prologue.h"
#include "program/run_guard.h"
#include "program/thread_count.h"
#include "spqz/coded_decoder.h"
#include "spqz/coded_encoder.h"
#include "spqz/coded_error.h"
#include "spqz/coded_format.h"
#include "threads/segment_threads.h"

namespace spq {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// An input file read from its start to its end, in order; a stream's
// bytes as they arrive.
class FileSource : public spqz::ByteSource {
 public:
  explicit FileSource(InputFile& file) : file_(file) {}
  std::size_t read(std::span<std::uint8_t> into) override {
    const std::size_t n = file_.readSome(position_, into.data(), into.size());
    position_ += static_cast<std::int64_t>(n);
    return n;
  }
  // How many bytes were read so far.
  std::int64_t bytesRead() const noexcept { return position_; }
  // True when the next read would wait for a stream to deliver more.
  bool wouldWait() const noexcept override { return file_.wouldWait(1); }

 private:
  InputFile& file_;
  std::int64_t position_ = 0;
};

// Bytes handed out again after a first look at them, then the rest.
class PeekedSource : public spqz::ByteSource {
 public:
  PeekedSource(std::span<const std::uint8_t> first, spqz::ByteSource& rest)
      : first_(first), rest_(rest) {}
  std::size_t read(std::span<std::uint8_t> into) override {
    if (first_.empty()) return rest_.read(into);
    const std::size_t n = std::min(into.size(), first_.size());
    std::copy_n(first_.begin(), n, into.begin());
    first_ = first_.subspan(n);
    return n;
  }
  bool wouldWait() const override { return first_.empty() && rest_.wouldWait(); }

 private:
  std::span<const std::uint8_t> first_;
  spqz::ByteSource& rest_;
};

void pump(spqz::ByteSource& from, spqz::ByteSink& to) {
  std::vector<std::uint8_t> chunk(kChunkBytes);
  while (const std::size_t n = from.read(chunk)) to.write(std::span(chunk.data(), n));
}

// Codes or restores everything that source holds into output. Throws
// CodedError when restoring from damaged data. Returns true when the coded
// file restored is marked for the midpoint restore, which the packed file
// cannot record.
bool convert(const ConvertOptions& options, spqz::ByteSource& source, const FileSource& input,
             OutputFile& output) {
  OutputFileSink sink(output);
  if (options.decode) {
    // Each block goes out as soon as it is decoded; what is written is
    // passed on to a reader downstream while the input keeps this run
    // waiting.
    // The calling thread decodes segments too.
    SegmentThreads threads(requestedThreads(options.threads) - 1);
    spqz::CodedDecoder decoder(source, &threads);
    std::vector<std::uint8_t> chunk(kChunkBytes);
    // The packed header, kept for its restatement.
    std::array<std::uint8_t, packed::kHeaderSize> header{};
    std::size_t headerHeld = 0;
    while (const std::size_t n = decoder.read(chunk)) {
      const std::size_t toHeader = std::min(n, header.size() - headerHeld);
      std::copy_n(chunk.begin(), toHeader,
                  header.begin() + static_cast<std::ptrdiff_t>(headerHeld));
      headerHeld += toHeader;
      sink.write(std::span(chunk.data(), n));
      if (input.wouldWait()) output.passOnToReader();
    }
    // A coded file made from a stream records the size the stream held:
    // a file gets the header restated, as spqpack writes it to a file.
    const std::optional<std::uint32_t> held = decoder.heldDataSize();
    if (held && output.rewritable() && headerHeld == header.size()) {
      output.overwrite(0, withDataSize(header, *held));
    }
    return decoder.marksMidpoint();
  }
  SegmentThreads threads(requestedThreads(options.threads) - 1);
  spqz::CodedEncoder encoder(sink, {spqz::kVersion, options.midpoint}, &threads);
  pump(source, encoder);
  encoder.finish();
  return false;
}

// True when a regular file, found as opened at the start, is no longer what
// was read from it: another size than the bytes read, or written since (cut
// and written again, say). Coded or restored from, it would stand for a file
// that never was, and removing it could lose what was written after.
// A file of the kernel's (/proc/self/status) states 0 bytes before and after
// and holds more: its size tells nothing.
bool changedWhileRead(const struct stat& opened, const InputFile& input, std::int64_t bytesRead) {
  if (!S_ISREG(opened.st_mode)) return false;
  const struct stat now = input.status();
  const bool statesNoSize = opened.st_size == 0 && now.st_size == 0;
  return (input.size() != bytesRead && !statesNoSize) ||
         now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec;
}

// True when name no longer names the file that was read, found as opened
// at the start: another file was saved under it (by a rename, as editors
// save), or the folder it lies in was moved and another put in its place.
// Removing it would lose a file that was never converted. (A name that is
// gone is left to the removal to report.)
bool replacedWhileRead(const std::string& name, const struct stat& opened) {
  struct stat now {};
  return ::stat(name.c_str(), &now) == 0 &&
         (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino);
}

// True when standard output is the very file that input (or for "-",
// standard input) reads: the output appended to it would be read back as
// more input. A device such as /dev/null may be both, harmlessly.
bool writesIntoInput(const std::string& input) {
  struct stat output {};
  return ::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && isStandardOutput(input);
}

void report(std::string_view name, std::string_view problem) {
  console::error(printableName(name) + std::string(problem));
}

void warn(const ConvertOptions& options, std::string_view name, std::string_view problem) {
  if (!options.quiet) console::warning(name, problem);
}

// The output's name for input, or nothing (reported) when there is none.
std::optional<std::string> outputNameFor(const ConvertOptions& options, const std::string& input) {
  if (options.output) return options.output;
  if (options.decode) {
    std::optional<std::string> name = packedNameForCoded(input);
    if (!name) report(input, convert_messages::kUnknownSuffix);
    return name;
  }
  if (hasCodedSuffix(input)) {
    report(input, convert_messages::kAlreadyHasSuffix);
    return std::nullopt;
  }
  return codedNameFor(input);
}

// Where one conversion reads and writes, and what becomes of its input.
struct Route {
  bool fromStdin = false;
  bool toStdout = false;
  std::string shownName;                  // the input as messages name it
  std::optional<std::string> outputName;  // none for standard output
  bool removesInput = false;              // once its output is saved
};

// The route for name (or "-"); nothing, once it has said why, when no
// conversion may start: a terminal to read or to fill, standard output
// that is the input, no name for the output, an input that is no regular
// file and would be removed. Told before the input is opened, which for a
// FIFO would wait for a writer.
std::optional<Route> routeFor(const ConvertOptions& options, const std::string& name) {
  Route route;
  route.fromStdin = name == kStandardInputArgument;
  route.shownName = shownInputName(name);
  route.toStdout = options.toStdout || (route.fromStdin && !options.output) ||
                   (options.output && namesStandardOutput(*options.output));
  if (route.fromStdin && isatty(STDIN_FILENO) == 1) {
    console::error(messages::kStdinIsTerminal);
    return std::nullopt;
  }
  if (route.toStdout && !options.force && isatty(STDOUT_FILENO) == 1) {
    console::error(convert_messages::kTerminalOutput);
    return std::nullopt;
  }
  if (route.toStdout && writesIntoInput(name)) {
    console::error(messages::kWouldOverwriteInput, kStandardOutputName);
    return std::nullopt;
  }
  if (!route.toStdout) {
    route.outputName = outputNameFor(options, name);
    if (!route.outputName) return std::nullopt;
  }
  // Only a regular file is replaced by its output: a FIFO or a device (or a
  // link to one) is not the data it delivers, and is never removed. (A
  // directory is refused when it is opened, as no input at all.)
  route.removesInput = !options.keep && !route.toStdout && !route.fromStdin;
  struct stat named {};
  if (route.removesInput && ::stat(name.c_str(), &named) == 0 && !S_ISREG(named.st_mode) &&
      !S_ISDIR(named.st_mode)) {
    report(name, convert_messages::kNotRegularFile);
    return std::nullopt;
  }
  return route;
}

// As many of the input's first bytes as a magic has, or all it holds when
// it is shorter.
std::span<const std::uint8_t> readStart(FileSource& source,
                                        std::array<std::uint8_t, spqz::kMagic.size()>& start) {
  std::size_t held = 0;
  while (held < start.size()) {
    const std::size_t n = source.read(std::span(start).subspan(held));
    if (n == 0) break;
    held += n;
  }
  return std::span<const std::uint8_t>(start.data(), held);
}

// False, once it has said why, when the input's first bytes or the output's
// name refuse the conversion before anything is created: a coded file to
// code again (without -f), no coded file to restore, an output that is the
// input or exists (without -f). Warns of a file to code that is no packed
// file.
bool startAccepted(const ConvertOptions& options, const Route& route, const std::string& name,
                   std::span<const std::uint8_t> firstBytes) {
  if (!options.decode && spqz::hasCodedMagic(firstBytes) && !options.force) {
    report(route.shownName, convert_messages::kAlreadyCoded);
    return false;
  }
  if (options.decode && !spqz::hasCodedMagic(firstBytes)) {
    report(route.shownName, std::string(": ") + std::string(spqz::CodedError::describe(
                                                    spqz::CodedError::Kind::NotCoded)));
    return false;
  }
  if (route.outputName) {
    if (!route.fromStdin && isSameFile(name, *route.outputName)) {
      console::error(messages::kWouldOverwriteInput, *route.outputName);
      return false;
    }
    // A name that cannot be looked up (too long, say) is no existing file;
    // creating the output tells why.
    struct stat existing {};
    if (!options.force && ::lstat(route.outputName->c_str(), &existing) == 0) {
      report(*route.outputName, convert_messages::kOutputExists);
      return false;
    }
  }
  if (!options.decode && !packed::hasPackedMagic(firstBytes)) {
    warn(options, route.shownName, convert_messages::kNotPacked);
  }
  return true;
}

// Codes or restores source into the route's output and saves it; false,
// once it has said why, when the output is not saved: damaged coded data,
// an input that changed while it was read, an output name that another run
// took meanwhile (without -f). opened is the input as it was opened.
bool writeOutput(const ConvertOptions& options, const Route& route, const InputFile& input,
                 const FileSource& fileSource, const struct stat& opened,
                 spqz::ByteSource& source) {
  // As gzip: the output of a named file stands for it, with its owner (when
  // run as root) and its times.
  const bool standsForInput = !route.toStdout && !route.fromStdin && S_ISREG(opened.st_mode);
  try {
    // The output holds the input's data, so it is open to no more users than
    // the input file is.
    OutputFile output = route.toStdout            ? OutputFile(kStandardOutput)
                        : S_ISREG(opened.st_mode) ? OutputFile(*route.outputName, opened.st_mode)
                                                  : OutputFile(*route.outputName);
    if (standsForInput) output.takeOwnerOf(opened);
    const bool midpointLost = convert(options, source, fileSource, output);
    if (changedWhileRead(opened, input, fileSource.bytesRead())) {
      report(route.shownName, convert_messages::kChangedWhileRead);
      return false;
    }
    if (const int error = standsForInput ? output.takeTimesOf(opened) : 0; error != 0) {
      warn(options, *route.outputName,
           std::string(convert_messages::kTimesNotKept) + ": " + std::strerror(error));
    }
    // Without -f, neither is an output that another run saved meanwhile.
    if (options.force) {
      output.commit();
    } else if (!output.commitUnlessTaken()) {
      report(*route.outputName, convert_messages::kOutputExists);
      return false;
    }
    if (midpointLost) {
      warn(options, route.outputName ? *route.outputName : std::string(kStandardOutputName),
           messages::kMidpointNotRecorded);
    }
  } catch (const spqz::CodedError& failure) {
    report(route.shownName, std::string(": ") + failure.what());
    return false;
  }
  return true;
}

// The outputs that earlier files of a run wrote, with the input that each
// came from.
using WrittenInRun = std::vector<std::pair<SavedName, std::string>>;

// Whether the route's output is one that an earlier file of the run wrote:
// replacing it would lose that file, whose input is gone. Said when it is.
bool writtenEarlier(const Route& route, const WrittenInRun& written) {
  if (!route.outputName) return false;
  const SavedName output = savedName(*route.outputName);
  const auto earlier = std::find_if(written.begin(), written.end(),
                                    [&](const auto& entry) { return entry.first == output; });
  if (earlier == written.end()) return false;
  console::error(convert_messages::writtenEarlier(printableName(route.shownName),
                                                  printableName(*route.outputName),
                                                  printableName(earlier->second)));
  return true;
}

// Converts one file (or standard input, for "-"); true on success. An
// output in written is not written again; a saved one is added to it.
// Throws FileError and std::bad_alloc.
bool convertFile(const ConvertOptions& options, const std::string& name, WrittenInRun& written) {
  const std::optional<Route> route = routeFor(options, name);
  if (!route || writtenEarlier(*route, written)) return false;

  InputFile input(name);
  const struct stat opened = input.status();
  FileSource fileSource(input);
  // The magic tells what the input is before anything is created.
  std::array<std::uint8_t, spqz::kMagic.size()> start{};
  const std::span<const std::uint8_t> firstBytes = readStart(fileSource, start);
  if (!startAccepted(options, *route, name, firstBytes)) return false;

  PeekedSource source(firstBytes, fileSource);
  if (!writeOutput(options, *route, input, fileSource, opened, source)) return false;
  if (route->outputName) written.emplace_back(savedName(*route->outputName), route->shownName);

  // Written to after the last look above, it keeps what the output lacks.
  if (changedWhileRead(opened, input, fileSource.bytesRead()) ||
      (route->removesInput && replacedWhileRead(name, opened))) {
    report(route->shownName, convert_messages::kChangedWhileRead);
    return false;
  }
  // As gzip: the input goes once its output is complete, unless it is kept
  // (-k) or was written out (-c).
  if (route->removesInput && ::unlink(name.c_str()) != 0) {
    warn(options, name, std::string(convert_messages::kNotRemoved) + ": " + std::strerror(errno));
  }
  return true;
}

int convertCommandLine(const ConvertOptions& options) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back(kStandardInputArgument);
  if (options.list) return listPackedFiles(files);
  if (options.test) return testPackedFiles(files);
  bool allConverted = true;
  WrittenInRun written;
  for (const std::string& file : files) {
    try {
      allConverted = convertFile(options, file, written) && allConverted;
    } catch (const FileError& failure) {
      reportFailure(failure);
      allConverted = false;
    }
  }
  return allConverted ? kExitSuccess : kExitFailure;
}

}  // namespace

int runConvert(int argc, char** argv) {
  constexpr ProgramTexts kTexts{.name = convert_messages::kProgramName,
                                .help = convert_messages::kHelp,
                                .usage = convert_messages::kTryHelp};
  return runProgram(kTexts, argc, argv, parseConvertOptions, convertCommandLine);
}

}  // namespace spq
