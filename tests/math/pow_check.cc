// Pow against MPFR's mpfr_pow (whose special values are C99's).
#include <cmath>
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

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Function pow{.name = "Pow", .binary = jq::math::Pow, .mpfrBinary = mpfr_pow};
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
