// The double-double exponential shared by Pow and Tanh (Tang's table-driven reduction).
#pragma once

#include <bit>
#include <cstdint>

#include "math/double_double.h"
#include "math/tables.h"

namespace jq::math::detail {

// Relative error bound of ExpCore for |t| <= 708.
constexpr double kExpCoreError = 0x1p-76;

struct ScaledDoubleDouble {
  DoubleDouble value;  // in [0.7, 1.5)
  int exponent;        // e^t = value 2^exponent
};

// 2^k as a double, for -1022 <= k <= 1023.
inline double PowerOfTwo(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// e^t for t = t.hi + t.lo (|t.lo| <= ulp(t.hi)), |t| <= 708.
//
// t = k ln2/128 + s with k the integer nearest to t 128/ln 2 (|k| < 2^17), then
// e^t = 2^(k >> 7) 2^((k & 127)/128) e^s.
//   s: t.hi - k kLn2Over128High is exact (k times the constant has at most 52 bits, and the
//     difference is exact by Sterbenz's lemma, or k = 0); the rest, t.lo - k kLn2Over128Low,
//     is within |k| 2^-97 (the constant) + u |k| 2^-43.8 (the product) < 2^-78.9. TwoSum
//     renormalises s = sh + sl with |sh| < 2^-8.5, |sl| <= 2^-61.5.
//   e^s - 1 = sh + sh^2/2 + sh^3 (1/6 + sh/24 + ... + sh^4/5040) + sl (1 + sh): the remainder
//     of the series is below sh^8/8! < 2^-83.3 and the dropped sl sh^2/2 below 2^-79.5.
//     sh^2 = rh^2 + rl (sh + rh) with rh of 26 bits, so sh + rh^2/2 is exact by Fast2Sum; the
//     rest (below 2^-28) gathers four roundings of 2^-81 and the cubic term's 3u of sh^3/6:
//     2^-79.5.
//   2^(j/128) = Th + Tl within 2^-106; Th times the high part of e^s - 1 exactly (Dekker's
//     product with Th split in the table), the other products and the sums of the low terms
//     (below 2^-52) within 2^-100.
// Total below 2^-77.1 relative, stated as 2^-76.
[[gnu::always_inline]] inline ScaledDoubleDouble ExpCore(DoubleDouble t) {
  // Adding 1.5 2^52 rounds to an integer, left in the low bits of the sum's significand.
  constexpr double kRoundingShift = 0x1.8p52;
  const double shifted = t.hi * tables::k128OverLn2 + kRoundingShift;
  const double kd = shifted - kRoundingShift;
  const int k = static_cast<int>(static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(shifted)));
  const double s_high = t.hi - kd * tables::kLn2Over128High;
  const double s_low = t.lo - kd * tables::kLn2Over128Low;
  const DoubleDouble s = TwoSum(s_high, s_low);

  const double rh = High26(s.hi);
  const double rl = s.hi - rh;
  const double square_high = rh * rh;
  const double square_low = rl * (s.hi + rh);
  const DoubleDouble p = FastTwoSum(s.hi, 0.5 * square_high);
  // sh^3 (1/6 + sh/24 + sh^2 (1/120 + sh/720) + sh^4/5040), by Estrin's scheme
  const double s2 = s.hi * s.hi;
  const double cubic =
      ((square_high + square_low) * s.hi) *
      ((0x1.5555555555555p-3 + 0x1.5555555555555p-5 * s.hi) +
       s2 * ((0x1.1111111111111p-7 + 0x1.6c16c16c16c17p-10 * s.hi) + s2 * 0x1.a01a01a01a01ap-13));
  const double rest = ((0.5 * square_low + s.lo) + s.lo * s.hi) + cubic;

  const tables::Exp2Entry& entry = tables::kExp2[k & 127];
  const DoubleDouble product = TwoProductSplit(p.hi, {entry.splitHigh, entry.splitLow});
  const double low = ((product.lo + entry.high * (p.lo + rest)) + entry.low) + entry.low * p.hi;
  const DoubleDouble sum = FastTwoSum(entry.high, product.hi);
  return {FastTwoSum(sum.hi, sum.lo + low), k >> 7};
}

}  // namespace jq::math::detail
