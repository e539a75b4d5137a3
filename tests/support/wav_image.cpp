/*
 * Builds byte vectors for tests: WAV files, packed files and their parts. Each field is appended
 * in file order, so the order of the calls is the file layout. Integers and the factor go through
 * the codec's little-endian writers, so the bytes do not depend on the host's byte order. Sizes
 * and magic are taken as given, which lets a test build a file that lies about itself.
 */
#include "wav_image.h"

#include <algorithm>

#include "codec/le_bytes.h"

namespace spq::test {
namespace {

void appendText(Bytes& bytes, const char* text) {
  while (*text != '\0') bytes.push_back(static_cast<std::uint8_t>(*text++));
}

void appendLE32(Bytes& bytes, std::int32_t value) {
  std::uint8_t p[4];
  writeLE32(p, value);
  bytes.insert(bytes.end(), p, p + 4);
}

}  // namespace

void appendLE16(Bytes& bytes, std::int16_t value) {
  std::uint8_t p[2];
  writeLE16(p, value);
  bytes.insert(bytes.end(), p, p + 2);
}

Bytes wavHeader(std::int32_t dataSize) {
  Bytes h;
  appendText(h, "RIFF");
  // Counts what follows this field: the other 36 header bytes plus the data, so dataSize 1000
  // gives 1036. The sum is unsigned because a huge claimed size would overflow a signed one.
  appendLE32(h, static_cast<std::int32_t>(36u + static_cast<std::uint32_t>(dataSize)));
  appendText(h, "WAVEfmt ");
  appendLE32(h, 16);         // format chunk size
  appendLE16(h, 1);          // PCM
  appendLE16(h, 1);          // channels
  appendLE32(h, 44100);      // sample rate
  appendLE32(h, 44100 * 2);  // byte rate
  appendLE16(h, 2);          // block alignment
  appendLE16(h, 16);         // bits per sample
  appendText(h, "data");
  appendLE32(h, dataSize);
  return h;
}

Bytes wavImage(const std::vector<std::int16_t>& samples, std::optional<std::int32_t> dataSize) {
  Bytes image = wavHeader(dataSize.value_or(static_cast<std::int32_t>(2 * samples.size())));
  for (const auto s : samples) appendLE16(image, s);
  return image;
}

Bytes packedImage(const std::string& name, double factor, const Bytes& wavHeader44,
                  const std::vector<std::int16_t>& values, const std::string& magic) {
  Bytes image(magic.begin(), magic.end());
  Bytes field(80, 0);
  // A name of 80 bytes or more fills the field and leaves no zero after it.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 80), field.begin());
  image.insert(image.end(), field.begin(), field.end());
  std::uint8_t f[8];
  writeLEDouble(f, factor);
  image.insert(image.end(), f, f + 8);
  image.insert(image.end(), wavHeader44.begin(), wavHeader44.end());
  for (const auto v : values) appendLE16(image, v);
  return image;
}

}  // namespace spq::test
