// Pow against MPFR's mpfr_pow (whose special values are C99's).
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/elementary.h"
#include "tests/math/mpfr_check.h"

namespace jq::mathcheck {
namespace {

Arguments AnyBitPatterns(std::uint64_t k) {
  Random random(k);
  const double x = random.BitPattern();
  return {x, random.BitPattern()};
}

// Bases near 1 and exponents of every size: results over the whole range.
Arguments WideExponents(std::uint64_t k) {
  Random random(k);
  const double x = random.LogUniform(0.5, 2.0);
  const double magnitude = random.LogUniform(1e-6, 1e6);
  return {x, (random.Next() & 1) != 0 ? -magnitude : magnitude};
}

// Integral exponents and their neighbours a few ulps away, positive and negative bases.
Arguments NearIntegerExponent(std::uint64_t k) {
  Random random(k);
  const double x = random.Between(-4.0, 4.0);
  const double n = static_cast<double>(static_cast<std::int64_t>(random.Next() % 101) - 50);
  return {x, StepUlps(n, static_cast<std::int64_t>(k % 5) - 2)};
}

// Exact results: small integers (and their reciprocals) to integral powers, squares to 1/2.
Arguments ExactResult(std::uint64_t k) {
  Random random(k);
  const double base = static_cast<double>(random.Next() % 30 + 2);
  switch (k % 3) {
    case 0:
      return {base, static_cast<double>(random.Next() % 30)};
    case 1:
      return {1.0 / base, -static_cast<double>(random.Next() % 20)};
    default:
      return {base * base, 0.5};
  }
}

// Results at the edges of the range: y · log2 x near 1024 (overflow) or between -1022 and -1075
// (subnormal results and underflow to zero).
Arguments HugeOrTinyResult(std::uint64_t k) {
  Random random(k);
  const double x = random.LogUniform(1e-3, 1e3);
  const double target =
      (k % 2 == 0) ? random.Between(1020.0, 1025.0) : random.Between(-1080.0, -1018.0);
  const double y = target / std::log2(x);
  return {x, y};
}

// The procedures' powers: cost laws (area per shell 1e-3 to 1e5, exponents 0.3 to 1.2) and the
// shell count's ((1 - R P) / (1 - P))^(1/N), N from 1 to 100.
Arguments ProcedureRange(std::uint64_t k) {
  Random random(k);
  if (k % 2 == 0) {
    const double x = random.LogUniform(1e-3, 1e5);
    return {x, random.Between(0.3, 1.2)};
  }
  const double x = random.LogUniform(1e-2, 1e2);
  return {x, 1.0 / random.Between(1.0, 100.0)};
}

// The procedures' ratios to moderate powers: bases in (0, 10), exponents in (0.01, 10).
Arguments ModerateRange(std::uint64_t k) {
  Random random(k);
  const double x = random.Between(0.0, 10.0);
  return {x, random.Between(0.01, 10.0)};
}

// Exact midpoints between two doubles and exact results of 54 or fewer bits, which no rounding
// test on an approximation can settle: squares of 27-bit odd significands, z^3 as (z^2)^(3/2)
// for z up to 2^18, z^3 as (z^4)^(3/4) for z up to 2^13, each scaled by a power of two.
Arguments Midpoint(std::uint64_t k) {
  Random random(k);
  const double scale = FromBits(static_cast<std::uint64_t>(1023 + random.Next() % 41 - 20) << 52);
  switch (k % 3) {
    case 0: {
      const double z = static_cast<double>((random.Next() % (1ULL << 26)) | (1ULL << 26) | 1);
      return {z * scale, 2.0};
    }
    case 1: {
      const double z = static_cast<double>((random.Next() % (1ULL << 18)) | 1);
      return {z * z * scale * scale, 1.5};
    }
    default: {
      const double z = static_cast<double>((random.Next() % (1ULL << 13)) | 1);
      return {z * z * z * z, 0.75};
    }
  }
}

// Negative bases: integral exponents give a signed result, others NaN.
Arguments NegativeBase(std::uint64_t k) {
  Random random(k);
  const double x = -random.LogUniform(1e-3, 1e3);
  const double y = (k % 2 == 0)
                       ? static_cast<double>(static_cast<std::int64_t>(random.Next() % 201) - 100)
                       : random.Between(-10.0, 10.0);
  return {x, y};
}

// x^y within 2^-53 of the overflow threshold (the largest double and half an ulp), found among
// x next to 2^(1024/y) for random y in [1.5, 40] by a 200-bit y log2 x (about one pair in 1,000
// qualifies): the fallback rounds them up to infinity or down to the largest double.
Arguments NearOverflowThreshold(std::uint64_t k) {
  thread_local struct Wide {
    mpfr_t t, low, high;
    Wide() {
      mpfr_inits2(200, t, low, high, static_cast<mpfr_ptr>(nullptr));
      // 1024 + log2(1 - 2^-53) and 1024 + log2(1 + 2^-53) around 1024 + log2(1 - 2^-54).
      mpfr_set_d(low, 1.0 - 0x1p-53, MPFR_RNDN);
      mpfr_log2(low, low, MPFR_RNDN);
      mpfr_add_ui(low, low, 1024, MPFR_RNDN);
      mpfr_set_d(high, 1.0 + 0x1p-53, MPFR_RNDN);
      mpfr_log2(high, high, MPFR_RNDN);
      mpfr_add_ui(high, high, 1024, MPFR_RNDN);
    }
    ~Wide() { mpfr_clears(t, low, high, static_cast<mpfr_ptr>(nullptr)); }
  } wide;
  Random random(k);
  for (;;) {
    const double y = random.Between(1.5, 40.0);
    const double x =
        StepUlps(std::exp2(1024.0 / y), static_cast<std::int64_t>(random.Next() % 5) - 2);
    mpfr_set_d(wide.t, x, MPFR_RNDN);
    mpfr_log2(wide.t, wide.t, MPFR_RNDN);
    mpfr_mul_d(wide.t, wide.t, y, MPFR_RNDN);
    if (mpfr_cmp(wide.t, wide.low) >= 0 && mpfr_cmp(wide.t, wide.high) < 0) {
      return {x, y};
    }
  }
}

// Powers whose exact value is the midpoint between two doubles, enumerated rather than drawn:
// the arguments that only pow's exactness test can round (ties to even), and beside each its
// near misses, x one ulp either side (within about an ulp of x's relative change of a midpoint,
// where the exactness test must say no).
//   Integral exponents: x = ±m 2^e, y = n, for every odd m >= 3 and n >= 3 with m^n of 54 bits
//     (the odd significand of a midpoint), and for n = 2 a comb of m across [2^26.5, 2^27).
//   Through roots: x = m^(2^j) 2^(e 2^j) (exact: below 2^53), y = n / 2^j for j = 1 ... 5 and
//     odd n with m^n of 54 bits: the test takes j square roots.
//   In the subnormal range: m^n 2^-1075 for odd m^n below 2^53 is a midpoint of the subnormal
//     grid: x = m 2^-215 with y = 5, m^2 2^-430 with 2.5, m^4 2^-860 with 1.25, m 2^-43 with 25.
//   Powers of two: 2^e to the y with e y = -1075 (the midpoint between 0 and the least
//     subnormal), -1074, 1023 and 1024, wherever y = t / e is a double.
// The power-of-two scale e is drawn per case, so that the results spread over the whole range
// of normal doubles; the sign of x is drawn for odd integral exponents.
std::vector<Arguments> exactMidpoints;

// m^n if below 2^54, else 0.
std::uint64_t PowerBelow254(std::uint64_t m, int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    if (r > (std::uint64_t{1} << 54) / m) return 0;
    r *= m;
  }
  return r < (std::uint64_t{1} << 54) ? r : 0;
}

bool FiftyFourBits(std::uint64_t v) { return v >= (std::uint64_t{1} << 53) && v != 0; }

// base 2^(scale) with base < 2^53, as an exact double.
double Scaled(std::uint64_t base, int scale) {
  return std::ldexp(static_cast<double>(base), scale);
}

// A scale e for x = base 2^(e 2^j) with x^y = value 2^(e n), value of 54 bits: the result
// between 2^-1000 and 2^1000, x within the normal range.
int DrawScale(Random& random, int n, int rootBits, int baseBits) {
  for (;;) {
    const int e = static_cast<int>(random.Next() % 2001) - 1000;
    const int resultExponent = e * n + 53;
    const int xExponent = e * (1 << rootBits) + baseBits;
    if (resultExponent > -1000 && resultExponent < 1000 && xExponent > -1000 && xExponent < 1000) {
      return e;
    }
  }
}

void AddMidpoint(Random& random, std::uint64_t m, int n, int j) {
  const std::uint64_t base = PowerBelow254(m, 1 << j);
  const int baseBits = 64 - std::countl_zero(base);
  const int e = DrawScale(random, n, j, baseBits);
  double x = Scaled(base, e * (1 << j));
  if (j == 0 && n % 2 != 0 && (random.Next() & 1) != 0) x = -x;
  const double y = std::ldexp(static_cast<double>(n), -j);
  exactMidpoints.push_back({x, y});
}

void EnumerateExactMidpoints() {
  Random random(25);
  // Integral and dyadic exponents: m^(2^j) < 2^53, m^n of 54 bits, n odd where j > 0.
  for (int j = 0; j <= 5; ++j) {
    for (int n = (j == 0 ? 2 : (1 << j) + 1); n <= 40; ++n) {
      if (j > 0 && n % 2 == 0) continue;
      if (n == 2) {
        // 2^26.5 = 94906265.6...: a comb of about 4,000 m over the 54-bit squares.
        for (std::uint64_t m = 94906267; m < (std::uint64_t{1} << 27); m += 2 * 1181) {
          AddMidpoint(random, m, 2, 0);
        }
        continue;
      }
      for (std::uint64_t m = 3;; m += 2) {
        const std::uint64_t value = PowerBelow254(m, n);
        if (value == 0) break;
        if (!FiftyFourBits(value)) continue;
        const std::uint64_t base = PowerBelow254(m, 1 << j);
        if (j > 0 && (base == 0 || base >= (std::uint64_t{1} << 53))) break;
        AddMidpoint(random, m, n, j);
      }
    }
  }
  // The subnormal grid's midpoints m^5 2^-1075 and m^25 2^-1075, with either sign of x for the
  // odd integral exponents.
  for (std::uint64_t m = 1; PowerBelow254(m, 5) != 0 && PowerBelow254(m, 5) < (1ULL << 53);
       m += 2) {
    const double sign = (random.Next() & 1) != 0 ? -1.0 : 1.0;
    exactMidpoints.push_back({sign * Scaled(m, -215), 5.0});
    exactMidpoints.push_back({Scaled(m * m, -430), 2.5});
    exactMidpoints.push_back({Scaled(m * m * m * m, -860), 1.25});
  }
  for (std::uint64_t m : {1, 3}) exactMidpoints.push_back({-Scaled(m, -43), 25.0});
  // Powers of two.
  for (int e = -1074; e <= 1023; ++e) {
    if (e == 0) continue;
    // t / e is a double when the odd part of e divides t.
    const int odd = e / (e & -e);
    for (int t : {-1075, -1074, 1023, 1024}) {
      if (t % odd == 0) exactMidpoints.push_back({std::ldexp(1.0, e), static_cast<double>(t) / e});
    }
  }
}

// The k-th case (k % 3 == 0) or its neighbours (x one ulp below, above).
Arguments ExactMidpoint(std::uint64_t k) {
  const Arguments a = exactMidpoints[k / 3];
  return {k % 3 == 0 ? a.x : StepUlps(a.x, k % 3 == 1 ? -1 : 1), a.y};
}

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Function pow{.name = "Pow", .binary = jq::math::Pow, .mpfrBinary = mpfr_pow};
  EnumerateExactMidpoints();
  const std::vector<Family> families = {
      {"whole range: random bit patterns", 2'000'000, AnyBitPatterns},
      {"bases in [0.5, 2], |exponents| in [1e-6, 1e6]", 2'000'000, WideExponents},
      {"integral exponents -50 ... 50, +-2 ulps", 1'500'000, NearIntegerExponent},
      {"exact results", 500'000, ExactResult},
      {"results near overflow and in the subnormals", 1'500'000, HugeOrTinyResult},
      {"procedure range: cost laws, shell count", 2'000'000, ProcedureRange},
      {"negative bases", 1'000'000, NegativeBase},
      {"bases in (0, 10), exponents in (0.01, 10)", 3'000'000, ModerateRange},
      {"exact midpoints and short exact results", 600'000, Midpoint},
      {"within 2^-53 of the overflow threshold", 8'000, NearOverflowThreshold},
      {"exact midpoints enumerated, and x +-1 ulp", 3 * exactMidpoints.size(), ExactMidpoint,
       /*whole=*/true},
  };
  // Every pair of the values C99 gives special rules for.
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           kInf,
                           -kInf,
                           kNaN,
                           2.0,
                           -2.0,
                           0.5,
                           -0.5,
                           3.0,
                           -3.0,
                           1.5,
                           -1.5,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           0x1p53,
                           -0x1p53,
                           0x1p53 + 2.0};
  std::vector<Arguments> specials;
  for (double x : values) {
    for (double y : values) specials.push_back({x, y});
  }
  return RunCheck(argc, argv, pow, families, specials);
}
