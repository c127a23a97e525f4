// The correctly rounded Log, Pow and Tanh: special values, the hard cases that only the
// fixed-point fallback resolves, exact midpoints, monotonicity where the fast path switches
// form; and the round-to-nearest environment they need, which the procedures' guard provides.
// Every expected value is MPFR's correctly rounded result; the big sweeps against MPFR are the
// mathcheck programs of tests/math/.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "host/procedure_call.h"
#include "interface/floating_point_guard.h"
#include "math/cbrt.h"
#include "math/elementary.h"
#include "math/fixed_functions.h"
#include "math/hard_cases.h"
#include "tests/fp_state.h"
#include "tests/same_bits.h"
#include "thermal/mean_temperature_difference.h"

namespace jq::math {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

double Next(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + (x >= 0 ? 1 : -1));
}

// f(x) <= f(next x) for the steps consecutive doubles from start.
void ExpectNondecreasing(double (*f)(double), double start, int steps) {
  double x = start;
  double previous = f(x);
  for (int k = 0; k < steps; ++k) {
    x = Next(x);
    const double current = f(x);
    ASSERT_LE(previous, current) << std::hexfloat << x;
    previous = current;
  }
}

struct Unary {
  double x;
  double expected;
};

struct Binary {
  double x;
  double y;
  double expected;
};

TEST(LogTest, SpecialValues) {
  const Unary cases[] = {
      {0.0, -kInf},
      {-0.0, -kInf},
      {kInf, kInf},
      {-kInf, kNaN},
      {-1.0, kNaN},
      {-kMinSubnormal, kNaN},
      {kNaN, kNaN},
      {1.0, 0.0},
      {2.0, 0x1.62e42fefa39efp-1},
      {kMinSubnormal, -0x1.74385446d71c3p+9},
      {0x1p-1022, -0x1.6232bdd7abcd2p+9},
      {kMax, 0x1.62e42fefa39efp+9},
  };
  for (const Unary& c : cases)
    EXPECT_TRUE(jqtest::SameResult(c.expected, Log(c.x))) << std::hexfloat << c.x;
}

constexpr Unary kLogHardCases[] = {
    {0x1.ff43732d58e55p-1, -0x1.795f25f065564p-10},
    {0x1.0020043d20f04p+0, 0x1.0011e61fd62efp-11},
    {0x1.0017d5ea6a8e1p+0, 0x1.7d4ce6abf413bp-12},
    {0x1.fd34838563a6ep-1, -0x1.66b91d34176p-8},
    {0x1.003bc1e04abf2p+0, 0x1.ddd73f4269c8fp-11},
    {0x1.157ff42bc88cdp+3, 0x1.147da51c3ee5cp+1},
    {0x1.003bc57bceb55p+0, 0x1.ddf414a6e2fbp-11},
    {0x1.ff6e955872976p-1, -0x1.22fea3ed8b398p-10},
    {0x1.706957eb91433p+2, 0x1.c014cd9a3fafcp+0},
    {0x1.ffffe4bd929b2p-1, -0x1.b426e1ea51a9p-21},
    {0x1.0000000000001p+0, 0x1.fffffffffffffp-53},
    {0x1.fffffffffffffp-1, -0x1p-53},
    {10.0, 0x1.26bb1bbb55516p+1},
};

// Arguments whose double-double result lies too close to a rounding boundary for the fast
// path's error bound (the first four round the wrong way without the fallback), and the
// neighbours of 1, whose logarithms are the smallest in magnitude.
TEST(LogTest, HardCases) {
  for (const Unary& c : kLogHardCases)
    EXPECT_TRUE(jqtest::SameResult(c.expected, Log(c.x))) << std::hexfloat << c.x;
}

// The fixed-point logarithm that settles the hard cases, rounded, agrees with the fast path
// wherever that one is sure: a fault in the rarely taken fallback shows here.
TEST(LogTest, FixedPointFallbackAgreesWithFastPath) {
  std::mt19937_64 random(14);
  for (int k = 0; k < 300; ++k) {
    const double x = std::bit_cast<double>(random() >> 1);
    if (!(x < kInf)) continue;
    EXPECT_TRUE(jqtest::SameResult(Log(x), fixed::RoundToDouble(fixed::Log<5>(x), 0)))
        << std::hexfloat << x;
    EXPECT_TRUE(jqtest::SameResult(Log(x), fixed::RoundToDouble(fixed::Log<9>(x), 0)))
        << std::hexfloat << x;
  }
}

// Consecutive doubles across 1 and across the ends of the table intervals, where the reduction
// changes its inverse (and halves the argument from sqrt 2 on).
TEST(LogTest, MonotoneAcrossReductionBoundaries) {
  for (double start :
       {1.0 - 0x1p-40, 1.0 + 1.0 / 1024, 1.4140625, 1.4150390625, 2.0 - 0x1p-40, 0.5 + 0x1p-11}) {
    ExpectNondecreasing(Log, start, 2000);
  }
}

TEST(PowTest, SpecialValuesOfC99) {
  const Binary cases[] = {
      // pow(x, +-0) = 1 and pow(1, y) = 1, NaN operands included.
      {kNaN, 0.0, 1.0},
      {kNaN, -0.0, 1.0},
      {-kInf, 0.0, 1.0},
      {1.0, kNaN, 1.0},
      {1.0, -kInf, 1.0},
      {kNaN, 1.0, kNaN},
      {2.0, kNaN, kNaN},
      {-1.0, kNaN, kNaN},
      // The NaN next to infinity (payload 1, signalling) is a NaN like the others.
      {2.0, std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}), kNaN},
      {0.5, std::bit_cast<double>(std::uint64_t{0xFFF0000000000001}), kNaN},
      // pow(-1, +-inf) = 1; |x| < 1 or > 1 to +-inf.
      {-1.0, kInf, 1.0},
      {-1.0, -kInf, 1.0},
      {0.5, kInf, 0.0},
      {-0.5, -kInf, kInf},
      {2.0, kInf, kInf},
      {-2.0, -kInf, 0.0},
      // Zero bases: odd negative integers keep the zero's sign on the infinity.
      {0.0, -3.0, kInf},
      {-0.0, -3.0, -kInf},
      {-0.0, -2.0, kInf},
      {-0.0, -0.5, kInf},
      {-0.0, -kInf, kInf},
      {-0.0, 3.0, -0.0},
      {-0.0, 2.0, 0.0},
      {-0.0, 0.5, 0.0},
      {0.0, 3.0, 0.0},
      // Infinite bases.
      {kInf, -0.5, 0.0},
      {kInf, 0.5, kInf},
      {-kInf, 3.0, -kInf},
      {-kInf, -3.0, -0.0},
      {-kInf, 2.0, kInf},
      {-kInf, -2.5, 0.0},
      // Negative bases: integral exponents give a signed result, others NaN.
      {-2.0, 3.0, -8.0},
      {-2.0, -2.0, 0.25},
      {-2.0, 0.5, kNaN},
      {-kMax, 1.5, kNaN},
      {-3.0, 35.0, -0x1.637ed9b2612f3p+55},
      {-0x1.ffffffcp+26, 3.0, -0x1.ffffff4000001p+80},
      {-1.0, 0x1p53 + 2.0, 1.0},
      {-1.0, 0x1p53 - 1.0, -1.0},
      {-1.0, kMax, 1.0},
      {-1.0, -kMax, 1.0},
      {-0x1.0000000000001p+0, 2.0, 0x1.0000000000002p+0},  // next to -1: no longer +-1
      {-0x1.0000000000001p+0, 3.0, -0x1.0000000000003p+0},
      // Overflow and underflow, correctly rounded subnormals.
      {2.0, 0x1.fffffffffffffp+9, 0x1.ffffffffffd3ap+1023},
      {2.0, 1024.0, kInf},
      {-2.0, 1025.0, -kInf},
      {0x1.0000000000001p+0, 0x1p62, kInf},
      {10.0, -320.0, 0x0.00000000007e8p-1022},
      {2.0, -1074.0, kMinSubnormal},
      {-2.0, -1075.0, -0.0},
      {0.5, 1e10, 0.0},
  };
  for (const Binary& c : cases) {
    EXPECT_TRUE(jqtest::SameResult(c.expected, Pow(c.x, c.y)))
        << std::hexfloat << c.x << " " << c.y;
  }
}

constexpr Binary kPowMidpoints[] = {
    {0x1.ffff00002p+35, 1.5, 0x1.fffe80006p+53},  // (2^18 - 1)^3, 54 bits
    {0x1.ffffffcp+26, 2.0, 0x1.ffffff8p+53},      // (2^27 - 1)^2
    {3.0, 34.0, 0x1.d9fe779881944p+53},
    {5.0, 23.0, 0x1.52d02c7e14af6p+53},
    {25.0, 11.5, 0x1.52d02c7e14af6p+53},  // 5^23 again, through a square root
    {4.0, -537.5, 0.0},                   // 2^-1075: between 0 and the smallest
    {0.5, 1075.0, 0.0},
    {2.0, -1075.0, 0.0},
    {0x1.8p-538, 2.0, kMinSubnormal},  // 2.25 2^-1074
    {0x1.fffffffffffffp-1, -1.0, 0x1.0000000000001p+0},
    {0x1.fffffffffffffp-1, 0.5, 0x1.fffffffffffffp-1},
    {81.0, 0.25, 3.0},
    {0x1p-1074, 0.5, 0x1p-537},
};

// Results that are exact midpoints between two doubles (ties to even), where no rounding test
// on an approximation can decide, and exact results of 54 or fewer bits.
TEST(PowTest, ExactMidpointsRoundToEven) {
  for (const Binary& c : kPowMidpoints) {
    EXPECT_TRUE(jqtest::SameResult(c.expected, Pow(c.x, c.y)))
        << std::hexfloat << c.x << " " << c.y;
  }
}

constexpr Binary kPowHardCases[] = {
    {0x1.02f224931fe76p+3, 0x1.938f32b156c9fp+0, 0x1.b01a75873929dp+4},
    {0x1.d2c2922bd9388p-2, 0x1.142bfad69998p+3, 0x1.29b79929d1014p-10},
    {0x1.21ed840345669p+0, 0x1.5c36382c3b22bp+2, 0x1.f7ddb59dfab83p+0},
    {0x1.0674e99b5116bp+3, 0x1.21072b3746eb1p+2, 0x1.a2e75a2652f9p+13},
    {0x1.1cf5aa087304ep+2, 0x1.b4000d1e2cef7p+2, 0x1.99ab1a0262b87p+14},
    {0x1.4302dd74263c9p+1, 0x1.9eec14cbd4734p+2, 0x1.93e7b209d513fp+8},
    {0x1.0a088533ad885p+2, 0x1.55a0a9b29ceb1p+1, 0x1.66884c6914c8cp+5},
    // Within 2^-54 of the overflow threshold (the largest double and a half ulp): the first four
    // round up to infinity, the others down to the largest double, in the fixed-point fallback.
    {0x1.368b77ca855f8p+2, 0x1.c1632c6f39f5p+8, kInf},
    {0x1.e8998eb30d2d9p+4, 0x1.9f3457e63441p+7, kInf},
    {0x1.dd1ff35e36e3p+6, 0x1.28e357cc36cbap+7, kInf},
    {0x1.543b7d8151d45p+75, 0x1.b28770679ccf1p+3, kInf},
    {0x1.6eaf994d277bbp+5, 0x1.731f3ab6714e9p+7, kMax},
    {0x1.3081e2c471ee6p+1, 0x1.997da5891c25dp+9, kMax},
    {0x1.4fea6ff2f6abcp+17, 0x1.d705b947ae4adp+5, kMax},
    {0x1.aed52014ab63ap+3, 0x1.10febd99546f1p+8, kMax},
};

// Too close to a rounding boundary for the fast path; the first rounds the wrong way without
// the fallback.
TEST(PowTest, HardCases) {
  for (const Binary& c : kPowHardCases) {
    EXPECT_TRUE(jqtest::SameResult(c.expected, Pow(c.x, c.y)))
        << std::hexfloat << c.x << " " << c.y;
  }
}

// Across the results' edges (the largest finite result, the subnormal threshold) and across
// integral exponents, where the sign and the exactness tests change.
TEST(PowTest, MonotoneInTheExponent) {
  for (const Binary& start :
       {Binary{2.0, 1023.999, 0}, Binary{2.0, -1022.001, 0}, Binary{2.0, -1074.001, 0},
        Binary{3.0, 2.0 - 0x1p-42, 0}, Binary{0.5, 1.0 - 0x1p-42, 0}}) {
    double y = start.y;
    double previous = Pow(start.x, y);
    for (int k = 0; k < 2000; ++k) {
      y = Next(y);
      const double current = Pow(start.x, y);
      if (start.x > 1) {
        ASSERT_LE(previous, current) << std::hexfloat << y;
      } else {
        ASSERT_GE(previous, current) << std::hexfloat << y;
      }
      previous = current;
    }
  }
}

TEST(TanhTest, SpecialValuesAndLimits) {
  const Unary cases[] = {
      {0.0, 0.0},
      {-0.0, -0.0},
      {kInf, 1.0},
      {-kInf, -1.0},
      {kNaN, kNaN},
      {kMinSubnormal, kMinSubnormal},
      {-0x1p-1022, -0x1p-1022},
      // Tiny arguments round to themselves up to 2^-27, then to the double below.
      {0x1.0000000000001p-27, 0x1.0000000000001p-27},
      {0x1.8p-27, 0x1.8p-27},
      {0x1.fffffffffffffp-27, 0x1.ffffffffffffep-27},
      // Where tanh turns to 1.
      {0x1.30fbe76c8b439p+4, 0x1.fffffffffffffp-1},
      {19.1, 1.0},
      {-kMax, -1.0},
      {0.5, 0x1.d9353d7568af3p-2},
      {-1.0, -0x1.85efab514f394p-1},
  };
  for (const Unary& c : cases)
    EXPECT_TRUE(jqtest::SameResult(c.expected, Tanh(c.x))) << std::hexfloat << c.x;
}

constexpr Unary kTanhHardCases[] = {
    {0x1.8e51b81745de4p-10, 0x1.8e51a40053123p-10}, {0x1.b4fde737e7264p-10, 0x1.b4fdccb0d53c5p-10},
    {0x1.a1d88dc23b509p-10, 0x1.a1d876913c12dp-10}, {0x1.69c6fe0423c37p-10, 0x1.69c6eef6c115bp-10},
    {0x1.aee2bb2b8233ap-8, 0x1.aee124479052cp-8},   {0x1.b313cb23add47p-8, 0x1.b31228422f9b3p-8},
    {0x1.bfe103ae48fcdp-10, 0x1.bfe0e71ee3b9ap-10}, {0x1.ca1436047a289p-10, 0x1.ca14177617371p-10},
    {0x1.7a10919ec7c7cp-10, 0x1.7a1080712b226p-10}, {0x1.144ced48bfdfcp-9, 0x1.144cd27672204p-9},
};

// Too close to a rounding boundary for the fast path; the first four round the wrong way
// without the fallback.
TEST(TanhTest, HardCases) {
  for (const Unary& c : kTanhHardCases) {
    EXPECT_TRUE(jqtest::SameResult(c.expected, Tanh(c.x))) << std::hexfloat << c.x;
    EXPECT_TRUE(jqtest::SameResult(-c.expected, Tanh(-c.x))) << std::hexfloat << -c.x;
  }
}

// Across 2^-27 (tanh x = x below), the switch of the fast path's forms of e^2x - 1, the start
// of the plain-double first stage at 0.5 and the cut to 1.
TEST(TanhTest, MonotoneAcrossTheSwitches) {
  for (double start : {0x1p-27 - 0x1p-70, 0x1.62p-10 - 0x1p-50, 0.5 - 0x1p-45, 19.1 - 0x1p-44}) {
    ExpectNondecreasing(Tanh, start, 2000);
  }
}

// Each stage of the fixed-point fallbacks on its own: 256 bits, 512 bits and (Log, Tanh) the
// 512-bit value rounded as it is, each reached by treating the stages before it as unsettled.
// No argument is known that gets past the first, so this is where a fault in the later ones
// shows: each must round the hard cases and exact midpoints above as the functions do.
TEST(FixedPointFallback, EveryStageRoundsTheHardCases) {
  for (int skipped = 0; skipped <= 2; ++skipped) {
    SCOPED_TRACE(skipped);
    for (const Unary& c : kLogHardCases) {
      EXPECT_TRUE(jqtest::SameResult(c.expected, detail::LogHardCase(c.x, skipped)))
          << std::hexfloat << c.x;
    }
    for (const Unary& c : kTanhHardCases) {
      EXPECT_TRUE(jqtest::SameResult(c.expected, detail::TanhHardCase(c.x, skipped)))
          << std::hexfloat << c.x;
    }
  }
  for (int skipped = 0; skipped <= 1; ++skipped) {
    SCOPED_TRACE(skipped);
    for (const Binary& c : kPowHardCases) {
      EXPECT_TRUE(jqtest::SameResult(c.expected, detail::PowHardCase(c.x, c.y, false, skipped)))
          << std::hexfloat << c.x << " " << c.y;
      EXPECT_TRUE(jqtest::SameResult(-c.expected, detail::PowHardCase(c.x, c.y, true, skipped)))
          << std::hexfloat << c.x << " " << c.y;
    }
    for (const Binary& c : kPowMidpoints) {
      EXPECT_TRUE(jqtest::SameResult(c.expected, detail::PowHardCase(c.x, c.y, false, skipped)))
          << std::hexfloat << c.x << " " << c.y;
    }
  }
}

// The fallbacks against the functions on random arguments, through each stage: the functions'
// fast paths settle these, so both must agree. Pow's exponents span 2^-40 to 2^10, so that the
// product y log x is shifted by up to a hundred bits either way.
TEST(FixedPointFallback, AgreesWithTheFunctionsOnRandomArguments) {
  std::mt19937_64 random(27);
  const auto logUniform = [&](double low, double high) {
    return low * std::pow(high / low, std::uniform_real_distribution<double>(0.0, 1.0)(random));
  };
  for (int k = 0; k < 150; ++k) {
    const double a = logUniform(0x1p-27, 19.0);
    const double x = logUniform(1e-3, 1e3);
    double y = logUniform(0x1p-40, 0x1p10);
    if ((random() & 1) != 0) y = -y;
    if (std::fabs(y * std::log(x)) > 700.0) continue;
    for (int skipped = 0; skipped <= 1; ++skipped) {
      EXPECT_TRUE(jqtest::SameResult(Tanh(a), detail::TanhHardCase(a, skipped)))
          << std::hexfloat << a << " skipping " << skipped;
      EXPECT_TRUE(jqtest::SameResult(Pow(x, y), detail::PowHardCase(x, y, false, skipped)))
          << std::hexfloat << x << " " << y << " skipping " << skipped;
    }
  }
}

// Pow's exactness test on its own, its every branch: only exact midpoints and near misses within
// 2^-240 of one reach it through Pow, so most of these no argument of Pow can put to it.
TEST(FixedPointFallback, PowerEqualsIsExactEquality) {
  struct Case {
    double x;
    double y;
    detail::OddScaled target;
    bool equal;
  };
  const Case cases[] = {
      {0.5, 0x1p20, {1, -1048576}, true},  // 2^-(2^20): large even exponents
      {0.5, 0x1p20, {1, -1}, false},
      {1.0, 0x1p-101, {1, 0}, true},  // a root of order 2^101 of 1
      {2.0, 0x1p-101, {1, 0}, false},
      {2.0, -1.0, {1, -1}, true},  // powers of two to negative exponents
      {4.0, -537.5, {1, -1075}, true},
      {2.0, 1.5, {1, 1}, false},                  // 2^1.5 is irrational
      {3.0, -1.0, {1, 0}, false},                 // 1/3: an odd base to a negative exponent
      {3.0, 34.0, {16677181699666569, 0}, true},  // 3^34, 54 bits
      {3.0, 34.0, {16677181699666571, 0}, false},
      {3.0, 65.0, {1, 0}, false},        // 3^65 exceeds every significand
      {9.0, 1.5, {27, 0}, true},         // through a square root
      {0x1.44p-2, 0.25, {3, -2}, true},  // (81 2^-8)^(1/4) = 3 2^-2
      {5.0, 0.5, {5, 0}, false},         // no square
      {3.0, 0.5, {1, 0}, false},         // √3 is irrational: no target, 1 included
      {0x1.8p1, 2.0, {9, 1}, false},     // 3^2 = 9, not 9 2^1
      {3.0, 128.0, {1, 0}, false},       // an odd base to 2^7 exceeds every significand
      {2.0, 0x1p21, {1, 1}, false},      // 2^(2^21) is no 2^1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::PowerEquals(c.x, c.y, c.target), c.equal)
        << std::hexfloat << c.x << " " << c.y << " " << c.target.odd << " 2^" << c.target.exponent;
  }
}

// The fixed-point helpers the fallbacks round with, on values placed where their branches
// part: one ulp, a tie whose round bit lies in the lowest limb, and the reduction by ln 2 on
// either side of zero.
TEST(FixedPoint, RoundToDoubleRoundsTiesToEvenDownToTheLowestLimb) {
  // Bits of a Fixed<5> magnitude (weight 2^(bit - 256)), a scale and the sign.
  struct Case {
    const char* name;
    std::vector<int> bits;
    int scale;
    bool negative;
    double expected;
  };
  const Case cases[] = {
      {"zero", {}, 0, false, 0.0},
      {"one ulp", {0}, 0, false, 0x1p-256},
      {"one ulp scaled to one", {0}, 256, false, 1.0},
      {"minus one ulp", {0}, 0, true, -0x1p-256},
      // 53 bits from bit 100 down to bit 48, the round bit at 47.
      {"tie to an even mantissa stays", {100, 47}, 0, false, 0x1p-156},
      {"tie to an odd mantissa goes up", {100, 48, 47}, 0, false, 0x1.0000000000002p-156},
      {"above the tie goes up", {100, 47, 0}, 0, false, 0x1.0000000000001p-156},
      {"below the tie stays", {100, 46, 0}, 0, false, 0x1p-156},
      {"negative tie to even", {100, 47}, 0, true, -0x1p-156},
      {"tie across limbs", {130, 77}, 0, false, 0x1p-126},
      {"tie across limbs, odd", {130, 78, 77}, 0, false, 0x1.0000000000002p-126},
  };
  for (const Case& c : cases) {
    fixed::Fixed<5> a;
    for (int bit : c.bits) a.limb[bit / 64] |= std::uint64_t{1} << (bit % 64);
    if (c.negative) a = fixed::Negate(a);
    EXPECT_TRUE(jqtest::SameResult(c.expected, fixed::RoundToDouble(a, c.scale))) << c.name;
  }
}

// A double in fixed point: exact down to the ulp, truncated below it, to zero for a double
// below the lowest limb altogether.
TEST(FixedPoint, FromDoubleIsExactDownToTheUlp) {
  struct Case {
    double d;
    std::vector<int> bits;  // of the Fixed<5> magnitude, weight 2^(bit - 256)
    bool negative;
  };
  const Case cases[] = {
      {0.0, {}, false},
      {1.0, {256}, false},
      {-1.5, {256, 255}, true},
      {0x1p-256, {0}, false},                    // one ulp
      {0x1.8p-256, {0}, false},                  // its half below the ulp truncated
      {0x1.0000000000001p-204, {52, 0}, false},  // the lowest bit on the ulp
      {0x1.0000000000001p-205, {51}, false},     // the lowest bit below it
      {0x1p-257, {}, false},
      {0x1.fffffffffffffp-300, {}, false},  // a whole double below the lowest limb
      {-0x1p-400, {}, false},
      {0x1p-1074, {}, false},
  };
  for (const Case& c : cases) {
    fixed::Fixed<5> expected;
    for (int bit : c.bits) expected.limb[bit / 64] |= std::uint64_t{1} << (bit % 64);
    if (c.negative) expected = fixed::Negate(expected);
    const fixed::Fixed<5> actual = fixed::FromDouble<5>(c.d);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(actual.limb[i], expected.limb[i]) << std::hexfloat << c.d << " limb " << i;
    }
  }
}

// t = k ln 2 + r with |r| <= 0.35: the bound the fallbacks' error analysis takes for e^r. Near
// a half-integer multiple of ln 2 on the negative side a rounding toward zero leaves r near
// -ln 2.
TEST(FixedPoint, ReduceByLn2LeavesTheNearestRemainderOnBothSides) {
  constexpr double kLn2 = 0.6931471805599453;
  for (double t : {0.2, 0.6, 2.5, 700.0, -0.2, -0.3, -0.6, -2.5, -700.0, -744.4}) {
    fixed::Fixed<5> r;
    const std::int64_t k = fixed::ReduceByLn2(fixed::FromDouble<5>(t), &r);
    const double remainder = fixed::ToDoubleApprox(r);
    EXPECT_LE(std::fabs(remainder), 0.35) << t << " k " << k;
    EXPECT_NEAR(remainder, t - static_cast<double>(k) * kLn2, 1e-12) << t << " k " << k;
  }
}

// math/'s functions hold only under round to nearest and do not set it: the guard is what gives
// it to them. Under upward rounding the bare functions, and the bare body of the mean
// temperature difference, change results; the same calls inside the guard, and the export that
// wraps the body in it, give the bits of round to nearest.
struct Evaluation {
  const char* name;
  double (*f)(double, double);
  double (*argument)(std::mt19937_64&);  // x; y is the second draw, for binary functions
};

double Uniform(std::mt19937_64& random, double low, double high) {
  return low + (high - low) * std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

// Between the mode changes: the argument read from and the result written to volatile objects,
// so that the compiler can move no part of the evaluation past a change of the mode.
double EvaluatedHere(double (*f)(double, double), double x, double y) {
  volatile double in_x = x;
  volatile double in_y = y;
  volatile double out = f(in_x, in_y);
  return out;
}

double ThroughTheExport(double first, double second) {
  jq::host::HostCall call(1);
  call.AddReal(first);
  call.AddReal(second);
  call.Call(&VRK13_TLV_LMTD, 0);
  return call.Output(1);
}

TEST(RoundToNearestPrecondition, TheGuardProvidesItToTheFunctionsAndTheProcedures) {
  const Evaluation evaluations[] = {
      {"Log", [](double x, double) { return Log(x); },
       [](std::mt19937_64& r) { return Uniform(r, 1e-3, 1e3); }},
      {"Pow", Pow, [](std::mt19937_64& r) { return Uniform(r, 0.1, 10.0); }},
      {"Tanh", [](double x, double) { return Tanh(x); },
       [](std::mt19937_64& r) { return Uniform(r, -3.0, 3.0); }},
      {"Cbrt", [](double x, double) { return Cbrt(x); },
       [](std::mt19937_64& r) { return Uniform(r, 1e-3, 1e3); }},
      {"mean temperature difference body", jq::MeanTemperatureDifference,
       [](std::mt19937_64& r) { return Uniform(r, 0.1, 200.0); }},
  };
  constexpr int kArguments = 2000;
  for (const Evaluation& e : evaluations) {
    SCOPED_TRACE(e.name);
    std::mt19937_64 random(25);
    std::vector<double> xs, ys, nearest;
    for (int k = 0; k < kArguments; ++k) {
      xs.push_back(e.argument(random));
      ys.push_back(e.argument(random));
      nearest.push_back(EvaluatedHere(e.f, xs.back(), ys.back()));
    }
    int bareChanged = 0;
    int guardedChanged = 0;
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    for (int k = 0; k < kArguments; ++k) {
      if (!jqtest::SameBits(EvaluatedHere(e.f, xs[k], ys[k]), nearest[k])) ++bareChanged;
      jq::FloatingPointGuard<jq::X87Use::kNone> guard;
      if (!jqtest::SameBits(EvaluatedHere(e.f, xs[k], ys[k]), nearest[k])) ++guardedChanged;
    }
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    jqtest::ResetFpEnvironment();
    EXPECT_GT(bareChanged, 0) << "upward rounding changed no bare result: the test shows nothing";
    EXPECT_EQ(guardedChanged, 0);
    std::printf("  %s: %d of %d results changed by upward rounding, none inside the guard\n",
                e.name, bareChanged, kArguments);
  }

  // The procedure as the host calls it: its frame's guard, not the caller, sets the mode.
  std::mt19937_64 random(26);
  int exportChanged = 0;
  for (int k = 0; k < kArguments; ++k) {
    const double first = Uniform(random, 0.1, 200.0);
    const double second = Uniform(random, 0.1, 200.0);
    const double nearest = ThroughTheExport(first, second);
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    const double upward = ThroughTheExport(first, second);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    jqtest::ResetFpEnvironment();
    if (!jqtest::SameBits(upward, nearest)) ++exportChanged;
    EXPECT_TRUE(jqtest::SameBits(nearest, jq::MeanTemperatureDifference(first, second)));
  }
  EXPECT_EQ(exportChanged, 0);
}

}  // namespace
}  // namespace jq::math
