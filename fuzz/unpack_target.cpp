// spqunpack's whole run on arbitrary packed-file bytes, inside a private
// directory.
//
// Beyond what the sanitizers catch, the outcome must be the one that the
// packed file's header calls for: a file shorter than the header or with a
// wrong magic is refused; a stored name whose last component cannot be
// created, or that names the packed file itself, is refused; otherwise the
// run succeeds and writes exactly one file, under that last component: the
// blocks the packed file holds, up to the samples its header declares (data
// size read unsigned), 2 bytes a sample after a 44-byte header. That header
// is the one stored at offset 92, with its RIFF and data sizes restated when
// fewer samples than declared come out or the last block used lacks a value
// (one byte of a value does not hold it). The values a block cut short
// lacks decode as zeros. Nothing else is ever created, and the packed file
// is never changed. A coded file (.SPQZ magic) is restored or refused as
// damaged, creating nothing when refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/wav_header.h"
#include "fuzz_support.h"
#include "private_directory.h"
#include "spqz/coded_format.h"
#include "unpack_driver.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr const char* kPackedName = "packed.SPQ";
constexpr std::size_t kWavHeaderSize = wav::kHeaderSize;
constexpr std::size_t kDataSizeInHeader = 40;

// The name under which the WAV file is to be recreated, or none when the
// expander must refuse the packed file.
std::optional<std::string> expectedOutputName(const fuzz::Bytes& packedFile) {
  if (packedFile.size() < static_cast<std::size_t>(packed::kHeaderSize)) return std::nullopt;
  if (!std::equal(packed::kMagic.begin(), packed::kMagic.end(), packedFile.begin())) {
    return std::nullopt;
  }
  const auto field = packedFile.begin() + packed::kNameOffset;
  const auto fieldEnd = std::find(field, field + packed::kNameSize, 0);
  const std::string stored(field, fieldEnd);
  const std::size_t separator = stored.find_last_of("/\\");
  const std::string component =
      separator == std::string::npos ? stored : stored.substr(separator + 1);
  if (component.empty() || component == "." || component == ".." || component == kPackedName) {
    return std::nullopt;
  }
  return component;
}

void checkRecreatedFile(const fuzz::Bytes& packedFile, const std::string& name,
                        std::uint32_t dataSize) {
  const fuzz::Bytes wav = fuzz::readWholeFile(name);
  // Worked out here from the layout, not with the program's own rule.
  const std::int64_t declared = dataSize / 2;
  const std::int64_t values =
      (static_cast<std::int64_t>(packedFile.size()) - packed::kHeaderSize) / 2;
  const std::int64_t held = (values + packed::kBlockValues - 1) / packed::kBlockValues;
  const std::int64_t samples = std::min(declared, held * packed::kBlockSize);
  // A block counts as whole when the file holds both bytes of every one of
  // its values; the header is restated when fewer samples than declared
  // come back or the last block used lacks a value.
  const std::int64_t blocksUsed = (samples + packed::kBlockSize - 1) / packed::kBlockSize;
  const bool complete =
      samples == declared && packed::kHeaderSize + blocksUsed * packed::kBlockBytes <=
                                 static_cast<std::int64_t>(packedFile.size());
  require(wav.size() == kWavHeaderSize + 2 * static_cast<std::size_t>(samples),
          "the WAV file holds the samples of the blocks present, at most those declared");
  fuzz::Bytes header(packedFile.begin() + packed::kWavHeaderOffset,
                     packedFile.begin() + packed::kHeaderSize);
  if (!complete) {
    writeLE32(&header[4], static_cast<std::int32_t>(36 + 2 * samples));
    writeLE32(&header[kDataSizeInHeader], static_cast<std::int32_t>(2 * samples));
  }
  require(std::equal(header.begin(), header.end(), wav.begin()),
          "the WAV header is the stored one, its sizes restated for what was restored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::silenceStandardOutput(), true);
  static fuzz::PrivateDirectory directory;
  (void)quiet;

  const fuzz::Bytes packedFile(data, data + size);
  const fuzz::Bytes header =
      fuzz::zeroFilledSlice(packedFile, packed::kWavHeaderOffset, kWavHeaderSize);
  const auto dataSize = static_cast<std::uint32_t>(readLE32(&header[kDataSizeInHeader]));
  if (size > static_cast<std::size_t>(packed::blockOffset(fuzz::kMaxBlocks))) return -1;

  directory.clear();
  fuzz::writeWholeFile(directory.work() / kPackedName, packedFile);
  directory.enter();
  std::string program = "spqunpack";
  std::string name = kPackedName;
  char* argv[] = {program.data(), name.data(), nullptr};
  const int status = fuzz::runCapturingErrors([&] { return runUnpack(2, argv); });

  const std::optional<std::string> output = expectedOutputName(packedFile);
  require(directory.nothingBesideWork(), "nothing is written outside the working directory");
  require(fuzz::readWholeFile(kPackedName) == packedFile, "the packed file is left unchanged");
  if (spqz::hasCodedMagic(packedFile)) {
    // A coded file restores as the packed file it stands for, or is refused
    // as damaged, creating nothing.
    require(status == 0 || status == 1, "a coded file is restored or refused");
    if (status == 1) {
      require(directory.entries() == std::set<std::string>{kPackedName},
              "a refused file creates nothing");
    }
  } else if (output) {
    require(status == 0, "a packed file with its magic and a usable name is expanded");
    require(directory.entries() == std::set<std::string>{kPackedName, *output},
            "the WAV file is created under the stored name's last component, and nothing else");
    checkRecreatedFile(packedFile, *output, dataSize);
  } else {
    require(status == 1, "a packed file that cannot be expanded ends with status 1");
    require(directory.entries() == std::set<std::string>{kPackedName},
            "a refused file creates nothing");
  }
  directory.leave();
  return 0;
}
