// The integer emulation of the 64-bit-significand arithmetic against the x87
// unit, bit for bit: a table of the cases where an emulation goes wrong
// first, then many operand sets, random and aimed at rounding boundaries.
// Only where long double is the x87 format; elsewhere there is nothing to
// compare with (the golden corpus covers those platforms).
//
// Built twice: the default suite runs the table and a short random run; the
// build with SPQ_LONG_RUN (CTest label "long") runs millions of sets per
// operation.
#include "codec/extended_emulation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "codec/extended_arithmetic.h"

namespace spq {
namespace {

using L = long double;
using Limits = std::numeric_limits<double>;

// Hidden from the optimiser, so that the x87 unit does the arithmetic at
// run time rather than the compiler at build time.
double opaque(double x) {
  volatile double v = x;
  return v;
}

enum class Op {
  kProductDifference,
  kProductSum,
  kSum,
  kDifference,
  kProduct,
  kQuotient,
  kProductQuotient,
  kProductPlus,
  kQuotientByPowerOfTwo,
  kMagnitudeAtLeast,
};

const char* name(Op op) {
  switch (op) {
    case Op::kProductDifference:
      return "a*b - c*d";
    case Op::kProductSum:
      return "a*b + c*d";
    case Op::kSum:
      return "a + b";
    case Op::kDifference:
      return "a - b";
    case Op::kProduct:
      return "a * b";
    case Op::kQuotient:
      return "a / b";
    case Op::kProductQuotient:
      return "a * b / c";
    case Op::kProductPlus:
      return "a * b + c";
    case Op::kQuotientByPowerOfTwo:
      return "a / 2^k (the x87 path's product with the reciprocal)";
    case Op::kMagnitudeAtLeast:
      return "sqrt(a*a + b*b) >= c";
  }
  return "?";
}

// The operation on the x87 unit, written out in long double.
double native(Op op, double a, double b, double c, double d) {
  a = opaque(a);
  b = opaque(b);
  c = opaque(c);
  d = opaque(d);
  switch (op) {
    case Op::kProductDifference:
      return static_cast<double>(static_cast<L>(a) * b - static_cast<L>(c) * d);
    case Op::kProductSum:
      return static_cast<double>(static_cast<L>(a) * b + static_cast<L>(c) * d);
    case Op::kSum:
      return static_cast<double>(static_cast<L>(a) + b);
    case Op::kDifference:
      return static_cast<double>(static_cast<L>(a) - b);
    case Op::kProduct:
      return static_cast<double>(static_cast<L>(a) * b);
    case Op::kQuotient:
      return static_cast<double>(static_cast<L>(a) / b);
    case Op::kProductQuotient:
      return static_cast<double>(static_cast<L>(a) * b / c);
    case Op::kProductPlus:
      return static_cast<double>(static_cast<L>(a) * b + c);
    case Op::kQuotientByPowerOfTwo:
      return static_cast<double>(a * (1.0L / b));
    case Op::kMagnitudeAtLeast: {
      const L re = a;
      const L im = b;
      return std::sqrt(re * re + im * im) >= c ? 1.0 : 0.0;
    }
  }
  return 0;
}

double emulated(Op op, double a, double b, double c, double d) {
  switch (op) {
    case Op::kProductDifference:
      return emulated::productDifference(a, b, c, d);
    case Op::kProductSum:
      return emulated::productSum(a, b, c, d);
    case Op::kSum:
      return emulated::sum(a, b);
    case Op::kDifference:
      return emulated::difference(a, b);
    case Op::kProduct:
      return emulated::product(a, b);
    case Op::kQuotient:
    case Op::kQuotientByPowerOfTwo:
      return emulated::quotient(a, b);
    case Op::kProductQuotient:
      return emulated::productQuotient(a, b, c);
    case Op::kProductPlus:
      return emulated::productPlus(a, b, c);
    case Op::kMagnitudeAtLeast:
      return emulated::magnitudeAtLeast(a, b, c) ? 1.0 : 0.0;
  }
  return 0;
}

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
double fromBits(std::uint64_t b) { return std::bit_cast<double>(b); }

std::string describe(Op op, double a, double b, double c, double d) {
  char text[200];
  std::snprintf(text, sizeof text, "%s with a=%a b=%a c=%a d=%a", name(op), a, b, c, d);
  return text;
}

bool signalling(double x) { return std::isnan(x) && (bitsOf(x) & (std::uint64_t{1} << 51)) == 0; }

// Compares one operand set; returns false (after one failure message) when
// the bits differ, NaN payload and sign of zero included. One exception:
// which NaN the x87 unit gives for a signalling NaN and another NaN depends
// on whether the compiler loads the signalling one into a register first
// (which makes it quiet) or takes it as a memory operand, so there any NaN
// is right. No stored value depends on a NaN's bits.
bool matches(Op op, double a, double b, double c = 0, double d = 0) {
  const double want = native(op, a, b, c, d);
  const double got = emulated(op, a, b, c, d);
  if (bitsOf(want) == bitsOf(got)) return true;
  const bool anySignalling = signalling(a) || signalling(b) || signalling(c) || signalling(d);
  if (anySignalling && std::isnan(want) && std::isnan(got)) return true;
  ADD_FAILURE() << describe(op, a, b, c, d) << ": x87 gives " << std::hexfloat << want << " ("
                << std::hex << bitsOf(want) << "), the emulation " << std::hexfloat << got << " ("
                << std::hex << bitsOf(got) << ")";
  return false;
}

class ExtendedEmulation : public testing::Test {
 protected:
  void SetUp() override {
    if (!extended::kLongDoubleIsX87) GTEST_SKIP() << "long double is not the x87 format here";
  }
};

#ifndef SPQ_LONG_RUN

const double kInf = Limits::infinity();
const double kMax = Limits::max();
const double kMinNormal = Limits::min();
const double kTrueMin = Limits::denorm_min();
const double kQuietNaN = fromBits(0x7FF8000000000001);
const double kOtherNaN = fromBits(0x7FF8000000000002);
const double kNegativeNaN = fromBits(0xFFF8000000000002);
const double kSignallingNaN = fromBits(0x7FF0000000000005);
// 1 + 2^-52, the double after 1.
const double kOnePlus = 1 + 0x1p-52;

TEST_F(ExtendedEmulation, HardCasesMatchTheX87Unit) {
  struct Case {
    const char* what;
    Op op;
    double a, b, c, d;
  };
  const Case cases[] = {
      // Ties at the 64-bit rounding, and the second rounding to double.
      {"sum exactly halfway at 64 bits, to even", Op::kSum, 1, 0x1p-64, 0, 0},
      {"sum halfway at 64 bits, odd side rounds up", Op::kSum, 1, 0x1.8p-63, 0, 0},
      {"double rounding: 64 bits first, then a tie to even", Op::kSum, 1, 0x1p-53 + 0x1p-65, 0, 0},
      {"double rounding downward side", Op::kDifference, 1, 0x1p-54 + 0x1p-66, 0, 0},
      {"tie at the rounding to double, to even upward", Op::kSum, kOnePlus, 0x1p-53, 0, 0},
      {"product with a 64-bit tie", Op::kProduct, 1 + 0x1p-32, 1 + 0x1p-32, 0, 0},
      {"product, double rounding", Op::kProduct, 1 + 0x1p-27, 1 + 0x1p-26 + 0x1p-38, 0, 0},
      {"quotient of a repeating fraction", Op::kQuotient, 1, 3, 0, 0},
      {"quotient rounding up to the next power of two", Op::kQuotient, 1, 1 - 0x1p-53, 0, 0},
      {"the stage angle of half 1", Op::kProductQuotient, 1, 3.141592653589793, 1, 0},
      {"the stage angle of half 256, inverse", Op::kProductQuotient, -1, 3.141592653589793, 256, 0},
      {"an angle for direction -32768", Op::kProductQuotient, -32768, 3.141592653589793, 3, 0},
      // Cancellation: the rounded products differ from the exact ones.
      {"cancellation of rounded squares", Op::kProductDifference, kOnePlus, kOnePlus, 1, 1},
      {"cancellation to +0", Op::kProductDifference, 2, 3, 3, 2},
      {"-0 - +0 is -0", Op::kProductDifference, -0.0, 1, 0.0, 1},
      {"-0 + -0 is -0", Op::kProductSum, -0.0, 1, -0.0, 1},
      {"+0 + -0 is +0", Op::kSum, 0.0, -0.0, 0, 0},
      {"x - x is +0", Op::kDifference, -5, -5, 0, 0},
      {"product of -0", Op::kProduct, -0.0, 7, 0, 0},
      {"quotient of -0", Op::kQuotient, -0.0, 7, 0, 0},
      {"an operand far below the other", Op::kSum, 1, 0x1p-200, 0, 0},
      {"an operand far below, subtracted", Op::kDifference, 1, 0x1p-200, 0, 0},
      {"an operand just past the sticky range", Op::kDifference, 0x1p64, 0x1.0000000000001p-64, 0,
       0},
      // Subnormal results of the rounding to double.
      {"subnormal product, exact", Op::kProduct, 0x1p-1000, 0x1p-70, 0, 0},
      {"subnormal tie to even upward", Op::kProduct, 1.5, kTrueMin, 0, 0},
      {"subnormal tie to even downward", Op::kProduct, 2.5, kTrueMin, 0, 0},
      {"half the smallest subnormal rounds to 0", Op::kProduct, 0.5, kTrueMin, 0, 0},
      {"just above half the smallest rounds up", Op::kProduct, 0.5 + 0x1p-60, kTrueMin, 0, 0},
      {"far below the subnormals", Op::kProduct, kTrueMin, kTrueMin, 0, 0},
      {"subnormal rounding up to the smallest normal", Op::kProduct, 1 - 0x1p-53, kMinNormal, 0, 0},
      {"subnormal double rounding", Op::kProduct, 0x1.0000000000001p-1, 0x1.8000000000001p-1060, 0,
       0},
      {"subnormal operands", Op::kProductSum, kTrueMin, 0x1p1000, 3 * kTrueMin, 0x1p-3},
      {"quotient into the subnormals", Op::kQuotient, 0x1.23456789abcdfp-1000, 0x1p60, 0, 0},
      {"scaling a subnormal", Op::kQuotientByPowerOfTwo, 0x0.0000000000abcp-1022, 512, 0, 0},
      {"scaling the smallest subnormal to 0", Op::kQuotientByPowerOfTwo, kTrueMin, 512, 0, 0},
      {"scaling -3 subnormals", Op::kQuotientByPowerOfTwo, -3 * kTrueMin, 2, 0, 0},
      // Beyond the double range at 64 bits, but finite there.
      {"products beyond double, difference within", Op::kProductDifference, 1e308, 10, 1e308, 9.5},
      {"products beyond double, sum within", Op::kProductSum, 1e308, 2, -1e308, 1.5},
      {"product overflows the double", Op::kProduct, 1e308, 10, 0, 0},
      {"just past the largest double", Op::kProduct, kMax, 1 + 0x1p-53, 0, 0},
      {"rounds back to the largest double", Op::kProduct, kMax, 1 + 0x1p-60, 0, 0},
      {"sum overflows", Op::kSum, kMax, kMax, 0, 0},
      {"quotient overflows", Op::kQuotient, 1e308, 0.1, 0, 0},
      {"r * 32768 + 0.5 beyond double", Op::kProductPlus, 1e305, 32768, 0.5, 0},
      {"r * 32768 + 0.5 at a half", Op::kProductPlus, 32767.5 / 32768, 32768, 0.5, 0},
      {"r * 32768 + 0.5 of a tiny r", Op::kProductPlus, -0x1p-80, 32768, 0.5, 0},
      // Infinities and NaNs.
      {"0 * inf", Op::kProduct, 0.0, kInf, 0, 0},
      {"inf - inf", Op::kDifference, kInf, kInf, 0, 0},
      {"inf + -inf", Op::kSum, kInf, -kInf, 0, 0},
      {"inf + inf", Op::kSum, kInf, kInf, 0, 0},
      {"0 / 0", Op::kQuotient, 0.0, 0.0, 0, 0},
      {"inf / inf", Op::kQuotient, kInf, -kInf, 0, 0},
      {"1 / -0", Op::kQuotient, 1, -0.0, 0, 0},
      {"-1 / 0", Op::kQuotient, -1, 0.0, 0, 0},
      {"-1 / inf", Op::kQuotient, -1, kInf, 0, 0},
      {"inf * 1 - inf * 1", Op::kProductDifference, kInf, 1, kInf, 1},
      {"inf * 0 in a product sum", Op::kProductSum, kInf, 0.0, 1, 1},
      {"a NaN operand", Op::kSum, kQuietNaN, 1, 0, 0},
      {"a NaN subtracted keeps its sign", Op::kDifference, 1, kNegativeNaN, 0, 0},
      {"two NaNs, the larger payload", Op::kSum, kQuietNaN, kOtherNaN, 0, 0},
      {"two NaNs, the larger payload second", Op::kProduct, kOtherNaN, kQuietNaN, 0, 0},
      {"NaNs of one payload and both signs", Op::kSum, kOtherNaN, kNegativeNaN, 0, 0},
      {"NaNs of one payload, the negative first", Op::kProduct, kNegativeNaN, kOtherNaN, 0, 0},
      {"a signalling NaN becomes quiet", Op::kProduct, kSignallingNaN, 1, 0, 0},
      {"a signalling and a quiet NaN", Op::kSum, kQuietNaN, kSignallingNaN, 0, 0},
      {"a NaN against the default NaN", Op::kProductSum, kQuietNaN, 1, 0.0, kInf},
      {"a NaN step", Op::kQuotient, 3, kQuietNaN, 0, 0},
      {"a NaN in r * 32768 + 0.5", Op::kProductPlus, kNegativeNaN, 32768, 0.5, 0},
      // The magnitude test, compared unrounded.
      {"magnitude equal to the threshold", Op::kMagnitudeAtLeast, 6, 8, 10, 0},
      {"magnitude one double below", Op::kMagnitudeAtLeast, 6, 8, std::nextafter(10.0, 11.0), 0},
      {"square sum tied at 64 bits", Op::kMagnitudeAtLeast, 1, 0x1p-32, kOnePlus, 0},
      {"root just above a double", Op::kMagnitudeAtLeast, 1, 0x1p-26, 1 + 0x1p-52, 0},
      {"root just below a double", Op::kMagnitudeAtLeast, 1 - 0x1p-53, 0x1p-40, 1, 0},
      // The square sum is 1 - 2^-64: its root lies just below the halfway
      // point between 1 - 2^-64 and 1, and rounds down.
      {"root just below a 64-bit tie", Op::kMagnitudeAtLeast, 1 - 0x1p-53, 0x1p-26 - 0x1p-39, 1, 0},
      {"zero against a zero threshold", Op::kMagnitudeAtLeast, 0.0, -0.0, 0.0, 0},
      {"zero against -0", Op::kMagnitudeAtLeast, 0.0, 0.0, -0.0, 0},
      {"zero against a negative threshold", Op::kMagnitudeAtLeast, 0.0, 0.0, -1, 0},
      {"zero against a tiny threshold", Op::kMagnitudeAtLeast, 0.0, 0.0, kTrueMin, 0},
      {"subnormal parts", Op::kMagnitudeAtLeast, 3 * kTrueMin, 4 * kTrueMin, 5 * kTrueMin, 0},
      {"parts whose squares pass the double range", Op::kMagnitudeAtLeast, 1e300, 1e300, 1.4e300,
       0},
      {"an infinite part", Op::kMagnitudeAtLeast, -kInf, 0, kMax, 0},
      {"an infinite threshold", Op::kMagnitudeAtLeast, kMax, kMax, kInf, 0},
      {"a NaN part", Op::kMagnitudeAtLeast, kQuietNaN, 0, 0, 0},
      {"a NaN threshold", Op::kMagnitudeAtLeast, 1, 1, kQuietNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    matches(c.op, c.a, c.b, c.c, c.d);
  }
}

#endif  // SPQ_LONG_RUN

// Operands for the random runs: mostly ordinary values, but also every
// kind of double (subnormal, huge, non-finite, random bit patterns) and
// values with short significands, whose products land on ties exactly.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  double any() {
    const auto kind = pick(100);
    if (kind < 35) return ordinary(40);
    if (kind < 50) return fromBits(rng_());
    if (kind < 62) return shortSignificand();
    if (kind < 72) return withExponentField(static_cast<int>(pick(4)));         // subnormal or tiny
    if (kind < 80) return withExponentField(2040 + static_cast<int>(pick(7)));  // huge
    if (kind < 88) return static_cast<double>(static_cast<std::int16_t>(rng_()));
    return special();
  }

  // A value whose sum with a or difference from it lies near a rounding
  // boundary: a scaled by 2^-k for k from 0 to 75, its last bits changed.
  double near(double a) {
    if (!std::isfinite(a) || a == 0 || pick(8) == 0) return any();
    const int k = static_cast<int>(pick(76));
    double b = std::ldexp(a, -k);
    b = fromBits(bitsOf(b) ^ (rng_() & 0xF));
    return pick(2) ? b : -b;
  }

  // A double within a few units in the last place of x.
  double around(double x) {
    if (!std::isfinite(x)) return x;
    const int steps = static_cast<int>(pick(7)) - 3;
    for (int i = 0; i < steps; ++i) x = std::nextafter(x, Limits::infinity());
    for (int i = 0; i > steps; --i) x = std::nextafter(x, -Limits::infinity());
    return x;
  }

  double powerOfTwo() { return std::ldexp(1.0, static_cast<int>(pick(15))); }

  std::uint64_t pick(std::uint64_t n) { return rng_() % n; }

 private:
  double ordinary(int exponentRange) {
    const int exponent = static_cast<int>(pick(2 * exponentRange + 1)) - exponentRange;
    const double fraction = 1 + std::ldexp(static_cast<double>(rng_() >> 12), -52);
    const double v = std::ldexp(fraction, exponent);
    return pick(2) ? v : -v;
  }

  double shortSignificand() {
    const int bits = 1 + static_cast<int>(pick(33));
    const std::uint64_t mask = ~((std::uint64_t{1} << (52 - std::min(bits, 52))) - 1);
    const std::uint64_t fraction = (rng_() >> 12) & mask & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t field = 1023 - 20 + pick(41);
    return fromBits((rng_() & (std::uint64_t{1} << 63)) | (field << 52) | fraction);
  }

  double withExponentField(int field) {
    const std::uint64_t sign = rng_() & (std::uint64_t{1} << 63);
    return fromBits(sign | (static_cast<std::uint64_t>(field) << 52) | (rng_() >> 12));
  }

  double special() {
    const double values[] = {0.0,
                             -0.0,
                             Limits::infinity(),
                             -Limits::infinity(),
                             Limits::quiet_NaN(),
                             -Limits::quiet_NaN(),
                             fromBits(0x7FF8000000000000 | (rng_() >> 13)),
                             Limits::max(),
                             -Limits::max(),
                             Limits::min(),
                             Limits::denorm_min(),
                             -Limits::denorm_min(),
                             1.0,
                             -1.0};
    return values[pick(std::size(values))];
  }

  std::mt19937_64 rng_;
};

#ifdef SPQ_LONG_RUN
constexpr int kSetsPerOperation = 20'000'000;
#else
constexpr int kSetsPerOperation = 100'000;
#endif
constexpr int kFailuresShown = 5;

// Runs make(operands) kSetsPerOperation times for op; stops after a few failures.
template <typename Make>
void compareMany(Op op, std::uint64_t seed, Make make) {
  SCOPED_TRACE(name(op));
  Operands operands(seed);
  int failures = 0;
  for (int i = 0; i < kSetsPerOperation && failures < kFailuresShown; ++i) {
    double a = 0, b = 0, c = 0, d = 0;
    make(operands, a, b, c, d);
    if (!matches(op, a, b, c, d)) ++failures;
  }
}

// The long run under a name of its own, so that its label stays its own.
#ifdef SPQ_LONG_RUN
using ExtendedEmulationLongRun = ExtendedEmulation;
#define SPQ_RANDOM_SUITE ExtendedEmulationLongRun
#else
#define SPQ_RANDOM_SUITE ExtendedEmulation
#endif

TEST_F(SPQ_RANDOM_SUITE, RandomAndBoundaryOperandsMatchTheX87Unit) {
  compareMany(Op::kSum, 1, [](Operands& o, double& a, double& b, double&, double&) {
    a = o.any();
    b = o.near(a);
  });
  compareMany(Op::kDifference, 2, [](Operands& o, double& a, double& b, double&, double&) {
    a = o.any();
    b = o.pick(4) == 0 ? o.around(a) : o.near(a);
  });
  compareMany(Op::kProduct, 3, [](Operands& o, double& a, double& b, double&, double&) {
    a = o.any();
    b = o.any();
  });
  compareMany(Op::kQuotient, 4, [](Operands& o, double& a, double& b, double&, double&) {
    a = o.any();
    b = o.pick(4) == 0 ? o.around(a) : o.any();
  });
  // Cancellation (c * d close to a * b) and a c * d far below a * b.
  compareMany(
      Op::kProductDifference, 5, [](Operands& o, double& a, double& b, double& c, double& d) {
        a = o.any();
        b = o.any();
        switch (o.pick(3)) {
          case 0:  // close: a few units from a and b
            c = o.around(a);
            d = o.around(b);
            if (o.pick(2) == 0) std::swap(c, d);
            break;
          case 1:  // c * d about 2^-k times a * b, its bits near the rounding of the difference
            c = o.near(a);
            d = o.around(b);
            break;
          default:
            c = o.any();
            d = o.any();
        }
      });
  compareMany(Op::kProductSum, 6, [](Operands& o, double& a, double& b, double& c, double& d) {
    a = o.any();
    b = o.any();
    const bool close = o.pick(2) == 0;
    c = close ? -o.around(a) : o.any();
    d = close ? o.around(b) : o.any();
  });
  compareMany(Op::kProductQuotient, 7, [](Operands& o, double& a, double& b, double& c, double&) {
    a = o.any();
    b = o.any();
    c = o.pick(2) == 0 ? o.powerOfTwo() : o.any();
  });
  compareMany(Op::kProductPlus, 8, [](Operands& o, double& a, double& b, double& c, double&) {
    a = o.any();
    b = o.pick(2) == 0 ? 32768 : o.any();
    c = o.pick(2) == 0 ? 0.5 : o.near(a * b);
  });
  compareMany(Op::kQuotientByPowerOfTwo, 9,
              [](Operands& o, double& a, double& b, double&, double&) {
                a = o.any();
                b = o.powerOfTwo();
              });
  // Thresholds a few units from the magnitude rounded to double, where the
  // unrounded comparison decides.
  compareMany(Op::kMagnitudeAtLeast, 10, [](Operands& o, double& a, double& b, double& c, double&) {
    a = o.any();
    b = o.pick(3) == 0 ? o.near(a) : o.any();
    c = o.pick(4) == 0 ? o.any() : o.around(std::hypot(a, b));
  });
}

}  // namespace
}  // namespace spq
