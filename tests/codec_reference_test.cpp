// The block encoder and decoder against the same work done with the plain
// reference transform (reference/reference_fft.h) followed by the quantiser
// or the Sample rounding: on generated audio, full-range noise, full-scale
// squares, short blocks and silence, under several (redparam, factor)
// pairs, and on stored blocks with damaged steps, every stored value,
// Sample and count must be the same, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/extended_arithmetic.h"
#include "codec/extended_complex.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"
#include "codec/quantize.h"
#include "codec/sample_rounding.h"
#include "file_bytes.h"
#include "reference_fft.h"
#include "run_program.h"
#include "temp_dir.h"

namespace spq {
namespace {

using Samples = std::vector<std::int16_t>;
using StoredBlock = std::array<std::int16_t, packed::kBlockValues>;
constexpr int kPoints = packed::kBlockSize;

// Comparing two of these with == covers the stored integers as well as the count, so one assertion
// checks a whole block.
struct Encoded {
  StoredBlock values{};
  int limited = 0;
  bool operator==(const Encoded&) const = default;
};

struct Decoded {
  std::array<std::int16_t, packed::kBlockSize> samples{};
  int saturated = 0;
  bool operator==(const Decoded&) const = default;
};

// Divides the samples by 32768, transforms with kernel sign +1, then drops or quantises each
// coefficient. The span may hold at most 512 samples; a shorter one leaves the rest of data at
// zero, which is the padding the encoder has to match.
Encoded referenceEncode(std::span<const std::int16_t> samples, double redparam, double factor) {
  std::array<Complex, packed::kBlockSize> data{};
  for (std::size_t i = 0; i < samples.size(); ++i) data[i] = Complex{samples[i] / 32768.0, 0.0};
  test::referenceTransform(data.data(), kPoints, +1);
  // The threshold is rounded to a double before the comparison, so redparam 0.1 gives exactly 1.0.
  // An unrounded product could decide differently for a coefficient right at the limit.
  const double threshold = extended::product(redparam, 10.0);
  Encoded e;
  for (int i = 0; i < kPoints; ++i) {
    const Complex c = data[i];
    // A dropped coefficient keeps the zeros that values started with and adds nothing to limited.
    // The negated test also drops it when the threshold is NaN.
    if (!extended::magnitudeAtLeast(c.re, c.im, threshold)) continue;
    e.values[i] = quantize(c.re, factor);
    e.values[kPoints + i] = quantize(c.im, factor);
    // Real and imaginary parts count apart, so one coefficient can add 0, 1 or 2.
    e.limited += quantizeLimits(c.re, factor) + quantizeLimits(c.im, factor);
  }
  return e;
}

// The encoder comes from the caller, so one object runs through successive blocks and anything it
// carried over from an earlier block would show as a mismatch.
Encoded encode(BlockEncoder& encoder, std::span<const std::int16_t> samples) {
  std::array<std::uint8_t, packed::kBlockBytes> bytes{};
  Encoded e;
  e.limited = encoder.encodeBlock(samples, bytes);
  for (int i = 0; i < packed::kBlockValues; ++i) e.values[i] = readLE16(&bytes[2 * i]);
  return e;
}

// Multiplies the stored integers by the step, real parts from the first 512 values and imaginary
// parts from the second 512, and transforms with kernel sign -1, the opposite of the encoder's.
Decoded referenceDecode(const StoredBlock& stored, int count, double factor) {
  std::array<Complex, packed::kBlockSize> data{};
  for (int i = 0; i < kPoints; ++i) {
    data[i] = Complex{extended::integerProduct(stored[i], factor),
                      extended::integerProduct(stored[kPoints + i], factor)};
  }
  test::referenceTransform(data.data(), kPoints, -1);
  Decoded d;
  for (int i = 0; i < kPoints; ++i) {
    d.samples[i] = roundToSample(data[i].re);
    // All 512 samples are rounded and later compared, but saturation counts only among the first
    // count, since the rest of a short block is padding.
    if (i < count && saturatesSample(data[i].re)) ++d.saturated;
  }
  return d;
}

Decoded decode(BlockDecoder& decoder, const StoredBlock& stored, int count) {
  std::array<std::uint8_t, kDecodedBlockBytes> bytes{};
  Decoded d;
  d.saturated = decoder.decodeBlock(stored, bytes, count);
  for (int i = 0; i < kPoints; ++i) d.samples[i] = readLE16(&bytes[2 * i]);
  return d;
}

// The samples of a canonical file that make_sample_wav writes.
Samples generated(const std::string& seconds, const std::string& channels,
                  const std::string& rate) {
  // The directory lasts only until this function returns, so the samples are copied out of the
  // file before that.
  const test::TempDir dir;
  const test::ProgramResult made =
      test::runProgram(MAKE_SAMPLE_WAV_PATH, {"in.wav", seconds, channels, rate},
                       {.workingDirectory = dir.path().string()});
  EXPECT_EQ(made.status, 0) << made.err;
  const test::Bytes wav = test::readFile(dir.file("in.wav"));
  Samples samples;
  // Skips the 44-byte header and takes the rest as 16-bit samples, with the channels left
  // interleaved as the file has them. The bound at + 1 keeps a stray last byte from being read as
  // half a sample.
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) samples.push_back(readLE16(&wav[at]));
  return samples;
}

// The seed is fixed and the raw output of mt19937 is set by the C++ standard, unlike that of the
// library's distributions, so the noise is the same on every platform. The remainder 0 to 65535 is
// shifted to -32768 to 32767.
Samples noise(int n) {
  std::mt19937 generator(5);
  Samples s(n);
  for (auto& v : s) v = static_cast<std::int16_t>(static_cast<int>(generator() % 65536) - 32768);
  return s;
}

// Each level lasts 37 samples, a period of 74 that does not divide 512, so successive blocks start
// at different points of the wave.
Samples square(int n) {
  Samples s(n);
  for (int i = 0; i < n; ++i) s[i] = (i / 37) % 2 == 0 ? 32767 : -32768;
  return s;
}

// Holds a function and not the samples, so the audio is made, and the generator program run, only
// when the test case asks for it and not when the cases are registered.
struct Corpus {
  const char* name;  // of the test case
  std::function<Samples()> samples;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Corpus; otherwise failures would show the object as raw bytes.
void PrintTo(const Corpus& corpus, std::ostream* out) { *out << corpus.name; }

class CodecAgainstReference : public testing::TestWithParam<Corpus> {};

// Every block of the audio encoded as spqpack does (one encoder per run, the
// last block short), then every stored block decoded as spqunpack does.
TEST_P(CodecAgainstReference, EncodesAndDecodesEveryBlockTheSame) {
  const Samples audio = GetParam().samples();
  struct Numbers {
    double redparam, factor;
  };
  // The thresholds are ten times redparam: 10, 0, 20, 0.5 and -10, where 0 and -10 let every
  // finite coefficient pass. The small step 0.001 pushes parts of magnitude 32.768 and more to the
  // limit of 32767.
  for (const Numbers n : {Numbers{1, 1}, Numbers{0, 0.015625}, Numbers{2, 0.5}, Numbers{0.05, 10},
                          Numbers{-1, 0.001}}) {
    SCOPED_TRACE("redparam " + std::to_string(n.redparam) + ", factor " + std::to_string(n.factor));
    BlockEncoder encoder(n.redparam, n.factor);
    BlockDecoder decoder(n.factor);
    for (std::size_t first = 0; first < audio.size(); first += kPoints) {
      SCOPED_TRACE("block at sample " + std::to_string(first));
      // A full block except perhaps at the end: 513 samples give blocks of 512 and 1.
      const auto count = std::min<std::size_t>(kPoints, audio.size() - first);
      const std::span<const std::int16_t> block(audio.data() + first, count);
      const Encoded encoded = encode(encoder, block);
      ASSERT_EQ(encoded, referenceEncode(block, n.redparam, n.factor));
      const int kept = static_cast<int>(count);
      // The decoder is fed values just shown equal to the reference's, so a mismatch here comes
      // from decoding alone.
      ASSERT_EQ(decode(decoder, encoded.values, kept),
                referenceDecode(encoded.values, kept, n.factor));
    }
  }
}

// The last argument names each case after its corpus; GoogleTest needs these names to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Corpus, CodecAgainstReference,
    testing::Values(Corpus{"TonesStereo", [] { return generated("1", "2", "44100"); }},
                    Corpus{"TonesMono8kHz", [] { return generated("1.3", "1", "8000"); }},
                    Corpus{"TonesFiveChannels48kHz", [] { return generated("0.3", "5", "48000"); }},
                    Corpus{"FullRangeNoise", [] { return noise(40 * 512 + 17); }},
                    Corpus{"FullScaleSquare", [] { return square(10 * 512); }},
                    Corpus{"OneSample", [] { return Samples{-32768}; }},
                    Corpus{"Samples511", [] { return noise(511); }},
                    Corpus{"Samples513", [] { return noise(513); }},
                    Corpus{"Silence", [] { return Samples(3 * 512, 0); }}),
    [](const testing::TestParamInfo<Corpus>& info) { return std::string(info.param.name); });

// Steps that no compressor writes but a damaged file may hold: coefficients
// that overflow, vanish into subnormals or are not numbers.
TEST(CodecAgainstReferenceDamaged, DecodesDamagedStepsTheSame) {
  // The length is a whole multiple of the 1024 values in a stored block, which gives four blocks
  // and keeps the copy below within the vector.
  const Samples values = noise(4 * packed::kBlockValues);
  for (const double factor : {1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e-310, -3.5}) {
    SCOPED_TRACE(factor);
    BlockDecoder decoder(factor);
    for (std::size_t first = 0; first < values.size(); first += packed::kBlockValues) {
      StoredBlock stored{};
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(first), stored.size(),
                  stored.begin());
      // Even for a NaN or infinite step the results compared are integers, so equality still works
      // where comparing the NaN coefficients themselves would fail.
      ASSERT_EQ(decode(decoder, stored, kPoints), referenceDecode(stored, kPoints, factor));
    }
  }
}

}  // namespace
}  // namespace spq
