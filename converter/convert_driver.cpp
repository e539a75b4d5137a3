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
#include <vector>

#include "coded_decoder.h"
#include "coded_encoder.h"
#include "coded_error.h"
#include "coded_format.h"
#include "coded_name.h"
#include "command_line.h"
#include "console.h"
#include "convert_messages.h"
#include "convert_options.h"
#include "file_error.h"
#include "info_options.h"
#include "input_file.h"
#include "messages.h"
#include "output_file.h"
#include "output_file_sink.h"
#include "packed_format.h"
#include "printable_name.h"
#include "run_guard.h"

namespace spq {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// Names standing for standard input and output.
constexpr std::string_view kStandardStream = "-";

// An input file read from its start to its end, in order.
class FileSource : public coded::ByteSource {
 public:
  explicit FileSource(InputFile& file) : file_(file) {}
  std::size_t read(std::span<std::uint8_t> into) override {
    const std::size_t n = file_.readAt(position_, into.data(), into.size());
    position_ += static_cast<std::int64_t>(n);
    return n;
  }
  // How many bytes were read so far.
  std::int64_t bytesRead() const noexcept { return position_; }

 private:
  InputFile& file_;
  std::int64_t position_ = 0;
};

// Bytes handed out again after a first look at them, then the rest.
class PeekedSource : public coded::ByteSource {
 public:
  PeekedSource(std::span<const std::uint8_t> first, coded::ByteSource& rest)
      : first_(first), rest_(rest) {}
  std::size_t read(std::span<std::uint8_t> into) override {
    std::size_t n = std::min(into.size(), first_.size());
    std::copy_n(first_.begin(), n, into.begin());
    first_ = first_.subspan(n);
    if (n < into.size()) n += rest_.read(into.subspan(n));
    return n;
  }

 private:
  std::span<const std::uint8_t> first_;
  coded::ByteSource& rest_;
};

void pump(coded::ByteSource& from, coded::ByteSink& to) {
  std::vector<std::uint8_t> chunk(kChunkBytes);
  while (const std::size_t n = from.read(chunk)) to.write(std::span(chunk.data(), n));
}

// Codes or restores everything that source holds into sink. Throws
// CodedError when restoring from damaged data.
void convert(const ConvertOptions& options, coded::ByteSource& source, coded::ByteSink& sink) {
  if (options.decode) {
    coded::CodedDecoder decoder(source);
    pump(decoder, sink);
  } else {
    coded::CodedEncoder encoder(sink);
    pump(source, encoder);
    encoder.finish();
  }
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
  return (now.st_size != bytesRead && !statesNoSize) ||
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

// Converts one file (or standard input, for "-"); true on success.
// Throws FileError and std::bad_alloc.
bool convertFile(const ConvertOptions& options, const std::string& name) {
  const bool fromStdin = name == kStandardStream;
  const std::string shownName = fromStdin ? std::string(convert_messages::kStandardInput) : name;
  const bool toStdout = options.toStdout || (fromStdin && !options.output) ||
                        (options.output && linksToStandardOutput(*options.output));
  if (fromStdin && isatty(STDIN_FILENO) == 1) {
    console::error(messages::kStdinIsTerminal);
    return false;
  }
  if (toStdout && !options.force && isatty(STDOUT_FILENO) == 1) {
    console::error(convert_messages::kTerminalOutput);
    return false;
  }
  if (toStdout && writesIntoInput(fromStdin ? std::string(kStandardInputArgument) : name)) {
    console::error(messages::kWouldOverwriteInput, kStandardOutputName);
    return false;
  }
  std::optional<std::string> outputName;
  if (!toStdout) {
    outputName = outputNameFor(options, name);
    if (!outputName) return false;
  }
  // Only a regular file is replaced by its output: a FIFO or a device (or a
  // link to one) is not the data it delivers, and is never removed. Told
  // before opening it, which for a FIFO would wait for a writer. (A
  // directory is refused when it is opened, as no input at all.)
  const bool removesInput = !options.keep && !toStdout && !fromStdin;
  struct stat named {};
  if (removesInput && ::stat(name.c_str(), &named) == 0 && !S_ISREG(named.st_mode) &&
      !S_ISDIR(named.st_mode)) {
    report(name, convert_messages::kNotRegularFile);
    return false;
  }

  InputFile input(fromStdin ? std::string(kStandardInputArgument) : name);
  const struct stat opened = input.status();
  FileSource fileSource(input);
  // The magic tells what the input is before anything is created.
  std::array<std::uint8_t, coded::kMagic.size()> first{};
  std::size_t held = 0;
  while (held < first.size()) {
    const std::size_t n = fileSource.read(std::span(first).subspan(held));
    if (n == 0) break;
    held += n;
  }
  const std::span<const std::uint8_t> firstBytes(first.data(), held);
  if (!options.decode && coded::hasCodedMagic(firstBytes) && !options.force) {
    report(shownName, convert_messages::kAlreadyCoded);
    return false;
  }
  if (options.decode && !coded::hasCodedMagic(firstBytes)) {
    report(shownName, std::string(": ") + std::string(coded::CodedError::describe(
                                              coded::CodedError::Kind::NotCoded)));
    return false;
  }
  if (outputName) {
    if (!fromStdin && isSameFile(name, *outputName)) {
      console::error(messages::kWouldOverwriteInput, *outputName);
      return false;
    }
    // A name that cannot be looked up (too long, say) is no existing file;
    // creating the output tells why.
    struct stat existing {};
    if (!options.force && ::lstat(outputName->c_str(), &existing) == 0) {
      report(*outputName, convert_messages::kOutputExists);
      return false;
    }
  }
  if (!options.decode && !std::equal(packed::kMagic.begin(), packed::kMagic.end(),
                                     firstBytes.begin(), firstBytes.end())) {
    warn(options, shownName, convert_messages::kNotPacked);
  }

  PeekedSource source(firstBytes, fileSource);
  // As gzip: the output of a named file stands for it, with its owner (when
  // run as root) and its times.
  const bool standsForInput = !toStdout && !fromStdin && S_ISREG(opened.st_mode);
  try {
    // The output holds the input's data, so it is open to no more users than
    // the input file is.
    OutputFile output = toStdout                  ? OutputFile(kStandardOutput)
                        : S_ISREG(opened.st_mode) ? OutputFile(*outputName, opened.st_mode)
                                                  : OutputFile(*outputName);
    if (standsForInput) output.takeOwnerOf(opened);
    OutputFileSink sink(output);
    convert(options, source, sink);
    if (changedWhileRead(opened, input, fileSource.bytesRead())) {
      report(shownName, convert_messages::kChangedWhileRead);
      return false;
    }
    if (const int error = standsForInput ? output.takeTimesOf(opened) : 0; error != 0) {
      warn(options, *outputName,
           std::string(convert_messages::kTimesNotKept) + ": " + std::strerror(error));
    }
    // Without -f, neither is an output that another run saved meanwhile.
    if (options.force) {
      output.commit();
    } else if (!output.commitUnlessTaken()) {
      report(*outputName, convert_messages::kOutputExists);
      return false;
    }
  } catch (const coded::CodedError& failure) {
    report(shownName, std::string(": ") + failure.what());
    return false;
  }
  // Written to after the last look above, it keeps what the output lacks.
  if (changedWhileRead(opened, input, fileSource.bytesRead())) {
    report(shownName, convert_messages::kChangedWhileRead);
    return false;
  }
  if (removesInput && replacedWhileRead(name, opened)) {
    report(shownName, convert_messages::kChangedWhileRead);
    return false;
  }
  // As gzip: the input goes once its output is complete, unless it is kept
  // (-k) or was written out (-c).
  if (removesInput && ::unlink(name.c_str()) != 0) {
    warn(options, name, std::string(convert_messages::kNotRemoved) + ": " + std::strerror(errno));
  }
  return true;
}

int convertCommandLine(int argc, char** argv) {
  const ParsedOptions parsed = parseConvertOptions(argc, argv);
  if (!parsed.error.empty()) {
    console::error(parsed.error);
    console::error(convert_messages::kTryHelp);
    return kExitFailure;
  }
  const ConvertOptions& options = parsed.options;
  if (options.help) {
    printInfo(convert_messages::kHelp);
    return kExitSuccess;
  }
  if (options.version) {
    char versionOption[] = "--version";
    char* versionArgv[] = {argv[0], versionOption};
    answerInfoOption(2, versionArgv, convert_messages::kProgramName, {});
    return kExitSuccess;
  }
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back(kStandardStream);
  bool allConverted = true;
  for (const std::string& file : files) {
    try {
      allConverted = convertFile(options, file) && allConverted;
    } catch (const FileError& failure) {
      console::error(failure.prefix(), failure.name(), failure.reason());
      allConverted = false;
    }
  }
  return allConverted ? kExitSuccess : kExitFailure;
}

}  // namespace

int runConvert(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] { return convertCommandLine(argc, argv); });
}

}  // namespace spq
