// A RIFF WAVE file built from a fuzz input, together with what spqpack must
// make of it. The builder knows the truth of what it built, so the pack
// target checks the program against it rather than against a second reading
// of the bytes.
//
// Recipe, one byte each unless said (missing bytes read as zero):
//   chunks before the format chunk: count % 3, each as "other chunk" below
//   format variant % 11 (see Variant)
//   channels: 1 + byte % 8; sample rate: 16-bit value + 1
//   chunks between the format and data chunks: count % 3
//   data size: mode % 5 (exact, k more, 0xFFFFFFFF, 0x7FFFF000, k fewer), k
//   chunk after the data: byte % 2
//   RIFF size: byte % 2 (the true size, or 0xFFFFFFFF)
//   the rest: the data chunk's bytes
// An other chunk: identifier % 6 (LIST, JUNK, bext, fact, cue, id3), size
// byte (odd sizes get their pad byte), and a byte whose value 255 makes the
// size run far past the end of the file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "codec/le_bytes.h"

namespace spq::fuzz {

enum class Outcome { Canonical, Chunked, NotWav, NotPcm16 };

struct RiffRecipe {
  std::vector<std::uint8_t> file;
  Outcome outcome = Outcome::NotWav;
  std::array<std::uint8_t, 16> format{};  // the format chunk's first 16 bytes
  std::size_t dataOffset = 0;
  std::uint32_t declared = 0;
  std::size_t held = 0;  // bytes of data present, at most declared
};

namespace recipe {

enum Variant {
  kPcm16,              // 16-byte PCM: the only canonical one
  kPcm18,              // 18-byte PCM
  kExtensiblePcm,      // 40 bytes, PCM sub-format, 16 valid bits
  kExtensible12Valid,  // 40 bytes, PCM sub-format, 12 valid bits in 16
  kExtensible24,       // refused
  kExtensibleFloat,    // refused
  kFloat,              // refused
  kEightBit,           // refused
  kShortFormat,        // 14 bytes: no WAV file
  kNoFormat,           // no WAV file
  kDataFirst,          // a 4-byte data chunk before the format chunk: taken only when the
                       // chunks after the format chunk hide the second data chunk
  kVariants
};

inline void put(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}
inline void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends one other chunk; false when its size runs past any end.
inline bool otherChunk(std::vector<std::uint8_t>& b, ByteReader& in) {
  static const char* const kIds[] = {"LIST", "JUNK", "bext", "fact", "cue ", "id3 "};
  const char* id = kIds[in.takeByte() % 6];
  const std::uint8_t size = in.takeByte();
  const bool runsAway = in.takeByte() == 255;
  put(b, id);
  put32(b, runsAway ? 0xFFFFFF00u : size);
  b.insert(b.end(), size, 'x');
  if (size % 2 == 1) b.push_back(0);
  return !runsAway;
}

}  // namespace recipe

inline RiffRecipe buildRiffRecipe(ByteReader& in) {
  using namespace recipe;
  RiffRecipe r;
  std::vector<std::uint8_t>& b = r.file;
  put(b, "RIFF");
  put32(b, 0);
  put(b, "WAVE");
  bool walkable = true;  // no chunk hides what follows it

  const int before = in.takeByte() % 3;
  for (int i = 0; i < before; ++i) walkable = otherChunk(b, in) && walkable;
  const bool formatReached = walkable;

  const int variant = in.takeByte() % kVariants;
  const std::uint16_t channels = 1 + in.takeByte() % 8;
  const std::uint32_t rate = static_cast<std::uint16_t>(in.takeLE16()) + 1u;
  const std::size_t firstDataOffset = b.size() + 8;
  if (variant == kDataFirst) {
    put(b, "data");
    put32(b, 4);
    put32(b, 0);
  }
  std::vector<std::uint8_t> format;
  if (variant != kNoFormat) {
    const bool extensible = variant >= kExtensiblePcm && variant <= kExtensibleFloat;
    const std::uint16_t tag = extensible ? 0xFFFE : variant == kFloat ? 3 : 1;
    const std::uint16_t bits = variant == kExtensible24 ? 24
                               : variant == kFloat      ? 32
                               : variant == kEightBit   ? 8
                                                        : 16;
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    put16(format, tag);
    put16(format, channels);
    put32(format, rate);
    put32(format, rate * align);
    put16(format, align);
    put16(format, bits);
    if (variant == kPcm18) put16(format, 0);
    if (extensible) {
      put16(format, 22);
      put16(format, variant == kExtensible12Valid ? 12 : bits);
      put32(format, (1u << channels) - 1);
      put16(format, variant == kExtensibleFloat ? 3 : 1);
      format.insert(format.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
                                   0x38, 0x9B, 0x71});
    }
    if (variant == kShortFormat) format.resize(14);
    std::copy_n(format.begin(), std::min<std::size_t>(16, format.size()), r.format.begin());
    put(b, "fmt ");
    put32(b, static_cast<std::uint32_t>(format.size()));
    b.insert(b.end(), format.begin(), format.end());
  }
  const bool canonicalSoFar = before == 0 && variant == kPcm16;

  const int between = in.takeByte() % 3;
  for (int i = 0; i < between; ++i) walkable = otherChunk(b, in) && walkable;

  const int sizeMode = in.takeByte() % 5;
  const std::uint8_t k = in.takeByte();
  const bool after = in.takeByte() % 2 == 1;
  const bool placeholderRiff = in.takeByte() % 2 == 1;
  std::vector<std::uint8_t> data = in.takeRest();
  const auto exact = static_cast<std::uint32_t>(data.size());
  const std::uint32_t declared = sizeMode == 0   ? exact
                                 : sizeMode == 1 ? exact + k
                                 : sizeMode == 2 ? 0xFFFFFFFFu
                                 : sizeMode == 3 ? 0x7FFFF000u
                                                 : exact - std::min<std::uint32_t>(k, exact);
  // The bytes past a declared size are no audio: a reader walks them as the
  // chunks after the data chunk, and the fuzzer's bytes there could spell a
  // format chunk and a data chunk that the recipe never built. They are
  // filled with a byte that begins no chunk identifier (nor a pad byte).
  if (declared < exact) std::fill(data.begin() + declared, data.end(), std::uint8_t{0x01});
  const std::size_t dataChunkAt = b.size();
  put(b, "data");
  put32(b, declared);
  r.dataOffset = b.size();
  b.insert(b.end(), data.begin(), data.end());
  if (after) {
    if (data.size() % 2 == 1) b.push_back(0);
    put(b, "LIST");
    put32(b, 4);
    put(b, "INFO");
  }
  writeLE32(&b[4], placeholderRiff ? -1 : static_cast<std::int32_t>(b.size() - 8));

  r.declared = declared;
  r.held = std::min<std::size_t>(declared, b.size() - r.dataOffset);
  const bool refusedFormat = variant >= kExtensible24 && variant <= kEightBit;
  if (variant == kDataFirst && formatReached && !walkable) {
    // The early data chunk: 4 bytes, whole in the file.
    r.outcome = Outcome::Chunked;
    r.dataOffset = firstDataOffset;
    r.declared = 4;
    r.held = 4;
  } else if (!walkable || variant == kShortFormat || variant == kNoFormat) {
    r.outcome = Outcome::NotWav;
  } else if (refusedFormat) {
    r.outcome = Outcome::NotPcm16;
  } else {
    r.outcome =
        canonicalSoFar && between == 0 && dataChunkAt == 36 ? Outcome::Canonical : Outcome::Chunked;
  }
  return r;
}

}  // namespace spq::fuzz
