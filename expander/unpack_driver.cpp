#include "unpack_driver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "block_decoder.h"
#include "console.h"
#include "file_error.h"
#include "info_options.h"
#include "messages.h"
#include "output_file.h"
#include "packed_extent.h"
#include "packed_file.h"
#include "packed_format.h"
#include "packed_header.h"
#include "restored_name.h"
#include "run_guard.h"
#include "unpack_messages.h"
#include "wav_header.h"

namespace spq {
namespace {

// Recreates the WAV file stored in the packed file packedName; returns the
// exit status. Throws FileError and std::bad_alloc.
int unpack(const std::string& packedName) {
  PackedFile reader(packedName);
  const ParsedPackedHeader& parsed = reader.header();
  // Only a file that holds the whole header, magic first, is unpacked.
  if (!parsed.legal()) {
    console::error(unpack_messages::kIllegalFile);
    return kExitFailure;
  }
  const PackedHeader& stored = parsed.header;

  const std::string restoredName = restoredNameFor(stored.storedName());
  if (!isPlainFileName(restoredName)) throw FileError(FileError::Kind::Open, restoredName);
  // Checked before anything is created, so the packed file is never replaced.
  if (isSameFile(packedName, restoredName)) {
    console::error(messages::kWouldOverwriteInput, restoredName);
    return kExitFailure;
  }

  // Only the blocks that the file holds are restored, however much its
  // header declares; the sizes of a header that declares more are restated.
  const packed::Extent extent = reader.extent();
  const auto header =
      extent.complete
          ? stored.wavHeader
          : wav::withDataSize(stored.wavHeader, static_cast<std::uint32_t>(2 * extent.samples));

  OutputFile output(restoredName);
  output.stream().write(reinterpret_cast<const char*>(header.data()), header.size());
  console::printLine(std::string(unpack_messages::kSizePrefix) + std::to_string(extent.samples));

  BlockDecoder decoder(stored.factor);
  std::array<std::int16_t, packed::kBlockValues> coefficients{};
  std::array<std::uint8_t, kDecodedBlockBytes> samples{};
  // Samples written saturated to the 16-bit range, over all blocks.
  std::int64_t saturated = 0;
  for (std::int64_t k = 0; k < extent.blocks; ++k) {
    const auto count = static_cast<std::int16_t>(
        std::min<std::int64_t>(packed::kBlockSize, extent.samples - k * packed::kBlockSize));
    // A block cut short reads its missing values as zeros.
    reader.readBlock(k, coefficients);
    saturated += decoder.decodeBlock(coefficients, samples, count);
    // Shown once the block is decoded, before its Samples go out.
    console::progressMark();
    output.stream().write(reinterpret_cast<const char*>(samples.data()), 2 * count);
    output.check();
  }
  console::endProgressLine();
  output.commit();

  if (!extent.complete) {
    console::warning(packedName, std::string(unpack_messages::kShortEnds) +
                                     std::to_string(extent.samples) +
                                     std::string(unpack_messages::kShortOf) +
                                     std::to_string(extent.declaredSamples) +
                                     std::string(unpack_messages::kShortEnd));
  }
  if (saturated > 0) {
    console::warning(packedName,
                     ": " + std::to_string(saturated) + std::string(unpack_messages::kSaturated));
  }
  return kExitSuccess;
}

// The whole command line; every allocation of a run happens in here.
int unpackCommandLine(int argc, char** argv) {
  if (argc < 2) {
    console::error(unpack_messages::kUsage);
    return kExitFailure;
  }
  const std::string packedName = argv[1];
  if (answerInfoOption(argc, argv, unpack_messages::kProgramName, unpack_messages::kHelp)) {
    return kExitSuccess;
  }
  return unpack(packedName);
}

}  // namespace

int runUnpack(int argc, char** argv) {
  console::prepare();
  return runReportingFailures([&] { return unpackCommandLine(argc, argv); });
}

}  // namespace spq
