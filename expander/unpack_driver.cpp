#include "unpack_driver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "block_decoder.h"
#include "console.h"
#include "file_error.h"
#include "info_options.h"
#include "le_bytes.h"
#include "messages.h"
#include "output_file.h"
#include "output_name.h"
#include "packed_extent.h"
#include "packed_format.h"
#include "run_guard.h"
#include "unpack_messages.h"
#include "wav_file.h"
#include "wav_layout.h"

namespace spq {
namespace {

// The header image: bytes 0 to 83 of the packed file (magic, then the
// stored name), followed by a zero byte, so that the stored name always ends
// within the image.
constexpr int kHeaderImageBytes = packed::kMagicSize + packed::kNameSize;
constexpr std::size_t kHeaderImageSize = kHeaderImageBytes + 1;

// Recreates the WAV file stored in the packed file packedName; returns the
// exit status. Throws FileError and std::bad_alloc.
int unpack(const std::string& packedName) {
  // One sample read fetches one whole stored block.
  WAVFile reader(packedName, packed::kBlockValues);
  // The WAV header copy inside the packed file replaces the 44 bytes that
  // the constructor captured at offset 0; the blocks then start at dataStart.
  // A file shorter than its header leaves the reader short from here on, so
  // every later read, the magic's included, delivers zeros.
  reader.readHeader(packed::kWavHeaderOffset);

  std::array<std::uint8_t, kHeaderImageSize> headerImage{};
  reader.readBytes(headerImage.data(), packed::kMagicOffset, kHeaderImageBytes);
  headerImage[kHeaderImageBytes] = 0;
  std::array<std::uint8_t, packed::kFactorSize> factorBytes{};
  reader.readBytes(factorBytes.data(), packed::kFactorOffset, packed::kFactorSize);
  const double factor = readLEDouble(factorBytes.data());

  if (reader.fileSize() < packed::kHeaderSize ||
      !std::equal(packed::kMagic.begin(), packed::kMagic.end(), headerImage.begin())) {
    console::error(unpack_messages::kIllegalFile);
    return kExitFailure;
  }

  const auto nameBegin = headerImage.begin() + packed::kNameOffset;
  const std::string storedName(nameBegin, std::find(nameBegin, headerImage.end(), 0));
  const std::string name = outputName(storedName);
  if (!isPlainFileName(name)) throw FileError(FileError::Kind::Open, name);
  // Checked before anything is created, so the packed file is never replaced.
  if (isSameFile(packedName, name)) {
    console::error(messages::kWouldOverwriteInput, name);
    return kExitFailure;
  }

  // Only the blocks that the file holds are restored, however much its
  // header declares; the sizes of a header that declares more are restated.
  const auto dataSize = static_cast<std::uint32_t>(reader.dataSize());
  const packed::Extent extent = packed::extent(dataSize, reader.fileSize());
  const auto header =
      extent.complete
          ? reader.header()
          : withDataSize(reader.header(), static_cast<std::uint32_t>(2 * extent.samples));

  OutputFile output(name);
  output.stream().write(reinterpret_cast<const char*>(header.data()), header.size());
  console::printLine(std::string(unpack_messages::kSizePrefix) + std::to_string(extent.samples));

  BlockDecoder decoder(factor);
  std::array<std::uint8_t, kDecodedBlockBytes> samples{};
  // Samples written saturated to the 16-bit range, over all blocks.
  std::int64_t saturated = 0;
  for (std::int64_t k = 0; k < extent.blocks; ++k) {
    const auto count = static_cast<std::int16_t>(
        std::min<std::int64_t>(packed::kBlockSize, extent.samples - k * packed::kBlockSize));
    // A block cut short reads its missing values as zeros.
    reader.readSamples(k * packed::kBlockValues, packed::kBlockValues);
    saturated += decoder.decodeBlock(
        std::span<const std::int16_t, packed::kBlockValues>(reader.buffer(), packed::kBlockValues),
        samples, count);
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
