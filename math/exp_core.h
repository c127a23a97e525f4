// The double-double exponential shared by Pow and Tanh (Tang's table-driven reduction).
#pragma once

#include <bit>
#include <cstdint>

#include "math/dispatch.h"
#include "math/double_double.h"
#include "math/tables.h"

namespace jq::math::detail {

struct ScaledDoubleDouble {
  DoubleDouble value;  // in [0.99, 2)
  int exponent;        // e^t = value 2^exponent
};

// 2^k as a double, for -1022 <= k <= 1023.
inline double PowerOfTwo(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// e^s - 1 for |s| <= 2^-8.5 as a sum: head.hi + head.lo = s + sh/2 exactly and rest the other
// terms of the series, rest = sl/2 + s^3 (1/6 + s/24 + ... + s^4/5040), where s^2 = sh + sl:
// plain, sh = rh^2 exact with rh the 26 high bits of s and sl = rl (s + rh) rounded; fused, sh
// = s^2 rounded and sl = s^2 - sh exactly by an FMA (sh/2 has s's exponent or less, so Fast2Sum
// makes the head exact either way). |rest| <= 1.01 s^3/6 + 2^-26 s^2; its error, five roundings
// of terms up to that size, is below u s^3 + 2^-78 s^2 (2^-78.4 at s = 2^-8.5), the series'
// remainder below s^8/8! (2^-83.3). The fused evaluation rounds once where the plain one rounds
// a product and a sum, within the same bounds.
struct ExpM1Parts {
  DoubleDouble head;
  double rest;
};
template <bool kFused>
[[gnu::always_inline]] inline ExpM1Parts ExpM1Series(double s) {
  const DoubleDouble square = SquareParts<kFused>(s);
  const double square_high = square.hi;
  const double square_low = square.lo;
  // s^3 (1/6 + s/24 + s^2 (1/120 + s/720) + s^4/5040), by Estrin's scheme
  const double s2 = s * s;
  double cubic;
  if constexpr (kFused) {
    cubic =
        ((square_high + square_low) * s) *
        Fma(s2, Fma(s2, 0x1.a01a01a01a01ap-13, Fma(0x1.6c16c16c16c17p-10, s, 0x1.1111111111111p-7)),
            Fma(0x1.5555555555555p-5, s, 0x1.5555555555555p-3));
  } else {
    cubic =
        ((square_high + square_low) * s) *
        ((0x1.5555555555555p-3 + 0x1.5555555555555p-5 * s) +
         s2 * ((0x1.1111111111111p-7 + 0x1.6c16c16c16c17p-10 * s) + s2 * 0x1.a01a01a01a01ap-13));
  }
  return {FastTwoSum(s, 0.5 * square_high), 0.5 * square_low + cubic};
}

// The reduction both exponentials below start from, for t = t.hi + t.lo (|t.lo| <= ulp(t.hi)),
// |t| <= 708: t = k ln2/128 + s.hi + s.lo with k the integer nearest to t.hi 128/ln 2 (|k| <
// 2^17), so that e^t = 2^(k >> 7) 2^((k & 127)/128) e^s.
//   s: t.hi - k kLn2Over128High is exact (k times the constant has at most 52 bits, and the
//     difference is exact by Sterbenz's lemma, or k = 0); the rest, t.lo - k kLn2Over128Low,
//     is within |k| 2^-97 (the constant) + u |k| 2^-43.8 (the product; fused, no more) <
//     2^-78.9. TwoSum (fused: Fast2Sum where exact) renormalises s = sh + sl with |sh| < 2^-8.5,
//     |sl| <= 2^-61.5.
struct ReducedExp {
  DoubleDouble s;
  int k;
};
template <bool kFused>
[[gnu::always_inline]] inline ReducedExp ReduceExp(DoubleDouble t) {
  // Adding 1.5 2^52 rounds to an integer, left in the low bits of the sum's significand (fused,
  // to the integer nearest to the exact product).
  constexpr double kRoundingShift = 0x1.8p52;
  double shifted;
  if constexpr (kFused) {
    shifted = Fma(t.hi, tables::k128OverLn2, kRoundingShift);
  } else {
    shifted = Rounded(t.hi * tables::k128OverLn2) + kRoundingShift;
  }
  const double kd = shifted - kRoundingShift;
  const int k = static_cast<int>(static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(shifted)));
  if constexpr (kFused) {
    // Fast2Sum where it is exact, |s_high| >= |s_low|: all but the rare arguments next to a
    // multiple of ln2/128, which take TwoSum (a branch the processor predicts).
    const double s_high = Fma(-kd, tables::kLn2Over128High, t.hi);
    const double s_low = Fma(-kd, tables::kLn2Over128Low, t.lo);
    if (Magnitude(s_high) >= Magnitude(s_low)) [[likely]] {
      return {FastTwoSum(s_high, s_low), k};
    }
    return {TwoSum(s_high, s_low), k};
  } else {
    const double s_high = t.hi - kd * tables::kLn2Over128High;
    const double s_low = t.lo - kd * tables::kLn2Over128Low;
    return {TwoSum(s_high, s_low), k};
  }
}

// e^t from ReduceExp, relative error below kExpCoreError:
//   e^s - 1 = ExpM1Series(sh) + sl (1 + sh), the dropped sl sh^2/2 below 2^-79.5; the series
//     within 2^-78.5 + 2^-83.3, the two additions of the sl terms to its rest (below 2^-28)
//     2^-80.
//   2^(j/128) = Th + Tl within 2^-106; Th times the high part of e^s - 1 exactly (Dekker's
//     product with Th split in the table, or one FMA), the other products and the sums of the
//     low terms (below 2^-52) within 2^-100.
// Total below 2^-76.9 relative, stated as 2^-76.
constexpr double kExpCoreError = 0x1p-76;
template <bool kFused>
[[gnu::always_inline]] inline ScaledDoubleDouble ExpCore(const ReducedExp& reduced) {
  const DoubleDouble s = reduced.s;
  const ExpM1Parts series = ExpM1Series<kFused>(s.hi);
  const DoubleDouble p = series.head;
  const double rest = (series.rest + s.lo) + s.lo * s.hi;

  const tables::Exp2Entry& entry = tables::kExp2[reduced.k & 127];
  DoubleDouble product;
  if constexpr (kFused) {
    product = ExactProduct<true>(p.hi, entry.high);
  } else {
    product = TwoProductSplit(p.hi, {entry.splitHigh, entry.splitLow});
  }
  const double low = ((product.lo + entry.high * (p.lo + rest)) + entry.low) + entry.low * p.hi;
  const DoubleDouble sum = FastTwoSum(entry.high, product.hi);
  return {FastTwoSum(sum.hi, sum.lo + low), reduced.k >> 7};
}

template <bool kFused>
[[gnu::always_inline]] inline ScaledDoubleDouble ExpCore(DoubleDouble t) {
  return ExpCore<kFused>(ReduceExp<kFused>(t));
}

// e^t in plain double arithmetic from the same reduction, the first stage of Pow and Tanh: an
// error of about 2^-59.4 (fused, 2^-61.4) lets Pow's rounding test succeed in all but about 1
// in 2^6 (2^7.5) cases.
//   m = e^s - 1 = s.hi + mrest, mrest = q + (s.lo + s.lo s.hi), q = sh^2 (1/2 + sh/6) + sh^4
//   (1/24 + sh/120 + sh^2/720) with sh = s.hi (a short chain: the s.lo terms and the two halves
//   of q in parallel); e^t 2^-k = head + low, head = Th, low = Th m + (Tl + Tl m) for
//   2^(j/128) = Th + Tl (|low| <= 2^-8.5 Th), returned as they are, not yet added. Plain, m is
//   rounded before Th m; fused, low = Th sh + (Th mrest + Tl (1 + sh)) by three FMAs, the outer
//   one rounding the whole low part once, Tl mrest (below 2^-71) dropped.
// Errors, relative to Th (the result is at least 0.99 Th), |s.hi| <= 2^-8.52, |s.lo| <= 2^-61.5:
//   plain, the rounding of m's last sum, of Th m and of the low sum: each u |m| or u |Th m| at
//     most, 3 u 2^-8.52 (1.003) = 2^-59.92; fused, the outer FMA's alone, u |low| <= 2^-61.52,
//     the middle one's u |Th mrest + Tl (1 + sh)| <= 2^-71 and the dropped Tl mrest, 2^-71;
//   q within 4u relative (|q| <= 2^-18.05): 2^-69; the two inner sums 2^-70; the series'
//     remainder beyond sh^6/720, |sh|^7/5040 (1.01) < 2^-72; s itself (ReduceExp, 2^-78.9) and
//     the dropped s.lo sh^2/2 (2^-79.5); Tl m and the table (2^-106) below that. The fused
//     evaluation of q and mrest, the same expressions with products and the sums consuming them
//     in single FMAs, drops roundings only.
//   Total below 2^-59.88 plain, stated as 1.5 2^-60 (2^-59.42); below 2^-61.50 fused (with the
//   0.99: 2^-61.48), stated as 1.5 2^-62 (2^-61.42).
template <bool kFused>
[[gnu::always_inline]] inline ScaledDoubleDouble ExpFast(const ReducedExp& reduced) {
  const double sh = reduced.s.hi;
  const double sl = reduced.s.lo;
  const double s2 = sh * sh;
  const double s4 = s2 * s2;
  const tables::Exp2Entry& entry = tables::kExp2[reduced.k & 127];
  if constexpr (kFused) {
    const double q = Fma(
        s2, Fma(0x1.5555555555555p-3, sh, 0.5),
        s4 * Fma(s2, 0x1.6c16c16c16c17p-10, Fma(0x1.1111111111111p-7, sh, 0x1.5555555555555p-5)));
    const double rest = q + Fma(sl, sh, sl);
    // Tl (1 + sh) formed early, off the chain through rest.
    const double table_low = Fma(entry.low, sh, entry.low);
    const double low = Fma(entry.high, sh, Fma(entry.high, rest, table_low));
    return {{entry.high, low}, reduced.k >> 7};
  } else {
    const double q =
        s2 * (0.5 + 0x1.5555555555555p-3 * sh) +
        s4 * ((0x1.5555555555555p-5 + 0x1.1111111111111p-7 * sh) + s2 * 0x1.6c16c16c16c17p-10);
    const double m = sh + (q + (sl + sl * sh));
    return {{entry.high, entry.high * m + (entry.low + entry.low * m)}, reduced.k >> 7};
  }
}

// Relative error bound of ExpFast, once its head and low part are added.
template <bool kFused>
constexpr double kExpFastError = kFused ? 0x1.8p-62 : 0x1.8p-60;
// The bound a rounding test takes for the head and low part as they come, relative to |head|:
// kExpFastError with the test's rounding of low -+ bound, u (|low| + |bound|) <= 2^-61.5 |head|,
// which the 2^-20 the test adds to the bound does not cover since low is not renormalised:
// below (1.5 + 0.36) 2^-60 plain, (1.5 + 1.44) 2^-62 fused.
template <bool kFused>
constexpr double kExpFastSumError = kFused ? 0x1.8p-61 : 0x1.ep-60;

}  // namespace jq::math::detail
