// spqunpack's whole run on arbitrary packed-file bytes, inside a private
// directory.
//
// Beyond what the sanitizers catch, the outcome must be the one that the
// packed file's header calls for: a file shorter than the header or with a
// wrong magic is refused; a stored name whose last component cannot be
// created, or that names the packed file itself, is refused; otherwise the
// run succeeds and writes exactly one file, under that last component, of
// 44 + 2 x max(total, 0) bytes, starting with the header stored at offset
// 92. Blocks that lie wholly beyond the packed file's end decode to silence.
// Nothing else is ever created, and the packed file is never changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "le_bytes.h"
#include "packed_format.h"
#include "private_directory.h"
#include "unpack_driver.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr const char* kPackedName = "packed.SPQ";
constexpr std::size_t kWavHeaderSize = 44;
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
                        std::int32_t total) {
  const fuzz::Bytes wav = fuzz::readWholeFile(name);
  const std::size_t samples = static_cast<std::size_t>(std::max(total, 0));
  require(wav.size() == kWavHeaderSize + 2 * samples, "the WAV file holds 44 + 2 x total bytes");
  require(std::equal(wav.begin(), wav.begin() + kWavHeaderSize,
                     packedFile.begin() + packed::kWavHeaderOffset),
          "the WAV header is the one stored at offset 92");
  for (std::int64_t k = 0; k < packed::blockCount(total); ++k) {
    if (packed::blockOffset(k) < static_cast<std::int64_t>(packedFile.size())) continue;
    const std::size_t first = static_cast<std::size_t>(k) * packed::kBlockSize;
    const std::size_t end = std::min(samples, first + packed::kBlockSize);
    for (std::size_t i = first; i < end; ++i) {
      require(readLE16(&wav[kWavHeaderSize + 2 * i]) == 0,
              "a block missing from the packed file decodes to zeros");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::silenceStandardOutput(), true);
  static fuzz::PrivateDirectory directory;
  (void)quiet;

  const fuzz::Bytes packedFile(data, data + size);
  const fuzz::Bytes header =
      fuzz::zeroFilledSlice(packedFile, packed::kWavHeaderOffset, kWavHeaderSize);
  const std::int32_t total = packed::sampleTotal(readLE32(&header[kDataSizeInHeader]));
  if (packed::blockCount(total) > fuzz::kMaxBlocks) return -1;

  directory.clear();
  fuzz::writeWholeFile(directory.work() / kPackedName, packedFile);
  directory.enter();
  std::string program = "spqunpack";
  std::string name = kPackedName;
  char* argv[] = {program.data(), name.data(), nullptr};
  const int status = runUnpack(2, argv);

  const std::optional<std::string> output = expectedOutputName(packedFile);
  require(directory.nothingBesideWork(), "nothing is written outside the working directory");
  require(fuzz::readWholeFile(kPackedName) == packedFile, "the packed file is left unchanged");
  if (output) {
    require(status == 0, "a packed file with its magic and a usable name is expanded");
    require(directory.entries() == std::set<std::string>{kPackedName, *output},
            "the WAV file is created under the stored name's last component, and nothing else");
    checkRecreatedFile(packedFile, *output, total);
  } else {
    require(status == 1, "a packed file that cannot be expanded ends with status 1");
    require(directory.entries() == std::set<std::string>{kPackedName},
            "a refused file creates nothing");
  }
  directory.leave();
  return 0;
}
