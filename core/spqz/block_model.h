// The context model of the coded blocks: how one block of 512 quantised
// coefficients becomes bits for the range coder, and back.
//
// Per block: the index after the last nonzero coefficient of 0..256 (9
// bits, a binary tree of adaptive bits); the real and imaginary parts of
// coefficients 0 up to it, each as a zero flag, a sign, a bit-length class
// (steps up or down from the one its neighbourhood makes likely) and its
// mantissa; one adaptive bit telling whether coefficients 257..511 are the
// exact conjugate mirror of 255..1; when they are not, the 510 differences
// from the mirror. The contexts of a part are its
// coefficient's frequency band and a measure of the sizes around it: its
// two lower neighbours in this block, itself and its two neighbours in the
// previous block, for the imaginary part also the real part just coded, and
// for a quiet neighbourhood the length of the run of zeros before it.
//
// Version 2 of the coded form codes the sign of a lower coefficient's part
// in a context of the sign of the same part of the coefficient below it
// (adjacent coefficients mostly share their sign), and puts the low
// mantissa bits into a raw stream beside the range-coded one; each of its
// segments starts the contexts from a trained table (startSegment), and
// is coded by one of two variants of the model: the standard one, or the
// steady one for sound whose spectrum changes slowly (noise): its size
// measures take a wider neighbourhood (eight coefficients below, three
// before it, and a running mean of each coefficient over the blocks), and
// its zero flags, classes and mantissas adapt more slowly.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/packed_format.h"
#include "spqz/range_coder.h"
#include "spqz/raw_bits.h"

namespace spq::spqz {

// The variants of the version-2 model; each has a trained table of its own.
enum class ModelVariant : std::uint8_t { Standard, Steady };

// Written once (BlockModel::code), for both directions (model_coders.h).
class BlockModel {
 public:
  // Version 1: every context starts fresh; signs and low mantissa bits are
  // direct bits of the range coder.
  BlockModel() = default;

  // block: the 2048 bytes of one packed block.
  void encode(RangeEncoder& coder, const std::uint8_t* block);
  // Fills block with the 2048 bytes of the next block. Throws CodedError
  // (Malformed) when the bits decode to no block an encoder writes.
  void decode(RangeDecoder& coder, std::uint8_t* block);
  // Version 2: signs in contexts, the low mantissa bits in raw.
  void encode(RangeEncoder& coder, RawBitWriter& raw, const std::uint8_t* block);
  void decode(RangeDecoder& coder, RawBitReader& raw, std::uint8_t* block);

  // Starts a version-2 segment coded by variant: every context from the
  // variant's trained table (or from table, one 16-bit estimate per
  // context as forEachContext visits them), no previous block.
  void startSegment(ModelVariant variant = ModelVariant::Standard);
  void startSegment(ModelVariant variant, std::span<const std::uint8_t> table);

  // Calls visit(AdaptiveBit&) for every context, in the order of the
  // trained table (docs/spqz-format.md).
  template <class Visit>
  void forEachContext(Visit visit) {
    for (AdaptiveBit& b : lastTree_) visit(b);
    for (PartContexts& part : parts_) {
      for (auto& band : part.zero) {
        for (AdaptiveBit& b : band) visit(b);
      }
      for (ValueContexts& value : part.value) visitValue(value, visit);
    }
    visit(mirrorBroken_);
    for (auto& part : differenceZero_) {
      for (AdaptiveBit& b : part) visit(b);
    }
    for (ValueContexts& value : difference_) visitValue(value, visit);
    for (auto& part : sign_) {
      for (AdaptiveBit& b : part) visit(b);
    }
  }

  // Coefficients 0..kHalf are coded; the rest mirror 1..kHalf - 1.
  static constexpr int kHalf = packed::kBlockSize / 2;
  static constexpr int kLowerCount = kHalf + 1;
  static constexpr int kLastBits = 9;
  static constexpr int kBands = 10;
  static constexpr int kLevels = 15;
  static constexpr int kBuckets = kLevels * kLevels + 4;
  static constexpr int kClasses = 16;
  static constexpr int kValueContextCount = 1 + 2 * kClasses + 3 * (kClasses + 1);
  // How many contexts forEachContext visits: the length of a variant's
  // trained table.
  static constexpr int kContextCount = (1 << kLastBits) +
                                       2 * (kBands * kBuckets + kBuckets * kValueContextCount) + 1 +
                                       2 * 2 + 2 * kValueContextCount + 2 * 3;

  // The bits that one value is made of: the zero flag's context is chosen
  // by the caller, the class and mantissa bits by the set.
  struct ValueContexts {
    // The class: whether it is at least the start class, then steps up
    // from it or down from below it, each step by the class it leaves.
    AdaptiveBit classAtLeast{};
    std::array<AdaptiveBit, kClasses> classUp{};
    std::array<AdaptiveBit, kClasses> classDown{};
    std::array<AdaptiveBit, kClasses + 1> mantissaTop{};
    // By class and the bit above.
    std::array<AdaptiveBit, 2 * (kClasses + 1)> mantissaNext{};
  };

  // One block's coefficients, the real and the imaginary parts apart.
  struct Coefficients {
    std::array<std::int16_t, packed::kBlockSize> re{};
    std::array<std::int16_t, packed::kBlockSize> im{};
  };

 private:
  // Codes block with coder (ModelEncoder or ModelDecoder) in variant,
  // moving the contexts on: the model itself, the same in both directions.
  template <ModelVariant kVariant, class Coder>
  void code(Coder coder, Coefficients& block);
  template <class Coder>
  void codeIn(Coder coder, Coefficients& block) {
    if (variant_ == ModelVariant::Steady) {
      code<ModelVariant::Steady>(coder, block);
    } else {
      code<ModelVariant::Standard>(coder, block);
    }
  }

  template <class Visit>
  static void visitValue(ValueContexts& value, Visit& visit) {
    visit(value.classAtLeast);
    for (AdaptiveBit& b : value.classUp) visit(b);
    for (AdaptiveBit& b : value.classDown) visit(b);
    for (AdaptiveBit& b : value.mantissaTop) visit(b);
    for (AdaptiveBit& b : value.mantissaNext) visit(b);
  }

  // Per part (real, imaginary) of the lower coefficients.
  struct PartContexts {
    std::array<std::array<AdaptiveBit, kBuckets>, kBands> zero{};
    std::array<ValueContexts, kBuckets> value{};
  };

  std::array<AdaptiveBit, 1 << kLastBits> lastTree_{};
  std::array<PartContexts, 2> parts_{};
  AdaptiveBit mirrorBroken_{};
  // Per part; the zero flag also by whether the previous difference was 0.
  std::array<std::array<AdaptiveBit, 2>, 2> differenceZero_{};
  std::array<ValueContexts, 2> difference_{};
  // Version 2, per part: by the sign of the coefficient below (none or 0,
  // positive, negative).
  std::array<std::array<AdaptiveBit, 3>, 2> sign_{};
  bool signsInContext_ = false;
  ModelVariant variant_ = ModelVariant::Standard;

  // |re| + |im| of each lower coefficient, of the previous block (with one
  // zero before and after) and of this one (with two zeros before).
  std::array<std::uint32_t, kLowerCount + 2> previous_{};
  std::array<std::uint32_t, kLowerCount + 2> current_{};

 public:
  // The steady variant's sizes, each lower coefficient's at its index +
  // kSteadyPad, with zeros around.
  static constexpr int kSteadyPad = 8;
  using SteadySizes = std::array<std::uint32_t, kLowerCount + 2 * kSteadyPad>;

  struct SteadyHistory {
    SteadySizes current{};
    SteadySizes previous{};
    SteadySizes earlier{};  // the block before the previous one
    // Per coefficient, the running sum mean -= mean / 8, mean += size after
    // every block: about eight times its mean size over recent blocks.
    SteadySizes mean{};
    // The before measure of each lower coefficient, made from the above
    // once per block.
    std::array<std::uint32_t, kLowerCount> before{};
  };

 private:
  SteadyHistory steady_{};
};

}  // namespace spq::spqz
