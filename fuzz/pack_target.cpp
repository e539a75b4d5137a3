// spqpack's whole run on an arbitrary WAV file and arbitrary redparam and
// factor texts (layout in pack_input.h), inside a private directory.
//
// Beyond what the sanitizers catch, every run must end with status 0 and
// leave exactly the input and a packed file of 136 + 2048 x blocks bytes
// that holds the magic, the name field, a usable factor, the input's first
// 44 bytes (zero-filled when the input is shorter) and no stored -32768;
// blocks that lie wholly beyond the input's end are all zeros.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "le_bytes.h"
#include "pack_driver.h"
#include "pack_input.h"
#include "packed_format.h"
#include "private_directory.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr const char* kInputName = "in.wav";
constexpr const char* kPackedName = "in.SPQ";
constexpr std::size_t kWavHeaderSize = 44;
constexpr std::size_t kDataSizeOffset = 40;

int runPackOn(const fuzz::PackInput& input) {
  std::string program = "spqpack";
  std::string name = kInputName;
  std::string redparam = input.redparam;
  std::string factor = input.factor;
  std::vector<char*> argv{program.data(), name.data()};
  if (input.numbers >= 1) argv.push_back(redparam.data());
  if (input.numbers >= 2) argv.push_back(factor.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  return runPack(argc, argv.data());
}

void checkPackedFile(const fuzz::PackInput& input, std::int64_t blocks) {
  const fuzz::Bytes packed = fuzz::readWholeFile(kPackedName);
  require(static_cast<std::int64_t>(packed.size()) == packed::blockOffset(blocks),
          "the packed file holds the header and one block per 512 samples");
  require(std::equal(packed::kMagic.begin(), packed::kMagic.end(), packed.begin()), "magic");

  fuzz::Bytes nameField(packed::kNameSize, 0);
  std::copy_n(kInputName, std::char_traits<char>::length(kInputName), nameField.begin());
  require(std::equal(nameField.begin(), nameField.end(), packed.begin() + packed::kNameOffset),
          "the name field holds the input name, zero-padded");

  const double factor = readLEDouble(&packed[packed::kFactorOffset]);
  require(factor > 0 || std::isnan(factor), "a stored factor is never zero or negative");
  if (input.numbers < 2) require(factor == 1.0, "the default factor is 1");

  const fuzz::Bytes header = fuzz::zeroFilledSlice(input.wav, 0, kWavHeaderSize);
  require(std::equal(header.begin(), header.end(), packed.begin() + packed::kWavHeaderOffset),
          "bytes 92 to 135 are the input's first 44 bytes");

  for (std::int64_t k = 0; k < blocks; ++k) {
    const std::uint8_t* block = &packed[packed::blockOffset(k)];
    const bool beyondInput =
        kWavHeaderSize + static_cast<std::size_t>(k) * 2 * packed::kBlockSize >= input.wav.size();
    for (int i = 0; i < packed::kBlockValues; ++i) {
      const std::int16_t value = readLE16(block + 2 * i);
      require(value != -32768, "no stored value is -32768");
      if (beyondInput) require(value == 0, "missing samples are encoded as zeros");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::silenceStandardOutput(), true);
  static fuzz::PrivateDirectory directory;
  (void)quiet;

  const fuzz::PackInput input = fuzz::decodePackInput(data, size);
  const fuzz::Bytes header = fuzz::zeroFilledSlice(input.wav, 0, kWavHeaderSize);
  const std::int32_t total = packed::sampleTotal(readLE32(&header[kDataSizeOffset]));
  const std::int64_t blocks = packed::blockCount(total);
  if (blocks > fuzz::kMaxBlocks) return -1;

  directory.clear();
  fuzz::writeWholeFile(directory.work() / kInputName, input.wav);
  directory.enter();
  const int status = runPackOn(input);
  require(status == 0, "spqpack succeeds on any readable input");
  require(directory.entries() == std::set<std::string>{kInputName, kPackedName},
          "spqpack creates its packed file and nothing else");
  require(directory.nothingBesideWork(), "nothing is written outside the working directory");
  require(fuzz::readWholeFile(kInputName) == input.wav, "the input is left unchanged");
  checkPackedFile(input, blocks);
  directory.leave();
  return 0;
}
