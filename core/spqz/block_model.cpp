#include "spqz/block_model.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <type_traits>

#include "codec/le_bytes.h"
#include "spqz/model_coders.h"
#include "spqz/trained_contexts.h"

namespace spq::spqz {
namespace {

constexpr int kN = packed::kBlockSize;
constexpr int kLower = BlockModel::kLowerCount;

// The frequency band of coefficient j: 0 for j = 0, else bit_width(j).
int band(int j) noexcept { return static_cast<int>(std::bit_width(static_cast<unsigned>(j))); }

// The context bucket of a part from two size measures, near (this block's
// neighbours below it) and before (the previous block around it): each
// quantised to its bit length, capped; when both are 0, the run of zero
// coefficients just before (under 4, 8, 16, or more) tells four apart.
[[gnu::always_inline]] inline int bucket(std::uint32_t near, std::uint32_t before,
                                         int zeroRun) noexcept {
  constexpr unsigned kLevels = BlockModel::kLevels;
  if (near == 0 && before == 0) {
    return kLevels * kLevels + (zeroRun < 4 ? 0 : zeroRun < 8 ? 1 : zeroRun < 16 ? 2 : 3);
  }
  const unsigned qn = std::min<unsigned>(std::bit_width(near), kLevels - 1);
  const unsigned qb = std::min<unsigned>(std::bit_width(before), kLevels - 1);
  return static_cast<int>(qn * kLevels + qb);
}

// The class at which a value of the bucket's neighbourhood is most likely:
// both size measures are about eight times a part's size, three bits more.
int startClass(int bucket) noexcept {
  constexpr int kLevels = BlockModel::kLevels;
  if (bucket >= kLevels * kLevels) return 1;
  return std::max(1, std::max(bucket / kLevels, bucket % kLevels) - 3);
}

// 0 for 0, 1 for a positive value, 2 for a negative one.
int signClass(int v) noexcept { return v == 0 ? 0 : v > 0 ? 1 : 2; }

std::uint32_t magnitude(int v) noexcept { return static_cast<std::uint32_t>(std::abs(v)); }

// v in -32768..32767: the zero flag; then a direct sign bit (1 for
// negative); then the class c = bit_width(|v|), 1..16, from the start class
// s: whether c >= s (unless s is 1), then steps up from s or down from
// s - 1, each an adaptive bit of the class it leaves, until the first 0;
// then the c - 1 bits of |v| below its leading one, the first two adaptive
// (by class, the second also by the first), the rest direct. Returns the
// value coded.
// sign: the sign's context (version 2), or null for a direct bit.
// ZeroRate, ValueRate: how fast the zero flag and the class and mantissa
// contexts adapt (the sign's context adapts at the standard rate).
template <class ZeroRate = StandardAdaptation, class ValueRate = StandardAdaptation, class Coder>
int codeValue(Coder coder, AdaptiveBit& zero, BlockModel::ValueContexts& contexts, int v, int start,
              AdaptiveBit* sign = nullptr) {
  constexpr ValueRate kRate{};
  if (coder.bit(zero, v != 0, ZeroRate{}) == 0) return 0;
  const bool negative =
      (sign != nullptr ? coder.bit(*sign, v < 0) : static_cast<int>(coder.direct(v < 0, 1))) != 0;
  const std::uint32_t given = magnitude(v);
  const int givenClass = static_cast<int>(std::bit_width(given));
  int c = start;
  if (start == 1 || coder.bit(contexts.classAtLeast, givenClass >= start, kRate) != 0) {
    while (c < BlockModel::kClasses && coder.bit(contexts.classUp[c], givenClass > c, kRate) != 0) {
      ++c;
    }
  } else {
    c = start - 1;
    while (c > 1 && coder.bit(contexts.classDown[c], givenClass < c, kRate) != 0) --c;
  }
  std::uint32_t m = 1;
  if (c >= 2) {
    m = 2 | static_cast<std::uint32_t>(
                coder.bit(contexts.mantissaTop[c], (given >> (c - 2)) & 1u, kRate));
  }
  if (c >= 3) {
    m = 2 * m | static_cast<std::uint32_t>(coder.bit(contexts.mantissaNext[2 * c + (m & 1u)],
                                                     (given >> (c - 3)) & 1u, kRate));
  }
  if (c >= 4) m = (m << (c - 3)) | coder.lowBits(given, c - 3);
  // Only 32768 (from -32768) has class 16 with nothing below its leading
  // one; as a positive value it is no 16-bit value and so damage.
  coder.require(m < 32768u || (m == 32768u && negative));
  return coder.coded(v, negative ? -static_cast<int>(m) : static_cast<int>(m));
}

// How far the upper coefficient's part lies from the mirror of the lower
// one, modulo 2^16 (so that every pair of values has one).
int mirrorDifference(std::int16_t upper, std::int16_t mirrored) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<std::uint16_t>(upper) - static_cast<std::uint16_t>(mirrored)));
}

std::int16_t negated(std::int16_t v) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(-static_cast<std::uint16_t>(v)));
}

std::int16_t plus(std::int16_t v, int difference) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<std::uint16_t>(v) + static_cast<std::uint16_t>(difference)));
}

// The two size measures of coefficient j, indexed as in BlockModel: three
// times the coefficient below plus the one below that in this block, and
// twice the same coefficient plus its two neighbours in the previous block.
std::uint32_t nearSize(const std::array<std::uint32_t, kLower + 2>& current, int j) noexcept {
  return 3 * current[j + 1] + current[j];
}
std::uint32_t beforeSize(const std::array<std::uint32_t, kLower + 2>& previous, int j) noexcept {
  return 2 * previous[j + 1] + previous[j] + previous[j + 2];
}

// The steady variant's rates: zero flags, and classes and mantissas.
using SteadyZeroRate = Adaptation<3, 8>;
using SteadyValueRate = Adaptation<5, 8>;

// The steady variant's size measures, on the same scale as nearSize and
// beforeSize. near of coefficient j: 4 c[j-1] + 2 c[j-2] + c[j-3] + ... +
// c[j-8], divided by 3, from the sizes c of the eight coefficients below it
// in this block, taken as 3 c[j-1] + c[j-2] + the sum of all eight.
std::uint32_t steadyNear(std::uint32_t below, std::uint32_t second, std::uint32_t eight) noexcept {
  return (3 * below + second + eight) / 3;
}

// before of every coefficient, for the next block (sizes at index j +
// kSteadyPad, zeros around): the mean of two estimates, the running means
// around it, (m[j-1] + 2 m[j] + m[j+1]) / 8, and two fifths of the sizes of
// the seven coefficients around it in the previous block and the three
// around it in the block before that.
void steadyBefore(const BlockModel::SteadyHistory& history,
                  std::array<std::uint32_t, kLower>& before) noexcept {
  constexpr int kPad = BlockModel::kSteadyPad;
  const auto& previous = history.previous;
  const auto& earlier = history.earlier;
  const auto& mean = history.mean;
  for (int j = 0, i = kPad; j < kLower; ++j, ++i) {
    const std::uint32_t fromMean = (mean[i - 1] + 2 * mean[i] + mean[i + 1]) >> 3;
    const std::uint32_t around = previous[i - 3] + previous[i - 2] + previous[i - 1] + previous[i] +
                                 previous[i + 1] + previous[i + 2] + previous[i + 3] +
                                 earlier[i - 1] + earlier[i] + earlier[i + 1];
    before[j] = (fromMean + around * 2 / 5) / 2;
  }
}

// The index after the last nonzero coefficient of 0..kHalf; 0 when all
// are zero.
int lastCoded(const BlockModel::Coefficients& block) noexcept {
  for (int j = BlockModel::kHalf; j >= 0; --j) {
    if (block.re[j] != 0 || block.im[j] != 0) return j + 1;
  }
  return 0;
}

// True when coefficients kHalf + 1.. are the conjugate mirror of kHalf - 1..1.
bool mirrors(const BlockModel::Coefficients& block) noexcept {
  for (int k = 1; k < BlockModel::kHalf; ++k) {
    if (block.re[kN - k] != block.re[k] || block.im[kN - k] != negated(block.im[k])) return false;
  }
  return true;
}

}  // namespace

// The block's coefficients in the coder's direction: encoding codes those
// given, decoding fills them in.
template <ModelVariant kVariant, class Coder>
void BlockModel::code(Coder coder, Coefficients& block) {
  constexpr bool kSteady = kVariant == ModelVariant::Steady;
  using ZeroRate = std::conditional_t<kSteady, SteadyZeroRate, StandardAdaptation>;
  using ValueRate = std::conditional_t<kSteady, SteadyValueRate, StandardAdaptation>;
  auto& [re, im] = block;
  const int givenLast = Coder::kDecodes ? 0 : lastCoded(block);
  int last = 0;
  for (int i = kLastBits - 1, node = 1; i >= 0; --i) {
    const int bit = coder.bit(lastTree_[node], (givenLast >> i) & 1);
    node = 2 * node + bit;
    last = 2 * last + bit;
  }
  coder.require(last <= kLower);

  // current_[j + 2] belongs to coefficient j; previous_[j + 1] likewise.
  int zeroRun = 0;
  // The sign context of each part: that of the coefficient below.
  std::array<int, 2> below{0, 0};
  SteadyHistory& steady = steady_;
  constexpr int kPad = kSteadyPad;
  // The steady variant's sum of the sizes of the eight coefficients below.
  std::uint32_t eightBelow = 0;
  for (int j = 0; j < last; ++j) {
    std::uint32_t near;
    std::uint32_t before;
    if constexpr (kSteady) {
      near = steadyNear(steady.current[j + kPad - 1], steady.current[j + kPad - 2], eightBelow);
      before = steady.before[j];
    } else {
      near = nearSize(current_, j);
      before = beforeSize(previous_, j);
    }
    const int bj = band(j);
    const int bRe = bucket(near, before, zeroRun);
    re[j] = static_cast<std::int16_t>(codeValue<ZeroRate, ValueRate>(
        coder, parts_[0].zero[bj][bRe], parts_[0].value[bRe], re[j], startClass(bRe),
        signsInContext_ ? &sign_[0][below[0]] : nullptr));
    const int bIm = bucket(near + 2 * magnitude(re[j]), before, zeroRun);
    im[j] = static_cast<std::int16_t>(codeValue<ZeroRate, ValueRate>(
        coder, parts_[1].zero[bj][bIm], parts_[1].value[bIm], im[j], startClass(bIm),
        signsInContext_ ? &sign_[1][below[1]] : nullptr));
    below = {signClass(re[j]), signClass(im[j])};
    const std::uint32_t size = magnitude(re[j]) + magnitude(im[j]);
    current_[j + 2] = size;
    if constexpr (kSteady) {
      steady.current[j + kPad] = size;
      eightBelow += size - steady.current[j];
    }
    zeroRun = size == 0 ? zeroRun + 1 : 0;
  }
  // The last coefficient coded is nonzero in one of its parts.
  coder.require(last == 0 || current_[last + 1] != 0);
  std::fill(current_.begin() + 2 + last, current_.end(), 0);

  const bool givenBroken = !Coder::kDecodes && !mirrors(block);
  if (coder.bit(mirrorBroken_, givenBroken) == 0) {
    // The encoder's block holds the mirror already.
    if constexpr (Coder::kDecodes) {
      for (int k = 1; k < kHalf; ++k) {
        re[kN - k] = re[k];
        im[kN - k] = negated(im[k]);
      }
    }
  } else {
    std::array<int, 2> lastWasZero{1, 1};
    for (int k = 1; k < kHalf; ++k) {
      const int dRe = codeValue(coder, differenceZero_[0][lastWasZero[0]], difference_[0],
                                mirrorDifference(re[kN - k], re[k]), 1);
      re[kN - k] = plus(re[k], dRe);
      const int dIm = codeValue(coder, differenceZero_[1][lastWasZero[1]], difference_[1],
                                mirrorDifference(im[kN - k], negated(im[k])), 1);
      im[kN - k] = plus(negated(im[k]), dIm);
      lastWasZero = {dRe == 0, dIm == 0};
    }
  }
  std::copy(current_.begin() + 2, current_.end(), previous_.begin() + 1);
  if constexpr (kSteady) {
    std::fill(steady.current.begin() + kPad + last, steady.current.end(), 0);
    steady.earlier = steady.previous;
    steady.previous = steady.current;
    for (int i = 0; i < kLower; ++i) {
      std::uint32_t& mean = steady.mean[i + kPad];
      mean = mean - (mean >> 3) + steady.current[i + kPad];
    }
    steadyBefore(steady, steady.before);
  }
}

namespace {

BlockModel::Coefficients coefficientsOf(const std::uint8_t* block) {
  BlockModel::Coefficients coefficients;
  readLE16s(block, kN, coefficients.re.data());
  readLE16s(block + 2 * packed::kImagPartsAt, kN, coefficients.im.data());
  return coefficients;
}

void writeBlock(const BlockModel::Coefficients& coefficients, std::uint8_t* block) {
  for (int j = 0; j < kN; ++j) {
    writeLE16(block + 2 * j, coefficients.re[j]);
    writeLE16(block + 2 * (packed::kImagPartsAt + j), coefficients.im[j]);
  }
}

}  // namespace

void BlockModel::encode(RangeEncoder& coder, const std::uint8_t* block) {
  Coefficients coefficients = coefficientsOf(block);
  code<ModelVariant::Standard>(ModelEncoder(coder), coefficients);
}

void BlockModel::decode(RangeDecoder& coder, std::uint8_t* block) {
  Coefficients coefficients;
  code<ModelVariant::Standard>(ModelDecoder(coder), coefficients);
  writeBlock(coefficients, block);
}

void BlockModel::encode(RangeEncoder& coder, RawBitWriter& raw, const std::uint8_t* block) {
  Coefficients coefficients = coefficientsOf(block);
  codeIn(ModelEncoder(coder, &raw), coefficients);
}

void BlockModel::decode(RangeDecoder& coder, RawBitReader& raw, std::uint8_t* block) {
  Coefficients coefficients;
  codeIn(ModelDecoder(coder, &raw), coefficients);
  writeBlock(coefficients, block);
}

void BlockModel::startSegment(ModelVariant variant) {
  // The trained file holds the standard variant's table, then the steady one's.
  constexpr std::size_t kTableBytes = 2 * kContextCount;
  startSegment(variant, trainedContexts().subspan(variant == ModelVariant::Steady ? kTableBytes : 0,
                                                  kTableBytes));
}

void BlockModel::startSegment(ModelVariant variant, std::span<const std::uint8_t> table) {
  std::size_t at = 0;
  forEachContext([&](AdaptiveBit& b) {
    b.start(static_cast<std::uint16_t>(table[at] | table[at + 1] << 8));
    at += 2;
  });
  previous_.fill(0);
  current_.fill(0);
  steady_ = SteadyHistory{};
  signsInContext_ = true;
  variant_ = variant;
}

}  // namespace spq::spqz
