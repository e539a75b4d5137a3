// make_golden_inputs DIRECTORY
//
// Writes the inputs of the golden corpus into DIRECTORY: four short mono
// WAV files (noise, a square wave, silence, full-scale -32768) and five
// packed files whose stored step is damaged (NaN, infinity, huge, so huge
// that products overflow, the smallest subnormal). Only integer arithmetic and fixed bit patterns,
// no mathematical library, so the bytes are the same on every platform.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "noise.h"

namespace {

namespace packed = spq::packed;
using Samples = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWavHeaderSize = 44;
constexpr int kRate = 44100;

using spq::golden::Noise;

Bytes wavHeader(std::int32_t dataSize) {
  Bytes h(kWavHeaderSize);
  auto text = [&](int at, const char* t) { std::memcpy(&h[at], t, 4); };
  text(0, "RIFF");
  spq::writeLE32(&h[4], 36 + dataSize);
  text(8, "WAVE");
  text(12, "fmt ");
  spq::writeLE32(&h[16], 16);
  spq::writeLE16(&h[20], 1);  // PCM
  spq::writeLE16(&h[22], 1);  // mono
  spq::writeLE32(&h[24], kRate);
  spq::writeLE32(&h[28], kRate * 2);
  spq::writeLE16(&h[32], 2);
  spq::writeLE16(&h[34], 16);
  text(36, "data");
  spq::writeLE32(&h[40], dataSize);
  return h;
}

void append(Bytes& bytes, std::int16_t value) {
  std::uint8_t two[2];
  spq::writeLE16(two, value);
  bytes.insert(bytes.end(), two, two + 2);
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::cerr << "make_golden_inputs: cannot write " << path << '\n';
  return static_cast<bool>(out);
}

bool writeWav(const std::string& path, const Samples& samples) {
  Bytes bytes = wavHeader(static_cast<std::int32_t>(2 * samples.size()));
  for (const std::int16_t s : samples) append(bytes, s);
  return writeFile(path, bytes);
}

// A packed file as the compressor would write it for the source name, but
// with the given step: two whole blocks and a third of which the WAV header
// claims 100 samples. One stored value in 29 is noise, the others 0, so that
// with a huge step most sums stay finite.
bool writeDamaged(const std::string& directory, const std::string& name, std::uint64_t stepBits,
                  std::uint32_t seed) {
  constexpr int kSamples = 2 * packed::kBlockSize + 100;
  Bytes bytes(packed::kHeaderSize, 0);
  std::memcpy(&bytes[packed::kMagicOffset], packed::kMagic.data(), packed::kMagicSize);
  std::memcpy(&bytes[packed::kNameOffset], name.data(), name.size());
  spq::writeLE64(&bytes[packed::kFactorOffset], stepBits);
  const Bytes header = wavHeader(2 * kSamples);
  std::memcpy(&bytes[packed::kWavHeaderOffset], header.data(), header.size());
  Noise noise(seed);
  for (int i = 0; i < 3 * packed::kBlockValues; ++i) append(bytes, i % 29 == 0 ? noise.next() : 0);
  const std::string stem = name.substr(0, name.find('.'));
  return writeFile(directory + "/" + stem + ".SPQ", bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "make_golden_inputs DIRECTORY\n";
    return 1;
  }
  const std::string dir = argv[1];
  bool ok = true;

  // Two whole blocks and part of a third, over the whole Sample range.
  Samples noise(2 * packed::kBlockSize + 376);
  Noise source(0x2545F491);
  for (std::int16_t& s : noise) s = source.next();
  ok &= writeWav(dir + "/noise.wav", noise);

  // Period 64, at +-20000, not a whole number of periods per block.
  Samples square(2 * packed::kBlockSize + 76);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 32) % 2 == 0 ? 20000 : -20000;
  ok &= writeWav(dir + "/square.wav", square);

  ok &= writeWav(dir + "/silence.wav", Samples(packed::kBlockSize + 88, 0));
  ok &= writeWav(dir + "/fullscale.wav", Samples(2 * packed::kBlockSize, -32768));

  ok &= writeDamaged(dir, "damaged_nan.wav", 0x7FF8000000000000, 11);
  ok &= writeDamaged(dir, "damaged_inf.wav", 0x7FF0000000000000, 12);
  ok &= writeDamaged(dir, "damaged_huge.wav", 0x7E70000000000000, 13);      // 2^1000
  ok &= writeDamaged(dir, "damaged_overflow.wav", 0x7F10000000000000, 14);  // 2^1010
  ok &= writeDamaged(dir, "damaged_tiny.wav", 0x0000000000000001, 15);      // 2^-1074
  return ok ? 0 : 1;
}
