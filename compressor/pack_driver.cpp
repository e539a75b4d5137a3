#include "pack_driver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "block_encoder.h"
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
#include "refusal.h"
#include "run_guard.h"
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

// redparam and factor from the arguments after the input name. Nothing here
// can fail; the warnings only describe what the values are.
Numbers convertNumbers(int argc, char** argv) {
  Numbers numbers;
  if (argc >= 3) {
    const DecimalNumber redparam = decimalNumber(argv[2]);
    numbers.redparam = redparam.value;
    checkNumber(numbers.warnings, argv[2], redparam, pack_messages::kRedparamRole,
                numbers.redparam);
  }
  if (argc >= 4) {
    const DecimalNumber factor = decimalNumber(argv[3]);
    numbers.factor = factor.value;
    // Only this comparison: a NaN factor stays as it is.
    if (numbers.factor <= 0) numbers.factor = kDefaultFactor;
    checkNumber(numbers.warnings, argv[3], factor, pack_messages::kFactorRole, numbers.factor);
  }
  for (int i = 4; i < argc; ++i) {
    numbers.warnings.push_back({quoted(argv[i]), std::string(pack_messages::kIgnored)});
  }
  return numbers;
}

// Whether samples 16-bit samples can be stated in a packed file's header.
bool fitsPackedFile(std::int64_t samples) { return samples <= wav::kMaxDataSize / 2; }

// Steps from opening the input to closing the output; what they throw is
// reported by the caller.
int pack(int argc, char** argv, const NameField& nameField, const std::string& packedName) {
  const std::string input = argv[1];
  WAVFile reader(input, packed::kBlockSize);

  // Saving the output replaces the file of its name; when that is the input,
  // that would lose the very data to be packed.
  if (isSameFile(input, packedName)) {
    console::error(messages::kWouldOverwriteInput, packedName);
    return kExitFailure;
  }
  // Examined before the output exists, so a refused input leaves nothing.
  const WavLayout layout = readWavLayout(reader);
  if (layout.kind == WavLayout::Kind::NotWav) {
    console::error(pack_messages::kNotRiffWave, input);
    console::error(notWavDetail(layout, input));
    return kExitFailure;
  }
  if (layout.kind == WavLayout::Kind::NotPcm16) {
    console::error(pack_messages::kNotPcm16, input);
    console::error(notPcm16Detail(layout, input));
    return kExitFailure;
  }
  // The stored header states the audio's size in 32 bits. A stream's
  // length is known only once it has been read (below).
  if (layout.lengthKnown && !fitsPackedFile(layout.heldSamples())) {
    console::error(pack_messages::kTooLong, input);
    console::error(tooLongDetail(layout, input, layout.heldSize));
    return kExitFailure;
  }
  OutputFile output(packedName);

  // Converted only once the output exists; no conversion can fail.
  const Numbers numbers = convertNumbers(argc, argv);
  const double redparam = numbers.redparam;
  const double factor = numbers.factor;

  // The samples packed are those the file holds, up to the declared size. A
  // canonical, complete file keeps its header byte for byte; any other
  // header states what was packed.
  const std::int64_t total = layout.heldSamples();
  const bool canonical = layout.kind == WavLayout::Kind::Canonical;
  const auto header = canonical && layout.complete()
                          ? layout.header
                          : wav::withDataSize(layout.header, static_cast<std::uint32_t>(2 * total));
  const auto headerBytes = serialize(PackedHeader{nameField.bytes(), factor, header});
  output.stream().write(reinterpret_cast<const char*>(headerBytes.data()), headerBytes.size());
  output.check();

  if (!canonical) console::warning(input, pack_messages::kNotCanonical);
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
      console::error(pack_messages::kTooLong, input);
      console::error(tooLongDetail(layout, input, std::nullopt));
      return kExitFailure;
    }
    limited +=
        encoder.encodeBlock(std::span(reader.buffer(), static_cast<std::size_t>(delivered)), block);
    // Shown once the block is encoded, before its bytes go out.
    console::progressMark();
    output.stream().write(reinterpret_cast<const char*>(block.data()), block.size());
    output.check();
    packedSamples += delivered;
    if (delivered < count) break;
  }
  console::endProgressLine();
  // A stream that ended before its data chunk did: the header written first
  // still states the size it declared, so it is restated for what was packed.
  if (packedSamples < total) {
    const PackedHeader restated{
        nameField.bytes(), factor,
        wav::withDataSize(layout.header, static_cast<std::uint32_t>(2 * packedSamples))};
    output.overwrite(0, serialize(restated));
  }
  output.commit();

  if (packedSamples != layout.declaredSamples()) {
    const std::int64_t held = reader.truncated() ? 2 * packedSamples : layout.heldSize;
    console::warning(
        input, std::string(pack_messages::kShortDeclares) + std::to_string(layout.declaredSize) +
                   std::string(pack_messages::kShortHolds) + std::to_string(held) +
                   std::string(pack_messages::kShortPacked) + std::to_string(2 * packedSamples) +
                   std::string(pack_messages::kShortPackedEnd));
  }
  if (limited > 0) {
    console::warning(input, ": " + std::to_string(limited) + std::string(pack_messages::kLimited));
  }
  return kExitSuccess;
}

// The whole command line; every allocation of a run happens in here.
int packCommandLine(int argc, char** argv) {
  if (argc < 2) {
    console::error(pack_messages::kUsage);
    return kExitFailure;
  }

  if (answerInfoOption(argc, argv, pack_messages::kProgramName, pack_messages::kHelp)) {
    return kExitSuccess;
  }

  const std::string_view first = argv[1];

  // Decided from the name alone, before any file is touched.
  const std::optional<std::string> packedName = packedNameFor(first);
  const NameField nameField(first);
  if (!packedName) {
    console::error(pack_messages::kNotWavFile);
    return kExitFailure;
  }

  return pack(argc, argv, nameField, *packedName);
}

}  // namespace

int runPack(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] { return packCommandLine(argc, argv); });
}

}  // namespace spq
