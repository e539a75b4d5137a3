// spqpack's whole run on an arbitrary WAV file, or on a RIFF layout built
// from a recipe (riff_recipe.h: chunk order, sizes, pad bytes, format
// variants), with arbitrary redparam and factor texts (layout in
// pack_input.h), inside a private directory.
//
// Beyond what the sanitizers catch: a refused input ends with status 1 and
// creates nothing; an accepted one ends with status 0 and leaves exactly the
// input and a packed file of 136 + 2048 x blocks bytes that holds the magic,
// the name field, a usable factor, a canonical WAV header whose data size
// gives the number of blocks, and no stored -32768. For a recipe, the
// outcome is the one that the recipe calls for: refused as not a WAV file or
// not 16-bit PCM, or packed with the samples the data chunk holds, up to its
// declared size, block by block as the encoder makes them, under the
// header that the file's own 44 bytes give (canonical and complete) or the
// canonical form of its format chunk with the sizes of what was packed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "codec/block_encoder.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/wav_header.h"
#include "fuzz_support.h"
#include "pack_driver.h"
#include "pack_input.h"
#include "private_directory.h"
#include "program/decimal_number.h"
#include "riff_recipe.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr const char* kInputName = "in.wav";
constexpr const char* kPackedName = "in.SPQ";
constexpr std::size_t kWavHeaderSize = wav::kHeaderSize;

int runPackOn(const fuzz::PackInput& input) {
  std::string program = "spqpack";
  // The arguments are the file and the numbers, whatever they spell: after
  // "--", a number argument such as "--name" or "-c" is no option.
  std::string endOfOptions = "--";
  std::string name = kInputName;
  std::string redparam = input.redparam;
  std::string factor = input.factor;
  std::vector<char*> argv{program.data(), endOfOptions.data(), name.data()};
  if (input.numbers >= 1) argv.push_back(redparam.data());
  if (input.numbers >= 2) argv.push_back(factor.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  return runPack(argc, argv.data());
}

// Whether a number text does not begin as a number, which makes the run one
// over several files: the text names a file, and the private directory holds
// none of that name but in.wav (given twice, its output would be shared) and
// "." (no WAV file).
bool namesFiles(const fuzz::PackInput& input) {
  return (input.numbers >= 1 && !beginsAsNumber(input.redparam)) ||
         (input.numbers >= 2 && !beginsAsNumber(input.factor));
}

bool holdsTag(const fuzz::Bytes& bytes, std::size_t at, const char* tag) {
  return std::equal(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// What holds for every packed file; returns the number of samples its stored
// header says were packed.
std::int64_t checkPackedFile(const fuzz::PackInput& input, const fuzz::Bytes& packed) {
  require(packed.size() >= static_cast<std::size_t>(packed::kHeaderSize), "a whole header");
  require(std::equal(packed::kMagic.begin(), packed::kMagic.end(), packed.begin()), "magic");

  fuzz::Bytes nameField(packed::kNameSize, 0);
  std::copy_n(kInputName, std::char_traits<char>::length(kInputName), nameField.begin());
  require(std::equal(nameField.begin(), nameField.end(), packed.begin() + packed::kNameOffset),
          "the name field holds the input name, zero-padded");

  const double factor = readLEDouble(&packed[packed::kFactorOffset]);
  require(factor > 0 || std::isnan(factor), "a stored factor is never zero or negative");
  if (input.numbers < 2) require(factor == 1.0, "the default factor is 1");

  const std::size_t h = packed::kWavHeaderOffset;
  // A canonical header is kept byte for byte, so its bits per sample may be
  // 9 to 15 (samples stored at the top of 16 bits) as well as 16.
  const std::int16_t bits = readLE16(&packed[h + 34]);
  require(holdsTag(packed, h, "RIFF") && holdsTag(packed, h + 8, "WAVE") &&
              holdsTag(packed, h + 12, "fmt ") && readLE32(&packed[h + 16]) == 16 &&
              readLE16(&packed[h + 20]) == 1 && bits >= 9 && bits <= 16 &&
              holdsTag(packed, h + 36, "data"),
          "the stored header is the canonical header of a PCM file in 16-bit samples");
  const std::int64_t samples = static_cast<std::uint32_t>(readLE32(&packed[h + 40])) / 2;
  const std::int64_t blocks = packed::blockCount(samples);
  require(static_cast<std::int64_t>(packed.size()) == packed::blockOffset(blocks),
          "the packed file holds the header and one block per 512 samples stored");
  for (std::size_t i = packed::kHeaderSize; i + 1 < packed.size(); i += 2) {
    require(readLE16(&packed[i]) != -32768, "no stored value is -32768");
  }
  return samples;
}

void checkRecipe(const fuzz::PackInput& input, const fuzz::RiffRecipe& recipe, int status) {
  if (recipe.outcome == fuzz::Outcome::NotWav || recipe.outcome == fuzz::Outcome::NotPcm16) {
    require(status == 1, "a file that is no 16-bit PCM WAV file is refused");
    require(fuzz::readWholeFile(kInputName) == recipe.file, "the input is left unchanged");
    return;
  }
  require(status == 0, "a 16-bit PCM WAV file is packed");
  const fuzz::Bytes packed = fuzz::readWholeFile(kPackedName);
  const std::int64_t stored = checkPackedFile(input, packed);
  const std::int64_t samples = static_cast<std::int64_t>(recipe.held / 2);

  fuzz::Bytes header(kWavHeaderSize, 0);
  if (recipe.outcome == fuzz::Outcome::Canonical && samples == recipe.declared / 2) {
    std::copy_n(recipe.file.begin(), kWavHeaderSize, header.begin());
    require(stored == samples, "a complete canonical file is packed whole");
  } else {
    require(stored == samples, "the stored header states the samples packed");
    std::copy_n("RIFF", 4, header.begin());
    writeLE32(&header[4], static_cast<std::int32_t>(36 + 2 * samples));
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    header[16] = 16;
    std::copy(recipe.format.begin(), recipe.format.end(), header.begin() + 20);
    writeLE16(&header[20], 1);
    std::copy_n("data", 4, header.begin() + 36);
    writeLE32(&header[40], static_cast<std::int32_t>(2 * samples));
  }
  require(std::equal(header.begin(), header.end(), packed.begin() + packed::kWavHeaderOffset),
          "the stored header is the file's own or the canonical form of its format chunk");

  const double redparam = input.numbers >= 1 ? decimalNumber(input.redparam).value : 1.0;
  const double factor = readLEDouble(&packed[packed::kFactorOffset]);
  BlockEncoder encoder(redparam, factor);
  std::array<std::uint8_t, packed::kBlockBytes> encoded{};
  fuzz::Bytes expected;
  std::vector<std::int16_t> block(packed::kBlockSize);
  for (std::int64_t first = 0; first < samples; first += packed::kBlockSize) {
    const auto count =
        static_cast<std::int16_t>(std::min<std::int64_t>(packed::kBlockSize, samples - first));
    for (int i = 0; i < count; ++i) {
      block[i] =
          readLE16(&recipe.file[recipe.dataOffset + 2 * static_cast<std::size_t>(first + i)]);
    }
    encoder.encodeBlock(std::span(block.data(), static_cast<std::size_t>(count)), encoded);
    expected.insert(expected.end(), encoded.begin(), encoded.end());
  }
  require(std::equal(expected.begin(), expected.end(), packed.begin() + packed::kHeaderSize),
          "the blocks are those of the data chunk's samples");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::silenceStandardOutput(), true);
  static fuzz::PrivateDirectory directory;
  (void)quiet;

  // Every block comes from the file's own bytes; a long input takes long.
  if (size > static_cast<std::size_t>(fuzz::kMaxBlocks * packed::kBlockBytes)) return -1;
  const fuzz::PackInput input = fuzz::decodePackInput(data, size);
  fuzz::RiffRecipe recipe;
  if (input.recipe) {
    fuzz::ByteReader reader(input.wav.data(), input.wav.size());
    recipe = fuzz::buildRiffRecipe(reader);
  }
  const fuzz::Bytes& wav = input.recipe ? recipe.file : input.wav;

  directory.clear();
  fuzz::writeWholeFile(directory.work() / kInputName, wav);
  directory.enter();
  const int status = fuzz::runCapturingErrors([&] { return runPackOn(input); });
  require(directory.nothingBesideWork(), "nothing is written outside the working directory");
  require(fuzz::readWholeFile(kInputName) == wav, "the input is left unchanged");
  if (status == 0) {
    require(directory.entries() == std::set<std::string>{kInputName, kPackedName},
            "spqpack creates its packed file and nothing else");
    const std::int64_t samples = checkPackedFile(input, fuzz::readWholeFile(kPackedName));
    require(2 * samples + static_cast<std::int64_t>(kWavHeaderSize) <=
                static_cast<std::int64_t>(wav.size()),
            "no more samples are packed than the file holds");
  } else if (namesFiles(input)) {
    require(status == 1, "a run over files that are missing, shared or no WAV files fails");
  } else {
    require(status == 1, "spqpack either packs or refuses");
    require(directory.entries() == std::set<std::string>{kInputName},
            "a refused input creates nothing");
  }
  if (input.recipe && !namesFiles(input)) checkRecipe(input, recipe, status);
  directory.leave();
  return 0;
}
