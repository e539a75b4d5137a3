/*
 * Assembles WAVE files in memory as plain byte vectors. Calls to chunk and raw append to one
 * shared buffer in call order, and build copies it behind a fresh 12-byte header, so an image can
 * be extended and built again. The free functions make bodies to hand to chunk.
 */
#include "riff_image.h"

#include "codec/le_bytes.h"
#include "wav_image.h"

namespace spq::test {
namespace {

void appendLE32(Bytes& bytes, std::uint32_t value) {
  std::uint8_t p[4];
  writeLE32(p, static_cast<std::int32_t>(value));
  bytes.insert(bytes.end(), p, p + 4);
}

void appendU16(Bytes& bytes, std::uint16_t value) {
  appendLE16(bytes, static_cast<std::int16_t>(value));
}

}  // namespace

RiffImage& RiffImage::chunk(const std::string& id, const Bytes& body,
                            std::optional<std::uint32_t> size) {
  chunks_.insert(chunks_.end(), id.begin(), id.end());
  // A given size is written unchanged, even when it disagrees with the body that follows.
  appendLE32(chunks_, size.value_or(static_cast<std::uint32_t>(body.size())));
  chunks_.insert(chunks_.end(), body.begin(), body.end());
  // The pad counts in the default RIFF size but not in the chunk's own: a 3-byte body has size 3
  // and adds 12 bytes.
  if (body.size() % 2 == 1) chunks_.push_back(0);
  return *this;
}

RiffImage& RiffImage::raw(const Bytes& bytes) {
  chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
  return *this;
}

Bytes RiffImage::build(std::optional<std::uint32_t> riffSize) const {
  Bytes file{'R', 'I', 'F', 'F'};
  appendLE32(file, riffSize.value_or(static_cast<std::uint32_t>(4 + chunks_.size())));
  file.insert(file.end(), {'W', 'A', 'V', 'E'});
  file.insert(file.end(), chunks_.begin(), chunks_.end());
  return file;
}

Bytes formatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                 std::uint16_t bits) {
  // Bits round up to whole bytes: 2 channels of 12 bits give 2 * 2 = 4.
  const auto align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  Bytes body;
  appendU16(body, tag);
  appendU16(body, channels);
  appendLE32(body, rate);
  appendLE32(body, rate * align);
  appendU16(body, align);
  appendU16(body, bits);
  return body;
}

Bytes extensibleFormatBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                           std::uint16_t validBits, std::uint16_t subFormat) {
  Bytes body = formatBody(0xFFFE, channels, rate, bits);
  // Counts what follows: 2 + 4 + 16 bytes.
  appendU16(body, 22);  // extension size
  appendU16(body, validBits);
  // Sets one low bit per channel, 3 for stereo; channels must stay below 32.
  appendLE32(body, (1u << channels) - 1);  // channel mask
  appendU16(body, subFormat);
  body.insert(body.end(),
              {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  return body;
}

Bytes sampleBytes(const std::vector<std::int16_t>& samples) {
  Bytes bytes;
  for (const auto s : samples) appendLE16(bytes, s);
  return bytes;
}

}  // namespace spq::test
