#include "pack_driver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "block_encoder.h"
#include "console.h"
#include "decimal_number.h"
#include "info_options.h"
#include "le_bytes.h"
#include "messages.h"
#include "name_field.h"
#include "output_file.h"
#include "pack_messages.h"
#include "packed_format.h"
#include "run_guard.h"
#include "wav_file.h"
#include "wav_layout.h"

namespace spq {
namespace {

constexpr double kDefaultRedparam = 1.0;
constexpr double kDefaultFactor = 1.0;

// The packed header up to the WAV header copy: magic, name field, factor.
void writePackedHeader(std::ostream& out, const NameField& nameField, double factor) {
  std::array<std::uint8_t, packed::kWavHeaderOffset> bytes{};
  std::copy(packed::kMagic.begin(), packed::kMagic.end(), bytes.begin() + packed::kMagicOffset);
  std::copy(nameField.bytes().begin(), nameField.bytes().end(),
            bytes.begin() + packed::kNameOffset);
  writeLEDouble(&bytes[packed::kFactorOffset], factor);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Steps from opening the input to closing the output; what they throw is
// reported by the caller.
int pack(int argc, char** argv, const NameField& nameField, const std::string& outputName) {
  const std::string input = argv[1];
  WAVFile reader(input, packed::kBlockSize);

  // Creating the output truncates it; when it is the input, that would lose
  // the very data to be packed.
  if (isSameFile(input, outputName)) {
    console::error(messages::kWouldOverwriteInput, outputName);
    return kExitFailure;
  }
  // Examined before the output exists, so a refused input leaves nothing.
  const WavLayout layout = readWavLayout(reader);
  if (layout.kind == WavLayout::Kind::NotWav) {
    console::error(pack_messages::kNotRiffWave, input);
    return kExitFailure;
  }
  if (layout.kind == WavLayout::Kind::NotPcm16) {
    console::error(pack_messages::kNotPcm16, input);
    return kExitFailure;
  }
  OutputFile output(outputName);

  // Converted only once the output exists; no conversion can fail.
  double redparam = kDefaultRedparam;
  double factor = kDefaultFactor;
  if (argc >= 3) redparam = decimalNumber(argv[2]);
  if (argc >= 4) {
    factor = decimalNumber(argv[3]);
    // Only this comparison: a NaN factor stays as it is.
    if (factor <= 0) factor = kDefaultFactor;
  }

  // The samples packed are those the file holds, up to the declared size. A
  // canonical, complete file keeps its header byte for byte; any other
  // header states what was packed.
  const std::int64_t total = layout.heldSamples();
  const bool canonical = layout.kind == WavLayout::Kind::Canonical;
  const auto header = canonical && layout.complete()
                          ? layout.header
                          : withDataSize(layout.header, static_cast<std::uint32_t>(2 * total));
  writePackedHeader(output.stream(), nameField, factor);
  output.stream().write(reinterpret_cast<const char*>(header.data()), header.size());
  output.check();

  if (!canonical) console::warning(input, pack_messages::kNotCanonical);

  // The reader's data start moves to the data chunk's first byte, wherever
  // the chunks put it (never before byte 44: the format chunk comes first).
  // A canonical file's data already starts there.
  if (layout.dataOffset != reader.dataStart()) {
    reader.readHeader(layout.dataOffset - WAVFile::kHeaderSize);
  }
  std::int64_t packedSamples = 0;
  for (std::int64_t position = 0; position < total; position += packed::kBlockSize) {
    const auto count =
        static_cast<std::int16_t>(std::min<std::int64_t>(packed::kBlockSize, total - position));
    reader.readSamples(position, count);
    encodeBlock(output.stream(), reader.buffer(), packed::kBlockSize, count, redparam, factor);
    output.check();
    packedSamples += count;
    // Only a stream, whose length was not known, can end before its data
    // chunk does; its last block was read with zeros for what it lacked.
    if (reader.truncated()) break;
  }
  console::endProgressLine();
  output.close();

  if (packedSamples < layout.declaredSamples()) {
    const std::int64_t held = reader.truncated() ? 2 * packedSamples : layout.heldSize;
    console::warning(
        input, std::string(pack_messages::kShortDeclares) + std::to_string(layout.declaredSize) +
                   std::string(pack_messages::kShortHolds) + std::to_string(held) +
                   std::string(pack_messages::kShortPacked) + std::to_string(2 * packedSamples) +
                   std::string(pack_messages::kShortPackedEnd));
  }
  return kExitSuccess;
}

}  // namespace

int runPack(int argc, char** argv) {
  console::prepare();
  if (argc < 2) {
    console::error(pack_messages::kUsage);
    return kExitFailure;
  }

  if (answerInfoOption(argc, argv, pack_messages::kProgramName, pack_messages::kHelp)) {
    return kExitSuccess;
  }

  const std::string_view first = argv[1];

  // Decided from the name alone, before any file is touched.
  const NameField nameField(first);
  const std::optional<std::string> outputName = nameField.outputName();
  if (!outputName) {
    console::error(pack_messages::kNotWavFile);
    return kExitFailure;
  }

  return runReportingFailures([&] { return pack(argc, argv, nameField, *outputName); });
}

}  // namespace spq
