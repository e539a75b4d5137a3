#include "codec/fft.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "codec/estimate_bound.h"
#include "codec/kernel_path.h"
#include "codec/vector/lane_kernels.h"

namespace spq {
namespace fft_detail {

struct SwapPair {
  std::int16_t i;
  std::int16_t j;
};

// What every transform of one size repeats, whatever the block holds: the
// pairs that the bit-reversal reordering exchanges, and for directions +1
// and -1 the twiddles that each stage's running product goes through.
// The twiddles of the stage of half-width h are the h values from index
// h - 1, so the stages of one size take size - 1 values in all.
struct Plan {
  const SwapPair* swaps;
  int swapCount;
  const Complex* forwardTwiddles;
  const Complex* inverseTwiddles;
  // For the vector paths: the same twiddles with their parts apart, and
  // the bit-reversal permutation. vectorReady says whether they may run
  // this size at all.
  vector_transform::Tables forward;
  vector_transform::Tables inverse;
  bool vectorReady;
};

// The double nearest to pi.
constexpr double kPi = 3.141592653589793;

Complex stepFactor(std::int16_t direction, int half) noexcept {
  // Product first, then the quotient; theta is stored as a double.
  const double theta = extended::productQuotient(direction, kPi, half);
  return {std::cos(theta), std::sin(theta)};
}

}  // namespace fft_detail

namespace {

using fft_detail::Plan;
using fft_detail::stepFactor;
using fft_detail::SwapPair;
// The largest power of two that a signed 16-bit size can hold is 2^14.
constexpr int kMaxBits = 14;
// The vector paths need every nonzero twiddle part at least this large, so
// that its products with the parts they take stay where the products' error
// terms are exact (butterflies.h).
constexpr double kSmallestTwiddlePart = 0x1p-60;

std::int16_t countBits(std::int16_t size) noexcept {
  int count = 0;
  for (int d = size; d != 0; d /= 2) ++count;
  return static_cast<std::int16_t>(count - 1);
}

int reverseBits(int value, int bits) noexcept {
  int reversed = 0;
  for (int b = 0; b < bits; ++b) {
    reversed = 2 * reversed + (value & 1);
    value /= 2;
  }
  return reversed;
}

// The twiddle of every pass of one stage: (1, 0), then each the previous
// one times the step factor, rounded at every product exactly as when the
// product is formed pass by pass.
void fillTwiddles(Complex* twiddles, std::int16_t direction, int half) noexcept {
  const Complex factor = stepFactor(direction, half);
  Complex twiddle{1.0, 0.0};
  for (int j = 0; j < half; ++j) {
    twiddles[j] = twiddle;
    twiddle *= factor;
  }
}

template <int Bits>
class SizeTables {
 public:
  SizeTables() noexcept {
    int count = 0;
    for (int i = 0; i < kSize; ++i) {
      const int j = reverseBits(i, Bits);
      if (j > i) swaps_[count++] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(j)};
    }
    for (int half = 1; half < kSize; half *= 2) {
      fillTwiddles(&forward_[half - 1], +1, half);
      fillTwiddles(&inverse_[half - 1], -1, half);
    }
    bool partsInRange = true;
    for (int i = 0; i + 1 < kSize; ++i) {
      forwardRe_[i] = forward_[i].re;
      forwardIm_[i] = forward_[i].im;
      inverseRe_[i] = inverse_[i].re;
      inverseIm_[i] = inverse_[i].im;
      for (const double part : {forwardRe_[i], forwardIm_[i], inverseRe_[i], inverseIm_[i]}) {
        partsInRange = partsInRange && (part == 0 || std::fabs(part) >= kSmallestTwiddlePart);
      }
    }
    for (int i = 0; i < kSize; ++i) reversed_[i] = static_cast<std::int16_t>(reverseBits(i, Bits));
    plan_ = {
        swaps_.data(),
        count,
        forward_.data(),
        inverse_.data(),
        {forwardRe_.data(), forwardIm_.data(), reversed_.data(),
         estimateBound(forwardRe_.data(), forwardIm_.data(), kSize - 1, Bits, 1.0)},
        {inverseRe_.data(), inverseIm_.data(), reversed_.data(),
         estimateBound(inverseRe_.data(), inverseIm_.data(), kSize - 1, Bits, 1.0 / kSize)},
        partsInRange && kSize >= vector_transform::kMinSize && kSize <= vector_transform::kMaxSize};
  }

  const Plan& plan() const noexcept { return plan_; }

 private:
  static constexpr int kSize = 1 << Bits;

  // At most half of the indices take part in an exchange.
  std::array<SwapPair, kSize / 2> swaps_;
  std::array<Complex, kSize - 1> forward_;
  std::array<Complex, kSize - 1> inverse_;
  std::array<double, kSize - 1> forwardRe_;
  std::array<double, kSize - 1> forwardIm_;
  std::array<double, kSize - 1> inverseRe_;
  std::array<double, kSize - 1> inverseIm_;
  std::array<std::int16_t, kSize> reversed_;
  Plan plan_;
};

// Built on first use and kept in static storage, so that no transform
// allocates more than its own array; thread-safe as any local static.
template <int Bits>
const Plan& planOf() noexcept {
  static const SizeTables<Bits> tables;
  return tables.plan();
}

template <std::size_t... Bits>
constexpr auto makePlanTable(std::index_sequence<Bits...>) noexcept {
  return std::array<const Plan& (*)() noexcept, sizeof...(Bits)>{&planOf<Bits>...};
}

constexpr auto kPlanOf = makePlanTable(std::make_index_sequence<kMaxBits + 1>{});

// One butterfly with the twiddle w: t = w × b, then b = a - t and a = a + t,
// each value formed at 64 bits and rounded to double where it is stored, as
// the Complex operators do. Written component by component so
// that each rounded value goes straight into its element and the compiler
// need not pass whole Complex values through vector registers.
inline void butterfly(Complex& a, Complex& b, const Complex& w) noexcept {
  // Each component of the product from its two partial products, rounded once.
  const double tRe = extended::productDifference(w.re, b.re, w.im, b.im);
  const double tIm = extended::productSum(w.im, b.re, w.re, b.im);
  // One operation per sum and difference, rounded to double.
  const double aRe = a.re;
  b.re = extended::difference(aRe, tRe);
  a.re = extended::sum(aRe, tRe);
  const double aIm = a.im;
  b.im = extended::difference(aIm, tIm);
  a.im = extended::sum(aIm, tIm);
}

// All stages with the twiddles taken from a table. The butterflies of one
// stage touch disjoint pairs of elements, so their order within the stage
// does not change any value: the longer of the two loops goes inside, to
// keep the loop overhead small.
void runStagesWithTable(Complex* data, int size, const Complex* twiddles) noexcept {
  for (int half = 1; half < size; half *= 2) {
    const int step = 2 * half;
    const Complex* w = twiddles + (half - 1);
    if (half < size / step) {
      for (int j = 0; j < half; ++j) {
#pragma GCC unroll 2
        for (int k = j; k < size; k += step) butterfly(data[k], data[k + half], w[j]);
      }
    } else {
      for (int start = 0; start < size; start += step) {
        Complex* a = data + start;
        Complex* b = a + half;
#pragma GCC unroll 2
        for (int j = 0; j < half; ++j) butterfly(a[j], b[j], w[j]);
      }
    }
  }
}

}  // namespace

FFT::FFT(std::int16_t size, KernelPath path) : FFT(size, path, kCallerBuffers) {
  data_ = std::make_unique_for_overwrite<Complex[]>(static_cast<std::size_t>(size));
}

FFT::FFT(std::int16_t size, KernelPath path, CallerBuffers)
    : size_(size), bits_(countBits(size)), path_(path) {
  if (size < 0 || (size & (size - 1)) != 0) {
    throw std::invalid_argument("FFT size must be 0 or a power of two");
  }
  if (!kernelPathSupported(path)) {
    throw std::invalid_argument("FFT kernel path not supported by this processor");
  }
  if (size > 0) plan_ = &kPlanOf[bits_]();
  if (plan_ != nullptr && plan_->vectorReady) kernels_ = vector_transform::laneKernels(path);
}

std::int16_t FFT::bitReverse(std::int16_t i) const noexcept {
  return static_cast<std::int16_t>(reverseBits(i, bits_));
}

void FFT::setReal(const double* x) noexcept {
  for (int i = 0; i < size_; ++i) data_[i] = {x[i], 0.0};
}

void FFT::setComplex(const Complex* x) noexcept {
  for (int i = 0; i < size_; ++i) data_[i] = x[i];
}

void FFT::transform(std::int16_t direction, Complex* elements) const noexcept {
  const vector_transform::LaneKernels* kernels = vectorKernels(direction);
  if (kernels != nullptr && kernels->transform != nullptr) {
    kernels->transform(elements, size_, direction == +1 ? plan_->forward : plan_->inverse,
                       direction == -1);
    return;
  }
  reorder(elements);
  runStages(direction, elements);
  if (direction == -1) scaleBySize(elements);
}

const vector_transform::LaneKernels* FFT::vectorKernels(std::int16_t direction) const noexcept {
  return direction == +1 || direction == -1 ? kernels_ : nullptr;
}

std::optional<double> FFT::estimateWithBound(std::int16_t direction, const Complex* elements,
                                             double* re, double* im) const noexcept {
  if (const vector_transform::LaneKernels* kernels = vectorKernels(direction)) {
    const vector_transform::Tables& tables = direction == +1 ? plan_->forward : plan_->inverse;
    const double largest = kernels->estimate(elements, size_, tables, direction == -1, re, im);
    if (largest == 0) return 0.0;
    if (largest >= kSmallestEstimatePart && largest <= kLargestEstimatePart) {
      return tables.estimateBound * largest;
    }
  }
  return std::nullopt;
}

void FFT::reorder(Complex* elements) const noexcept {
  if (plan_ == nullptr) return;
  for (int p = 0; p < plan_->swapCount; ++p)
    std::swap(elements[plan_->swaps[p].i], elements[plan_->swaps[p].j]);
}

void FFT::runStages(std::int16_t direction, Complex* elements) const noexcept {
  if (direction == +1 || direction == -1) {
    if (size_ > 1) {
      runStagesWithTable(elements, size_,
                         direction == +1 ? plan_->forwardTwiddles : plan_->inverseTwiddles);
    }
    return;
  }
  // Neither program uses another direction; its twiddles are formed as they go.
  for (int half = 1; half < size_; half *= 2) {
    const int step = 2 * half;
    const Complex factor = stepFactor(direction, half);
    Complex twiddle{1.0, 0.0};
    for (int j = 0; j < half; ++j) {
      for (int k = j; k < size_; k += step) {
        const Complex t = twiddle * elements[k + half];
        elements[k + half] = elements[k] - t;
        elements[k] = elements[k] + t;
      }
      twiddle *= factor;
    }
  }
}

void FFT::scaleBySize(Complex* elements) const noexcept {
  // Each quotient at 64 bits, rounded to double; the size is a power of two.
  const double divisor = size_;
  for (int i = 0; i < size_; ++i) {
    elements[i].re = extended::quotientByPowerOfTwo(elements[i].re, divisor);
    elements[i].im = extended::quotientByPowerOfTwo(elements[i].im, divisor);
  }
}

}  // namespace spq
