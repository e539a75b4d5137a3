// The coded form gives back every packed file byte for byte, and tells
// damage apart from a sound file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "codec/block_encoder.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "coded_bytes.h"
#include "spqz/block_model.h"
#include "spqz/byte_buffers.h"
#include "spqz/coded_error.h"
#include "spqz/coded_format.h"
#include "spqz/crc32.h"
#include "spqz/joined_crc32.h"
#include "spqz/range_coder.h"
#include "spqz/segment_coder.h"
#include "spqz/trained_contexts.h"
#include "wav_image.h"

namespace spq::test {
namespace {

using Kind = spqz::CodedError::Kind;

// xorshift32: the same values on every platform.
class Noise {
 public:
  // Each step can be undone, so a state other than zero does not turn into zero.
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // An amplitude of 300 gives a remainder from 0 to 600 and so a sample from -300 to 300. The
  // amplitude must not be negative.
  std::int16_t sample(int amplitude) {
    return static_cast<std::int16_t>(static_cast<int>(next() % (2 * amplitude + 1)) - amplitude);
  }

 private:
  // Must not be zero, since shifts and exclusive-ors of zero give zero for ever.
  std::uint32_t state_ = 2463534242u;
};

// Audio of tones, a chirp and noise, with quiet and loud stretches.
std::vector<std::int16_t> testAudio(int samples) {
  // A new generator for each call makes the audio repeatable, and a shorter run is the beginning
  // of a longer one.
  Noise noise;
  std::vector<std::int16_t> audio(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const double t = i / 44100.0;
    // Stretches last 20000 samples: 0 to 19999 are loud, 20000 to 39999 quiet. Only the test with
    // 40000 samples reaches the quiet part.
    const double loud = (i / 20000) % 3 == 1 ? 0.02 : 0.6;
    // The tones peak at 0.6 * 0.8 = 0.48 and the noise adds under 0.01, so after scaling by 20000
    // the values stay below 9800 and fit 16 bits.
    const double v = loud * (0.5 * std::sin(2 * M_PI * 220 * t) +
                             0.3 * std::sin(2 * M_PI * (500 + 3000 * t) * t)) +
                     noise.sample(300) / 32768.0;
    audio[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 20000));
  }
  return audio;
}

// A packed file as spqpack writes it for audio.
Bytes packedFile(const std::vector<std::int16_t>& audio, double redparam, double factor) {
  // Starts with a header that declares two bytes per sample and has no blocks yet; the loop
  // appends them.
  Bytes file =
      packedImage("test.wav", factor, wavHeader(static_cast<std::int32_t>(2 * audio.size())), {});
  BlockEncoder encoder(redparam, factor);
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  // One encoder and one buffer serve all blocks. A short last block still adds a full kBlockBytes
  // to the file.
  for (std::size_t at = 0; at < audio.size(); at += packed::kBlockSize) {
    const std::size_t count = std::min<std::size_t>(packed::kBlockSize, audio.size() - at);
    encoder.encodeBlock(std::span(audio).subspan(at, count), block);
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

constexpr spqz::CodedOptions kVersion1{spqz::kVersion1, false};
constexpr spqz::CodedOptions kVersion2{spqz::kVersion2, false};

std::vector<std::uint8_t> encoded1(std::span<const std::uint8_t> packed,
                                   std::size_t piece = 1 << 20) {
  return encoded(packed, piece, kVersion1);
}

std::vector<std::uint8_t> encoded2(std::span<const std::uint8_t> packed,
                                   std::size_t piece = 1 << 20) {
  return encoded(packed, piece, kVersion2);
}

void expectRoundTrip(const Bytes& packed) {
  for (const std::uint8_t version : {spqz::kVersion1, spqz::kVersion2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::vector<std::uint8_t> coded = encoded(packed, 1 << 20, {version, false});
    ASSERT_TRUE(spqz::hasCodedMagic(coded));
    EXPECT_EQ(coded[4], version);
    EXPECT_EQ(decoded(coded), packed);
  }
}

Kind failureOf(std::span<const std::uint8_t> coded) {
  try {
    decoded(coded);
  } catch (const spqz::CodedError& failure) {
    return failure.kind();
  }
  ADD_FAILURE() << "decoded without an error";
  return Kind::NotCoded;
}

TEST(CodedRoundTrip, PackedFilesAtManySettings) {
  const std::vector<std::int16_t> audio = testAudio(40000);
  struct Case {
    double redparam;
    double factor;
  };
  for (const Case c :
       {Case{0, 1}, Case{0, 0.001}, Case{0, 0.01}, Case{0, 0.1}, Case{0, 3}, Case{1, 1},
        Case{2, 0.5}, Case{5, 0.05}, Case{0.1, 0.015625}, Case{100, 1}, Case{0, 1e-6}}) {
    SCOPED_TRACE("redparam " + std::to_string(c.redparam) + ", factor " + std::to_string(c.factor));
    const Bytes packed = packedFile(audio, c.redparam, c.factor);
    const std::vector<std::uint8_t> coded = encoded1(packed);
    EXPECT_EQ(decoded(coded), packed);
    // Mirrored blocks are coded in half or less.
    EXPECT_LT(coded.size(), packed.size() / 2);
    const std::vector<std::uint8_t> coded2 = encoded2(packed);
    EXPECT_EQ(decoded(coded2), packed);
    EXPECT_LT(coded2.size(), packed.size() / 2);
  }
}

// Coded bytes as a pipe gives them: at most a few at a time.
class TrickleSource : public spqz::ByteSource {
 public:
  TrickleSource(std::span<const std::uint8_t> bytes, std::size_t most)
      : whole_(bytes), most_(most) {}
  std::size_t read(std::span<std::uint8_t> into) override {
    return whole_.read(into.first(std::min(into.size(), most_)));
  }

 private:
  MemorySource whole_;
  std::size_t most_;
};

TEST(CodedRoundTrip, AnyPieceSizes) {
  const Bytes packed = packedFile(testAudio(3000), 0, 0.01);
  for (const std::size_t piece : {1, 7, 136, 2048, 2049}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    EXPECT_EQ(encoded2(packed, piece), encoded2(packed));
    EXPECT_EQ(decoded(encoded2(packed), piece), packed);
  }
  const std::vector<std::uint8_t> whole = encoded1(packed);
  for (const std::size_t piece : {1, 7, 136, 2048, 2049}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    EXPECT_EQ(encoded1(packed, piece), whole);
    EXPECT_EQ(decoded(whole, piece), packed);
    // A short read of the coded bytes is no end: the rest follows.
    TrickleSource trickle(whole, piece);
    spqz::CodedDecoder decoder(trickle);
    Bytes restored(packed.size() + 1);
    EXPECT_EQ(spqz::readFull(decoder, restored), packed.size());
    restored.pop_back();
    EXPECT_EQ(restored, packed);
  }
}

// Files that no spqpack run writes, by what they are.
std::vector<std::pair<std::string, Bytes>> craftedFiles() {
  const Bytes packed = packedFile(testAudio(2000), 0, 0.05);
  Noise noise;
  auto noiseBytes = [&](std::size_t n) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(noise.next());
    return b;
  };
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.emplace_back("empty", Bytes{});
  for (const std::size_t n : {1, 3, 4, 5, 83, 135, 136, 137, 136 + 2047, 136 + 2048, 136 + 2049}) {
    cases.emplace_back("cut to " + std::to_string(n),
                       Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n)));
  }
  Bytes trailing = packed;
  const Bytes extra = noiseBytes(5000);
  trailing.insert(trailing.end(), extra.begin(), extra.end());
  cases.emplace_back("trailing bytes", trailing);
  Bytes random = noiseBytes(136 + 3 * 2048 + 11);
  cases.emplace_back("noise", random);
  Bytes oneOff = packed;
  oneOff[packed::blockOffset(1) + 2 * 400] ^= 1;  // a real part of the upper half
  cases.emplace_back("one value off the mirror", oneOff);
  Bytes imaginaryOff = packed;
  imaginaryOff[packed::blockOffset(2) + 1024 + 2 * 300 + 1] ^= 0x80;
  cases.emplace_back("imaginary part off the mirror", imaginaryOff);
  Bytes extremes = packedImage("x", 1, wavHeader(4096), {});
  for (int i = 0; i < 2 * packed::kBlockValues; ++i) {
    appendLE16(extremes, static_cast<std::int16_t>(i % 3 == 0 ? -32768 : i % 3 == 1 ? 32767 : 0));
  }
  cases.emplace_back("-32768 and 32767", extremes);
  for (const double factor : {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -0.0, 1e308}) {
    Bytes f = packedFile(testAudio(1500), 0, 0.01);
    Bytes header = packedImage("x", factor, wavHeader(3000), {});
    std::copy(header.begin(), header.end(), f.begin());
    cases.emplace_back("factor " + std::to_string(factor), f);
  }
  cases.emplace_back("no magic", Bytes(packed.begin() + 4, packed.end()));
  return cases;
}

// Files around the segments of version 2 (256 blocks each), and blocks
// that no coding makes smaller.
std::vector<std::pair<std::string, Bytes>> segmentFiles() {
  Noise noise;
  std::vector<std::pair<std::string, Bytes>> cases;
  const Bytes longer = packedFile(testAudio(257 * packed::kBlockSize), 0, 0.02);
  for (const std::size_t blocks : {1, 255, 256, 257}) {
    cases.emplace_back(std::to_string(blocks) + " blocks",
                       Bytes(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(
                                                                  packed::blockOffset(blocks))));
  }
  cases.emplace_back("256 blocks and a tail",
                     Bytes(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(
                                                                packed::blockOffset(256) + 1000)));
  Bytes noisyBlocks = packedImage("x", 1, wavHeader(3 * 2048), {});
  for (int i = 0; i < 3 * packed::kBlockBytes; ++i) {
    noisyBlocks.push_back(static_cast<std::uint8_t>(noise.next()));
  }
  cases.emplace_back("blocks of noise", noisyBlocks);
  return cases;
}

// Every file that no spqpack run writes comes back as it was.
TEST(CodedRoundTrip, CraftedFiles) {
  for (const auto& [name, bytes] : craftedFiles()) {
    SCOPED_TRACE(name);
    expectRoundTrip(bytes);
  }
  for (const auto& [name, bytes] : segmentFiles()) {
    SCOPED_TRACE(name);
    expectRoundTrip(bytes);
  }
}

// The coded bytes are the format: what earlier builds wrote must read back,
// so the coder's output never changes. One CRC-32 over the coded forms of
// packed files at several settings and of the crafted files (values of
// every class, blocks off the mirror, tails, headers cut short) pins it.
TEST(CodedFormat, CodedBytesStayTheSame) {
  spqz::Crc32 crc;
  const std::vector<std::int16_t> audio = testAudio(40000);
  for (const double factor : {1.0, 0.01, 1e-6}) {
    crc.update(encoded1(packedFile(audio, 0, factor)));
  }
  for (const auto& crafted : craftedFiles()) crc.update(encoded1(crafted.second));
  EXPECT_EQ(crc.value(), 0x435A7D45u);
}

TEST(CodedFormat, Version2CodedBytesStayTheSame) {
  spqz::Crc32 crc;
  const std::vector<std::int16_t> audio = testAudio(40000);
  for (const double factor : {1.0, 0.01, 1e-6}) {
    crc.update(encoded2(packedFile(audio, 0, factor)));
  }
  for (const auto& crafted : craftedFiles()) crc.update(encoded2(crafted.second));
  for (const auto& crafted : segmentFiles()) crc.update(encoded2(crafted.second));
  EXPECT_EQ(crc.value(), 0x9044654Bu);
}

// A file's check joined from the checks of its pieces is the check of the
// whole, wherever it is cut (pieces empty, short or long) and however the
// pieces are given: as bytes or by their CRC-32 and length.
TEST(CodedFormat, ChecksJoinAsTheBytesDo) {
  std::vector<std::uint8_t> bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  }
  const auto crcOf = [](std::span<const std::uint8_t> piece) {
    spqz::Crc32 crc;
    crc.update(piece);
    return crc.value();
  };
  const std::uint32_t whole = crcOf(bytes);
  const std::span<const std::uint8_t> all(bytes);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                std::size_t{69999}, bytes.size()}) {
    SCOPED_TRACE(cut);
    const auto first = all.first(cut);
    const auto second = all.subspan(cut);
    EXPECT_EQ(spqz::crc32Combine(crcOf(first), crcOf(second), second.size()), whole);
    // Bytes, then a piece by its check, then bytes again.
    spqz::JoinedCrc32 joined;
    joined.update(first.first(cut / 2));
    joined.append(crcOf(first.subspan(cut / 2)), cut - cut / 2);
    joined.update(second);
    EXPECT_EQ(joined.value(), whole);
  }
}

TEST(CodedDamage, EveryCutIsTruncation) {
  const std::vector<std::uint8_t> coded = encoded1(packedFile(testAudio(1200), 0, 0.05));
  EXPECT_EQ(failureOf({}), Kind::NotCoded);
  for (std::size_t n = 1; n < coded.size(); ++n) {
    SCOPED_TRACE("cut to " + std::to_string(n));
    EXPECT_EQ(failureOf(std::span(coded).first(n)), Kind::Truncated);
  }
}

// A flip is reported, or (in the last bytes of the range coder, which
// say more than the decoder needs) changes nothing that is restored.
TEST(CodedDamage, EveryFlippedBitIsFoundOrHarmless) {
  const Bytes packed = packedFile(testAudio(1200), 0, 0.05);
  const std::vector<std::uint8_t> coded = encoded1(packed);
  for (std::size_t at = 0; at < coded.size(); ++at) {
    for (int bit = 0; bit < 8; bit += 3) {
      SCOPED_TRACE("byte " + std::to_string(at) + ", bit " + std::to_string(bit));
      std::vector<std::uint8_t> damaged = coded;
      damaged[at] ^= static_cast<std::uint8_t>(1 << bit);
      std::optional<Kind> kind;
      try {
        EXPECT_EQ(decoded(damaged), packed);
      } catch (const spqz::CodedError& failure) {
        kind = failure.kind();
      }
      const std::size_t rangeEnd = coded.size() - spqz::kTrailerSize;
      if (at < rangeEnd - 4) {
        EXPECT_TRUE(kind.has_value());
      }
      if (at < spqz::kMagic.size()) {
        EXPECT_EQ(kind, Kind::NotCoded);
      } else if (at == spqz::kMagic.size()) {
        EXPECT_EQ(kind, Kind::WrongVersion);
      } else if (at >= rangeEnd) {
        // A length that so few coded bytes cannot restore is invalid.
        const bool possible = spqz::packedLengthPossible(readLE64(damaged.data() + rangeEnd),
                                                         static_cast<std::int64_t>(damaged.size()));
        EXPECT_EQ(kind, possible ? Kind::CheckFailed : Kind::Malformed);
      }
    }
  }
}

TEST(CodedDamage, BytesAfterTheEndAreDamage) {
  std::vector<std::uint8_t> coded = encoded1(packedFile(testAudio(600), 0, 0.05));
  coded.push_back(0);
  EXPECT_EQ(failureOf(coded), Kind::Malformed);
}

// A coded file of one block whose bits are written here, one fresh
// context per adaptive bit as a decoder starting out has them, and the
// length and CRC-32 of packed after it.
Bytes codedByHand(const Bytes& packed, const std::function<void(spqz::RangeEncoder&)>& block) {
  MemorySink sink;
  spqz::ByteWriter out(sink);
  out.put(spqz::kMagic);
  out.put(spqz::kVersion1);
  out.put(std::uint8_t{packed::kHeaderSize});
  out.put(std::span(packed).first(packed::kHeaderSize));
  spqz::RangeEncoder coder(out);
  coder.encodeDirect(1, 1);  // a block follows
  block(coder);
  coder.encodeDirect(0, 1);  // no more blocks
  coder.encodeDirect(0, spqz::kTailLengthBits);
  coder.flush();
  std::array<std::uint8_t, spqz::kTrailerSize> trailer{};
  writeLE64(trailer.data(), packed.size());
  spqz::Crc32 crc;
  crc.update(packed);
  writeLE32(trailer.data() + 8, static_cast<std::int32_t>(crc.value()));
  out.put(trailer);
  out.flush();
  return std::move(sink.bytes());
}

void freshBit(spqz::RangeEncoder& coder, int bit) {
  spqz::AdaptiveBit context;
  coder.encode(context, bit);
}

// The index after the last nonzero coefficient, highest bit first.
void lastCoded(spqz::RangeEncoder& coder, int last) {
  for (int i = spqz::BlockModel::kLastBits - 1; i >= 0; --i) freshBit(coder, (last >> i) & 1);
}

// Coefficient 0's real part -32768 (negative) or 32768 (not): class 16
// from the start class 1, nothing below its leading one.
void coefficientZero(spqz::RangeEncoder& coder, bool negative) {
  lastCoded(coder, 1);
  freshBit(coder, 1);  // nonzero
  coder.encodeDirect(negative ? 1 : 0, 1);
  for (int step = 1; step < spqz::BlockModel::kClasses; ++step) freshBit(coder, 1);
  freshBit(coder, 0);
  freshBit(coder, 0);
  coder.encodeDirect(0, spqz::BlockModel::kClasses - 3);
  freshBit(coder, 0);  // its imaginary part is 0
  freshBit(coder, 0);  // the upper half mirrors
}

// Bits that no encoder gives are damage, found as the block is decoded;
// the same bits with -32768 in place of 32768 are a sound file.
TEST(CodedDamage, BitsNoEncoderGivesAreInvalid) {
  Bytes packed = packedImage("x", 1, wavHeader(2 * packed::kBlockSize), {});
  appendLE16(packed, -32768);
  packed.resize(packed::kHeaderSize + packed::kBlockBytes);
  EXPECT_EQ(decoded(codedByHand(packed, [](auto& c) { coefficientZero(c, true); })), packed);

  struct Case {
    const char* name;
    std::function<void(spqz::RangeEncoder&)> block;
  };
  const std::vector<Case> cases = {
      {"32768", [](auto& c) { coefficientZero(c, false); }},
      {"a last coefficient past the lower half",
       [](auto& c) { lastCoded(c, spqz::BlockModel::kLowerCount + 1); }},
      {"a last coefficient of zeros",
       [](auto& c) {
         lastCoded(c, 1);
         freshBit(c, 0);
         freshBit(c, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(codedByHand(packed, c.block)), Kind::Malformed);
  }
}

TEST(CodedDamage, ACheckFailureStopsBeforeTheLastBytes) {
  const Bytes packed = packedFile(testAudio(5000), 0, 0.05);
  std::vector<std::uint8_t> coded = encoded1(packed);
  coded[coded.size() - 1] ^= 1;
  MemorySource source(coded);
  spqz::CodedDecoder decoder(source);
  std::vector<std::uint8_t> buffer(packed.size());
  EXPECT_THROW(spqz::readFull(decoder, buffer), spqz::CodedError);
}

TEST(CodedDamage, FinishChecksWhatWasNotRead) {
  const Bytes packed = packedFile(testAudio(5000), 0, 0.05);
  std::vector<std::uint8_t> coded = encoded1(packed);
  std::vector<std::uint8_t> buffer(packed::kHeaderSize);
  {
    MemorySource source(coded);
    spqz::CodedDecoder decoder(source);
    EXPECT_EQ(decoder.read(buffer), buffer.size());
    EXPECT_EQ(decoder.packedLength(), std::nullopt);
    EXPECT_NO_THROW(decoder.finish());
    EXPECT_EQ(decoder.packedLength(), packed.size());
  }
  coded[coded.size() - 1] ^= 1;
  MemorySource source(coded);
  spqz::CodedDecoder decoder(source);
  EXPECT_EQ(decoder.read(buffer), buffer.size());
  EXPECT_THROW(decoder.finish(), spqz::CodedError);
}

// Where each segment's length field lies in a version-2 file that holds
// the whole packed header.
std::vector<std::size_t> segmentLengthOffsets(std::span<const std::uint8_t> coded) {
  std::vector<std::size_t> offsets;
  std::size_t at = spqz::kPreambleSize2 + packed::kHeaderSize;
  while (const auto length = static_cast<std::uint32_t>(readLE32(coded.data() + at))) {
    offsets.push_back(at);
    at += spqz::kSegmentLengthSize + length;
  }
  return offsets;
}

const Bytes& threeSegments() {
  static const Bytes packed = packedFile(testAudio(600 * packed::kBlockSize), 0, 0.02);
  return packed;
}

// Each segment is found from the lengths alone and decodes without the
// ones before it.
TEST(CodedVersion2, SegmentsDecodeOnTheirOwn) {
  const Bytes& packed = threeSegments();
  const std::vector<std::uint8_t> coded = encoded2(packed);
  const std::vector<std::size_t> offsets = segmentLengthOffsets(coded);
  ASSERT_EQ(offsets.size(), 3u);
  for (std::size_t s = 0; s < offsets.size(); ++s) {
    SCOPED_TRACE("segment " + std::to_string(s + 1));
    const auto length = static_cast<std::uint32_t>(readLE32(coded.data() + offsets[s]));
    std::vector<std::uint8_t> blocks;
    spqz::decodeSegment(std::span(coded).subspan(offsets[s] + 4, length), blocks);
    const auto first = static_cast<std::ptrdiff_t>(packed::blockOffset(256 * s));
    const auto count = std::min<std::ptrdiff_t>(spqz::kSegmentBytes,
                                                static_cast<std::ptrdiff_t>(packed.size()) - first);
    EXPECT_EQ(blocks, Bytes(packed.begin() + first, packed.begin() + first + count));
  }
}

struct SegmentFailure {
  Kind kind;
  std::uint64_t segment;
  bool operator==(const SegmentFailure&) const = default;
};

SegmentFailure segmentFailureOf(std::span<const std::uint8_t> coded) {
  try {
    decoded(coded);
  } catch (const spqz::CodedError& failure) {
    return {failure.kind(), failure.segment()};
  }
  ADD_FAILURE() << "decoded without an error";
  return {Kind::NotCoded, 0};
}

// Damage in a segment names it.
TEST(CodedVersion2, DamageNamesTheSegment) {
  const std::vector<std::uint8_t> coded = encoded2(threeSegments());
  const std::vector<std::size_t> offsets = segmentLengthOffsets(coded);
  {
    SCOPED_TRACE("the CRC-32 of segment 2");
    std::vector<std::uint8_t> damaged = coded;
    damaged[offsets[1] + 4 + 2] ^= 1;
    EXPECT_EQ(segmentFailureOf(damaged), (SegmentFailure{Kind::CheckFailed, 2}));
  }
  {
    SCOPED_TRACE("a value in segment 2");
    std::vector<std::uint8_t> damaged = coded;
    damaged[offsets[1] + 4 + 10 + 300] ^= 0x20;
    const SegmentFailure failure = segmentFailureOf(damaged);
    EXPECT_EQ(failure.segment, 2u);
    EXPECT_TRUE(failure.kind == Kind::CheckFailed || failure.kind == Kind::Malformed);
  }
  {
    SCOPED_TRACE("cut inside segment 3");
    EXPECT_EQ(segmentFailureOf(std::span(coded).first(offsets[2] + 100)),
              (SegmentFailure{Kind::Truncated, 3}));
  }
  for (int byte = 0; byte < 4; ++byte) {
    SCOPED_TRACE("a flipped byte in the length of segment 2: byte " + std::to_string(byte));
    std::vector<std::uint8_t> damaged = coded;
    damaged[offsets[1] + static_cast<std::size_t>(byte)] ^= 0x41;
    const SegmentFailure failure = segmentFailureOf(damaged);
    EXPECT_GE(failure.segment, 2u);
    EXPECT_NE(failure.kind, Kind::NotCoded);
  }
  {
    SCOPED_TRACE("a short segment before the last");
    // Segment 1 replaced by the coded form of its first 100 blocks.
    std::vector<std::uint8_t> body;
    spqz::encodeSegment(
        std::span(threeSegments()).subspan(packed::kHeaderSize, 100 * packed::kBlockBytes), body);
    std::vector<std::uint8_t> damaged(coded.begin(),
                                      coded.begin() + static_cast<std::ptrdiff_t>(offsets[0]));
    Bytes length(4);
    writeLE32(length.data(), static_cast<std::int32_t>(body.size()));
    damaged.insert(damaged.end(), length.begin(), length.end());
    damaged.insert(damaged.end(), body.begin(), body.end());
    damaged.insert(damaged.end(), coded.begin() + static_cast<std::ptrdiff_t>(offsets[1]),
                   coded.end());
    EXPECT_EQ(segmentFailureOf(damaged), (SegmentFailure{Kind::Malformed, 1}));
  }
}

// Blocks that coding would make longer are stored as they are.
TEST(CodedVersion2, NoiseIsStored) {
  const auto files = segmentFiles();
  const auto& [name, noisy] = files.back();
  ASSERT_EQ(name, "blocks of noise");
  const std::vector<std::uint8_t> coded = encoded2(noisy);
  const std::size_t body = spqz::kPreambleSize2 + packed::kHeaderSize + 4;
  EXPECT_EQ(readLE16(coded.data() + body), static_cast<std::int16_t>(0x8003));
  EXPECT_EQ(decoded(coded), noisy);
}

// A segment's packed blocks of audio, without the header.
Bytes segmentBlocks(const std::vector<std::int16_t>& audio, double factor) {
  const Bytes packed = packedFile(audio, 0, factor);
  return Bytes(packed.begin() + packed::kHeaderSize, packed.end());
}

// Steady noise is coded by the steady variant, a tone by the standard one;
// each segment decodes by the variant its count marks, and a mark that
// does not fit its body is damage.
TEST(CodedVersion2, EachSegmentNamesItsVariant) {
  Noise noise;
  std::vector<std::int16_t> hiss(200 * packed::kBlockSize);
  for (std::int16_t& sample : hiss) sample = noise.sample(4000);
  std::vector<std::int16_t> tone(200 * packed::kBlockSize);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] =
        static_cast<std::int16_t>(std::lround(12000 * std::sin(0.05 * static_cast<double>(i))));
  }
  for (const auto& [name, audio, flag] : {std::tuple{"noise", hiss, spqz::kSteadySegment},
                                          std::tuple{"a tone", tone, std::uint16_t{0}}}) {
    SCOPED_TRACE(name);
    const Bytes blocks = segmentBlocks(audio, 0.05);
    std::vector<std::uint8_t> body;
    spqz::encodeSegment(blocks, body);
    const auto field = static_cast<std::uint16_t>(readLE16(body.data()));
    EXPECT_EQ(field, 200 | flag);
    std::vector<std::uint8_t> restored;
    spqz::decodeSegment(body, restored);
    EXPECT_EQ(restored, blocks);
    // The other variant's mark: the blocks do not come back.
    body[1] ^= spqz::kSteadySegment >> 8;
    try {
      spqz::decodeSegment(body, restored);
      ADD_FAILURE() << "decoded by the wrong variant";
    } catch (const spqz::CodedError& error) {
      EXPECT_TRUE(error.kind() == Kind::CheckFailed || error.kind() == Kind::Malformed);
    }
  }
  // A stored segment has no variant.
  const Bytes block(packed::kBlockBytes, 7);
  spqz::Crc32 crc;
  crc.update(block);
  std::vector<std::uint8_t> stored(6);
  writeLE32(stored.data() + 2, static_cast<std::int32_t>(crc.value()));
  stored.insert(stored.end(), block.begin(), block.end());
  std::vector<std::uint8_t> restored;
  for (const bool steady : {false, true}) {
    const int flags = spqz::kStoredSegment | (steady ? spqz::kSteadySegment : 0);
    writeLE16(stored.data(), static_cast<std::int16_t>(1 | flags));
    try {
      spqz::decodeSegment(stored, restored);
      EXPECT_FALSE(steady);
      EXPECT_EQ(restored, block);
    } catch (const spqz::CodedError& error) {
      EXPECT_TRUE(steady);
      EXPECT_EQ(error.kind(), Kind::Malformed);
    }
  }
}

// Runs a batch's jobs last first, as threads may finish them.
class BackwardsRunner : public spqz::ParallelRunner {
 public:
  explicit BackwardsRunner(int width) : width_(width) {}
  int width() const noexcept override { return width_; }
  void run(int count, const std::function<void(int)>& job) override {
    for (int i = count - 1; i >= 0; --i) job(i);
  }

 private:
  int width_;
};

Bytes decodedWith(spqz::ParallelRunner& runner, std::span<const std::uint8_t> coded) {
  MemorySource source(coded);
  spqz::CodedDecoder decoder(source, &runner);
  Bytes packed;
  Bytes buffer(1 << 16);
  while (const std::size_t n = decoder.read(buffer)) {
    packed.insert(packed.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return packed;
}

// Segments decoded several at a time give the same bytes and name the same
// damaged segment as one at a time.
TEST(CodedVersion2, SegmentsDecodedTogetherAsOneByOne) {
  const std::vector<std::uint8_t> coded = encoded2(threeSegments());
  const std::vector<std::size_t> offsets = segmentLengthOffsets(coded);
  std::vector<std::uint8_t> badCheck = coded;
  badCheck[offsets[1] + 4 + 2] ^= 1;
  const std::vector<std::uint8_t> cut(coded.begin(),
                                      coded.begin() + static_cast<std::ptrdiff_t>(offsets[2] + 9));
  for (const int width : {2, 3, 8}) {
    SCOPED_TRACE("width " + std::to_string(width));
    BackwardsRunner runner(width);
    EXPECT_EQ(decodedWith(runner, coded), threeSegments());
    for (const auto& damaged : {badCheck, cut}) {
      SegmentFailure together{Kind::NotCoded, 0};
      try {
        decodedWith(runner, damaged);
      } catch (const spqz::CodedError& failure) {
        together = {failure.kind(), failure.segment()};
      }
      EXPECT_EQ(together, segmentFailureOf(damaged));
    }
  }
}

TEST(CodedVersion2, EveryCutIsTruncation) {
  const std::vector<std::uint8_t> coded = encoded2(packedFile(testAudio(1200), 0, 0.05));
  for (std::size_t n = 1; n < coded.size(); ++n) {
    SCOPED_TRACE("cut to " + std::to_string(n));
    EXPECT_EQ(failureOf(std::span(coded).first(n)), Kind::Truncated);
  }
  std::vector<std::uint8_t> longer = coded;
  longer.push_back(0);
  EXPECT_EQ(failureOf(longer), Kind::Malformed);
}

TEST(CodedVersion2, TheMidpointMarkAndUnknownFlags) {
  const Bytes packed = packedFile(testAudio(1200), 0, 0.05);
  for (const bool midpoint : {false, true}) {
    const std::vector<std::uint8_t> coded = encoded(packed, 1 << 20, {spqz::kVersion2, midpoint});
    MemorySource source(coded);
    spqz::CodedDecoder decoder(source);
    EXPECT_EQ(decoder.marksMidpoint(), midpoint);
    EXPECT_EQ(decoded(coded), packed);
  }
  // Version 1 has no mark: the option does not change its bytes.
  EXPECT_EQ(encoded(packed, 1 << 20, {spqz::kVersion1, true}), encoded1(packed));
  std::vector<std::uint8_t> unknown = encoded2(packed);
  unknown[6] |= 2;
  EXPECT_EQ(failureOf(unknown), Kind::Malformed);
}

TEST(CodedVersion2, TheHeldDataSizeTravelsOutsideThePackedBytes) {
  const Bytes packed = packedFile(testAudio(1200), 0, 0.05);
  for (const std::optional<std::uint32_t> held :
       {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(2400)}) {
    MemorySink sink;
    spqz::CodedEncoder encoder(sink, kVersion2);
    encoder.write(packed);
    if (held) encoder.recordHeldDataSize(*held);
    encoder.finish();
    MemorySource source(sink.bytes());
    spqz::CodedDecoder decoder(source);
    EXPECT_EQ(decoder.heldDataSize(), std::nullopt);
    Bytes restored(packed.size() + 1);
    EXPECT_EQ(spqz::readFull(decoder, restored), packed.size());
    EXPECT_EQ(decoder.heldDataSize(), held);
  }
  // The field lies outside the check: a size that calls for other blocks
  // than those restored (one, or four, of these three) is damage.
  for (const std::uint32_t held : {2u, 3074u}) {
    SCOPED_TRACE(held);
    MemorySink sink;
    spqz::CodedEncoder encoder(sink, kVersion2);
    encoder.write(packed);
    encoder.recordHeldDataSize(held);
    encoder.finish();
    EXPECT_EQ(failureOf(sink.bytes()), Kind::Malformed);
  }
}

// A header restated before finish, and put in place in the coded bytes as
// a packer does at the end: the file decodes, check and all, to the packed
// file as restated, exactly as coding that file gives, in both versions,
// also when the blocks end inside a block.
TEST(CodedRoundTrip, AHeaderRestatedAtTheEndIsChecked) {
  const std::vector<std::int16_t> audio = testAudio(3 * 512 + 100);
  Bytes placeholder = packedFile(audio, 0, 0.05);
  Bytes restated = placeholder;
  for (const int offset : {packed::kWavHeaderOffset + 4, packed::kWavHeaderOffset + 40}) {
    for (int i = 0; i < 4; ++i) placeholder[static_cast<std::size_t>(offset + i)] = 0xFF;
  }
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1001}}) {
    Bytes before = placeholder;
    Bytes after = restated;
    before.resize(before.size() + extra, 7);
    after.resize(after.size() + extra, 7);
    for (const std::uint8_t version : {spqz::kVersion1, spqz::kVersion2}) {
      SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(extra) +
                   " bytes after the blocks");
      MemorySink sink;
      spqz::CodedEncoder encoder(sink, {version, false});
      // In pieces that cut the header, so that the part of it in the first
      // piece is restated too.
      encoder.write(std::span(before).first(100));
      encoder.write(std::span(before).subspan(100));
      encoder.restate(packed::kWavHeaderOffset,
                      std::span(after).subspan(packed::kWavHeaderOffset, wav::kHeaderSize));
      encoder.finish();
      Bytes coded = sink.bytes();
      ASSERT_TRUE(std::equal(encoder.header().begin(), encoder.header().end(), after.begin()));
      std::copy(encoder.header().begin(), encoder.header().end(),
                coded.begin() + encoder.codedHeaderOffset());
      EXPECT_EQ(decoded(coded), after);
      EXPECT_EQ(coded, encoded(after, 1 << 20, {version, false}));
    }
  }
}

TEST(CodedVersion2, TheTrainedTableHoldsEveryContext) {
  // One table per variant of the model, each of 2 bytes per context.
  EXPECT_EQ(spqz::trainedContexts().size(), 2u * 2u * spqz::BlockModel::kContextCount);
  spqz::BlockModel model;
  int count = 0;
  model.forEachContext([&](spqz::AdaptiveBit&) { ++count; });
  EXPECT_EQ(count, spqz::BlockModel::kContextCount);
}

TEST(CodedFormat, MagicTellsTheCodedForm) {
  EXPECT_TRUE(spqz::hasCodedMagic(std::vector<std::uint8_t>{'S', 'P', 'Q', 'Z', 9}));
  EXPECT_FALSE(spqz::hasCodedMagic(std::vector<std::uint8_t>{'S', 'P', 'Q', ' '}));
  EXPECT_FALSE(spqz::hasCodedMagic(std::vector<std::uint8_t>{'S', 'P', 'Q'}));
  EXPECT_FALSE(spqz::hasCodedMagic(std::vector<std::uint8_t>{'s', 'p', 'q', 'z'}));
}

}  // namespace
}  // namespace spq::test
