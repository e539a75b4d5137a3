#include "block_model.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "coded_error.h"
#include "le_bytes.h"

namespace spq::coded {
namespace {

constexpr int kN = packed::kBlockSize;
constexpr int kLower = BlockModel::kLowerCount;

// The frequency band of coefficient j: 0 for j = 0, else bit_width(j).
int band(int j) noexcept { return static_cast<int>(std::bit_width(static_cast<unsigned>(j))); }

// The context bucket of a part from two size measures, near (this block's
// neighbours below it) and before (the previous block around it): each
// quantised to its bit length, capped; when both are 0, the run of zero
// coefficients just before (under 4, 8, 16, or more) tells four apart.
int bucket(std::uint32_t near, std::uint32_t before, int zeroRun) noexcept {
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

std::uint32_t magnitude(int v) noexcept { return static_cast<std::uint32_t>(std::abs(v)); }

// v in -32768..32767: the zero flag; then a direct sign bit (1 for
// negative); then the class c = bit_width(|v|), 1..16, from the start class
// s: whether c >= s (unless s is 1), then steps up from s or down from
// s - 1, each an adaptive bit of the class it leaves, until the first 0;
// then the c - 1 bits of |v| below its leading one, the first two adaptive
// (by class, the second also by the first), the rest direct.
void encodeValue(RangeEncoder& coder, AdaptiveBit& zero, BlockModel::ValueContexts& contexts, int v,
                 int start) {
  coder.encode(zero, v != 0);
  if (v == 0) return;
  coder.encodeDirect(v < 0, 1);
  const std::uint32_t m = magnitude(v);
  const int c = static_cast<int>(std::bit_width(m));
  if (start > 1) coder.encode(contexts.classAtLeast, c >= start);
  if (c >= start) {
    for (int t = start; t < BlockModel::kClasses; ++t) {
      coder.encode(contexts.classUp[t], c > t);
      if (c == t) break;
    }
  } else {
    for (int t = start - 1; t > 1; --t) {
      coder.encode(contexts.classDown[t], c < t);
      if (c == t) break;
    }
  }
  if (c >= 2) coder.encode(contexts.mantissaTop[c], (m >> (c - 2)) & 1u);
  if (c >= 3)
    coder.encode(contexts.mantissaNext[2 * c + ((m >> (c - 2)) & 1u)], (m >> (c - 3)) & 1u);
  if (c >= 4) coder.encodeDirect(m, c - 3);
}

int decodeValue(RangeDecoder& coder, AdaptiveBit& zero, BlockModel::ValueContexts& contexts,
                int start) {
  if (coder.decode(zero) == 0) return 0;
  const bool negative = coder.decodeDirect(1) != 0;
  int c = start;
  if (start == 1 || coder.decode(contexts.classAtLeast) == 1) {
    while (c < BlockModel::kClasses && coder.decode(contexts.classUp[c]) == 1) ++c;
  } else {
    c = start - 1;
    while (c > 1 && coder.decode(contexts.classDown[c]) == 1) --c;
  }
  std::uint32_t m = 1;
  if (c >= 2) m = 2 | static_cast<std::uint32_t>(coder.decode(contexts.mantissaTop[c]));
  if (c >= 3)
    m = 2 * m | static_cast<std::uint32_t>(coder.decode(contexts.mantissaNext[2 * c + (m & 1u)]));
  if (c >= 4) m = (m << (c - 3)) | coder.decodeDirect(c - 3);
  // Only 32768 (from -32768) has class 16 with nothing below its leading
  // one; as a positive value it is no 16-bit value and so damage.
  if (m > 32768u || (m == 32768u && !negative)) throw CodedError(CodedError::Kind::Malformed);
  return negative ? -static_cast<int>(m) : static_cast<int>(m);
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

}  // namespace

void BlockModel::encode(RangeEncoder& coder, const std::uint8_t* block) {
  std::array<std::int16_t, kN> re{};
  std::array<std::int16_t, kN> im{};
  readLE16s(block, kN, re.data());
  readLE16s(block + 2 * kN, kN, im.data());

  int last = 0;
  for (int j = kHalf; j >= 0; --j) {
    if (re[j] != 0 || im[j] != 0) {
      last = j + 1;
      break;
    }
  }
  for (int i = kLastBits - 1, node = 1; i >= 0; --i) {
    const int bit = (last >> i) & 1;
    coder.encode(lastTree_[node], bit);
    node = 2 * node + bit;
  }

  // current_[j + 2] belongs to coefficient j; previous_[j + 1] likewise.
  int zeroRun = 0;
  for (int j = 0; j < last; ++j) {
    const std::uint32_t near = nearSize(current_, j);
    const std::uint32_t before = beforeSize(previous_, j);
    const int bj = band(j);
    const int bRe = bucket(near, before, zeroRun);
    encodeValue(coder, parts_[0].zero[bj][bRe], parts_[0].value[bRe], re[j], startClass(bRe));
    const int bIm = bucket(near + 2 * magnitude(re[j]), before, zeroRun);
    encodeValue(coder, parts_[1].zero[bj][bIm], parts_[1].value[bIm], im[j], startClass(bIm));
    current_[j + 2] = magnitude(re[j]) + magnitude(im[j]);
    zeroRun = current_[j + 2] == 0 ? zeroRun + 1 : 0;
  }
  std::fill(current_.begin() + 2 + last, current_.end(), 0);

  bool mirrored = true;
  for (int k = 1; k < kHalf && mirrored; ++k) {
    mirrored = re[kN - k] == re[k] && im[kN - k] == negated(im[k]);
  }
  coder.encode(mirrorBroken_, !mirrored);
  if (!mirrored) {
    std::array<int, 2> lastWasZero{1, 1};
    for (int k = 1; k < kHalf; ++k) {
      const int dRe = mirrorDifference(re[kN - k], re[k]);
      encodeValue(coder, differenceZero_[0][lastWasZero[0]], difference_[0], dRe, 1);
      const int dIm = mirrorDifference(im[kN - k], negated(im[k]));
      encodeValue(coder, differenceZero_[1][lastWasZero[1]], difference_[1], dIm, 1);
      lastWasZero = {dRe == 0, dIm == 0};
    }
  }
  std::copy(current_.begin() + 2, current_.end(), previous_.begin() + 1);
}

void BlockModel::decode(RangeDecoder& coder, std::uint8_t* block) {
  std::array<std::int16_t, kN> re{};
  std::array<std::int16_t, kN> im{};

  int last = 0;
  for (int i = 0, node = 1; i < kLastBits; ++i) {
    const int bit = coder.decode(lastTree_[node]);
    node = 2 * node + bit;
    last = 2 * last + bit;
  }
  if (last > kLower) throw CodedError(CodedError::Kind::Malformed);

  int zeroRun = 0;
  for (int j = 0; j < last; ++j) {
    const std::uint32_t near = nearSize(current_, j);
    const std::uint32_t before = beforeSize(previous_, j);
    const int bj = band(j);
    const int bRe = bucket(near, before, zeroRun);
    re[j] = static_cast<std::int16_t>(
        decodeValue(coder, parts_[0].zero[bj][bRe], parts_[0].value[bRe], startClass(bRe)));
    const int bIm = bucket(near + 2 * magnitude(re[j]), before, zeroRun);
    im[j] = static_cast<std::int16_t>(
        decodeValue(coder, parts_[1].zero[bj][bIm], parts_[1].value[bIm], startClass(bIm)));
    current_[j + 2] = magnitude(re[j]) + magnitude(im[j]);
    zeroRun = current_[j + 2] == 0 ? zeroRun + 1 : 0;
  }
  // The last coefficient coded is nonzero in one of its parts.
  if (last > 0 && current_[last + 1] == 0) throw CodedError(CodedError::Kind::Malformed);
  std::fill(current_.begin() + 2 + last, current_.end(), 0);

  for (int k = 1; k < kHalf; ++k) {
    re[kN - k] = re[k];
    im[kN - k] = negated(im[k]);
  }
  if (coder.decode(mirrorBroken_) != 0) {
    std::array<int, 2> lastWasZero{1, 1};
    for (int k = 1; k < kHalf; ++k) {
      const int dRe = decodeValue(coder, differenceZero_[0][lastWasZero[0]], difference_[0], 1);
      re[kN - k] = plus(re[kN - k], dRe);
      const int dIm = decodeValue(coder, differenceZero_[1][lastWasZero[1]], difference_[1], 1);
      im[kN - k] = plus(im[kN - k], dIm);
      lastWasZero = {dRe == 0, dIm == 0};
    }
  }
  std::copy(current_.begin() + 2, current_.end(), previous_.begin() + 1);

  for (int j = 0; j < kN; ++j) {
    writeLE16(block + 2 * j, re[j]);
    writeLE16(block + 2 * kN + 2 * j, im[j]);
  }
}

}  // namespace spq::coded
