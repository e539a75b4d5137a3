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
#include "header_check.h"
#include "info_options.h"
#include "le_bytes.h"
#include "messages.h"
#include "name_field.h"
#include "output_file.h"
#include "pack_messages.h"
#include "packed_format.h"
#include "run_guard.h"
#include "wav_file.h"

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

  // Saving the output replaces the file of its name; when that is the input,
  // that would lose the very data to be packed.
  if (isSameFile(input, outputName)) {
    console::error(messages::kWouldOverwriteInput, outputName);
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

  writePackedHeader(output.stream(), nameField, factor);
  reader.writeHeader(output.stream());
  output.check();

  if (!isCanonicalPcmHeader(reader.header())) console::warning(input, pack_messages::kNotCanonical);

  const std::int32_t total = packed::sampleTotal(reader.dataSize());
  for (std::int32_t position = 0; position < total; position += packed::kBlockSize) {
    const auto count =
        static_cast<std::int16_t>(std::min<std::int32_t>(packed::kBlockSize, total - position));
    reader.readSamples(position, count);
    encodeBlock(output.stream(), reader.buffer(), packed::kBlockSize, count, redparam, factor);
    output.check();
  }
  console::endProgressLine();
  output.commit();

  // The reader zero-fills whatever the file lacks; only a block read can
  // come up short when there are blocks at all.
  if (total > 0 && reader.truncated()) console::warning(input, messages::kTruncated);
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
  const NameField nameField(first);
  const std::optional<std::string> outputName = nameField.outputName();
  if (!outputName) {
    console::error(pack_messages::kNotWavFile);
    return kExitFailure;
  }

  return pack(argc, argv, nameField, *outputName);
}

}  // namespace

int runPack(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] { return packCommandLine(argc, argv); });
}

}  // namespace spq
