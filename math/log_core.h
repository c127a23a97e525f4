// The double-double logarithm shared by Log and Pow (Tang's table-driven reduction).
#pragma once

#include <bit>
#include <cstdint>

#include "math/dispatch.h"
#include "math/double_double.h"
#include "math/tables.h"

namespace jq::math::detail {

// x = 2^e m for x > 0 finite, m in [sqrt(2)/2, sqrt 2) and index the table interval of x's
// significand (m halved and e raised from interval kLogFirstHalved on).
struct LogArgument {
  int e;
  int index;
  double m;
};
// The same for x normal, from its bits (bias 1022), or from a subnormal's scaled by 2^52 (bias
// 1074).
[[gnu::always_inline]] inline LogArgument ReduceLogBits(std::uint64_t bits, int bias) {
  // Without a branch on the interval, which random arguments mispredict: taking the first
  // halved interval's significand bits off borrows from the exponent field exactly when the
  // argument is not halved, so the exponent field of the difference is e + bias.
  constexpr std::uint64_t kFirstHalvedBits = std::uint64_t{tables::kLogFirstHalved} << 42;
  const std::uint64_t field = (bits - kFirstHalvedBits) >> 52;
  const int index = static_cast<int>((bits >> 42) & 1023);
  const std::uint64_t significand = bits - ((field - 1022) << 52);
  return {static_cast<int>(field) - bias, index, std::bit_cast<double>(significand)};
}
[[gnu::always_inline]] inline LogArgument ReduceLogArgument(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  if ((bits >> 52) == 0) {  // subnormal: scale by 2^52 first
    return ReduceLogBits(std::bit_cast<std::uint64_t>(x * 0x1p52), 1074);
  }
  return ReduceLogBits(bits, 1022);
}

// The reduction both logarithms below start from: with the table's inverse c of few bits,
// log x = e ln 2 - log c + log(1 + r) = a + tablesLow + log(1 + r), r = m c - 1.
//   r exactly: m is a multiple of 2^-53 (halved) or 2^-52 and c of 2^-10 (above 1) or 2^-11, so
//     m c - 1 is a multiple of 2^-63 below 2^-10 in magnitude: 53 bits at most. Plain: m = mh + ml
//     with mh of 26 bits; mh c (38 bits) and ml c (39 bits) are exact, mh c - 1 is exact
//     (Sterbenz), and their sum is the exact r. Fused: one FMA rounds the exact r, so is r.
//   a = e kLn2High + logHigh exactly: both multiples of 2^-42, |a| < 2^10. a is 0 or
//     |a| >= 2^-11 (the first intervals start 2^-10 above and 2^-11 below 1).
//   tablesLow = e kLn2Low + logLow rounded (u |e| 2^-43 + u 2^-96 at most, one rounding fewer
//     fused); the tables themselves are within 2^-96 (logLow) and |e| 2^-98 (e ln 2).
struct ReducedLog {
  double r;
  double a;
  double tablesLow;
};
template <bool kFused>
[[gnu::always_inline]] inline ReducedLog ReduceLog(const LogArgument& argument) {
  const tables::LogEntry& entry = tables::kLog[argument.index];
  const double m = argument.m;
  const double ed = static_cast<double>(argument.e);
  if constexpr (kFused) {
    return {Fma(m, entry.inverse, -1.0), Fma(ed, tables::kLn2High, entry.logHigh),
            Fma(ed, tables::kLn2Low, entry.logLow)};
  } else {
    const double mh = High26(m);
    const double ml = m - mh;
    const double r = (mh * entry.inverse - 1.0) + ml * entry.inverse;
    return {r, ed * tables::kLn2High + entry.logHigh, ed * tables::kLn2Low + entry.logLow};
  }
}

// The error of LogCore: |value.hi + value.lo - log x| <= kLogCubicError cube
// + kLogRelativeError |log x|.
constexpr double kLogCubicError = 0x1p-51;
constexpr double kLogRelativeError = 0x1p-83;

struct LogResult {
  DoubleDouble value;
  double cube;  // |r|^3 of the reduced argument r, within a few ulps
};

// log x as a double-double for x > 0 finite (subnormals included), exactly 0 at 1, from
// ReduceLog (Tang's table-driven reduction):
//   log(1 + r) = r - r^2/2 + r^2 w, w = r/3 - r^2/4 + ... + r^5/7 (Taylor; the remainder after
//     r^7/7 is below |r|^8/8 < 2^-53 |r|^3). r^2 = sh + sl: plain, sh = rh^2 exact with rh the
//     26 high bits of r and sl = rl (r + rh) within 2.1u 2^-24 r^2 = 2^-76 r^2; fused, sh = r^2
//     rounded and sl = r^2 - sh exactly by an FMA.
//   a + r and then - sh/2 by Fast2Sum: a is 0 or |a| >= 2^-11 while |r| < 2^-10 (the exponent
//     of a is at least that of r), and |a + r| is at least 2^-11 or |r| > sh/2.
// Errors, with |log x| >= 2^-11 where a != 0, >= 0.34 |e| where e != 0, and ~ |r| where a = 0:
//   Proportional to |r|^3: w within 3u relative (u |r|^3 times r^2), the rounded r^2 and the
//     product r^2 w (2u |r|^3 / 3), the sum into the series and into lo (2u |r|^3 / 3), the
//     truncated series (u |r|^3): below 3.4u |r|^3 < 2^-51 |r|^3. Each FMA of the fused
//     evaluation rounds once where the plain one rounds the product and the sum, so the bounds of
//     the plain roundings cover it.
//   Proportional to |log x|: the tables' low parts (2^-96 for logLow against |log x| >= 2^-11;
//     |e| (2^-98 + u 2^-44) for e ln 2 against 0.34 |e|), the low sum's roundings of the table
//     terms (u 2^-43 against 2^-11) and of the Fast2Sum errors (2u^2), r^2's 2^-76 r^2:
//     below 2^-83.4 |log x|.
template <bool kFused>
[[gnu::always_inline]] inline LogResult LogCore(const ReducedLog& reduced) {
  const double r = reduced.r;
  const double a = reduced.a;
  const DoubleDouble square = SquareParts<kFused>(r);
  const double square_high = square.hi;
  const double square_low = square.lo;
  // w = r (1/3 - r/4 + r^2 (1/5 - r/6) + r^4/7), by Estrin's scheme for a shorter chain
  double w;
  if constexpr (kFused) {
    const double r2 = square_high;
    w = r * Fma(r2,
                Fma(r2, 0x1.2492492492492p-3, Fma(-0x1.5555555555555p-3, r, 0x1.999999999999ap-3)),
                Fma(-0.25, r, 0x1.5555555555555p-2));
  } else {
    const double r2 = r * r;
    w = r * ((0x1.5555555555555p-2 - 0.25 * r) +
             r2 * ((0x1.999999999999ap-3 - 0x1.5555555555555p-3 * r) + r2 * 0x1.2492492492492p-3));
  }
  const DoubleDouble s1 = FastTwoSum(a, r);
  const DoubleDouble s2 = FastTwoSum(s1.hi, -0.5 * square_high);
  const double series = -0.5 * square_low + (square_high + square_low) * w;
  const double lo = ((s1.lo + s2.lo) + reduced.tablesLow) + series;
  return {FastTwoSum(s2.hi, lo), (square_high + square_low) * Magnitude(r)};
}

template <bool kFused>
[[gnu::always_inline]] inline ReducedLog ReduceLog(double x) {
  return ReduceLog<kFused>(ReduceLogArgument(x));
}

template <bool kFused>
[[gnu::always_inline]] inline LogResult LogCore(double x) {
  return LogCore<kFused>(ReduceLog<kFused>(x));
}

// The bound Log's rounding test takes for LogFast's head + low, relative to |head|: the error
// below (2^-61.38 L), with the test's rounding of low -+ bound, u (|low| + |bound|) <= 2^-62.9 L,
// which the 2^-20 the test adds to the bound does not cover since low is not renormalised; and
// L <= |head| (1 + 2^-9.8): (2^-61.38 + 2^-62.9) (1 + 2^-9.8) < 1.1 2^-61.
constexpr double kLogFastError = 0x1.2p-61;

// log x in plain double arithmetic from the same reduction: the first stage of Log, for which
// an error of about 2^-61 lets the rounding test succeed in all but about 1 in 2^8 cases.
//   log x ~ head + low, head = s.hi, low = (s.lo + tablesLow) + q, s = a + r exactly
//   (Fast2Sum, as in LogCore), q = -r2/2 + r3 (1/3 - r/4 + r2 (1/5 - r/6) + r4/7) for
//   -r^2/2 + r^3/3 - ... + r^7/7, with r2 = r r, r3 = r2 r, r4 = r2 r2 (the cubic part's terms
//   side by side, a short chain).
// Errors, with L = |log x| (>= 2^-11 where a != 0, >= |r| (1 - 2^-11) where a = 0, |r| < 2^-10):
//   q: r2 within u relative gives r2/2 within u r^2/2; the cubic part (below 0.34 |r|^3) within
//     6u of itself, 2u |r|^3 <= 2^-9 u r^2; the sum u |q| <= 0.51u r^2: at most 1.01u r^2, below
//     2^-61.99 L (r^2 <= 2^-9 L where a != 0, <= 2^-10 (1 + 2^-11) L where a = 0). Fused, the
//     same expression with each product and the sum that consumes it in one FMA: one rounding
//     where the plain form has two, within the same bounds.
//   The two sums into the low part: u |lo| with |lo| <= 1.01 |q| + |tablesLow| <= 2^-9.9 L,
//     below 2^-62.9 L; tablesLow's own roundings (u |e| 2^-43 against L >= 0.34 |e|) and those
//     of LogCore's tables (2^-83.4 L) and the series' remainder beyond r^7/7 (|r|^8/8 (1 + 2^-9),
//     2^-72 L) below 2^-71 L.
//   Total below 2^-61.38 L; L is within 2^-9.8 L of head.
// Returns head and low, not yet added (|low| <= 2^-9.9 L): Log tests them as they are, Pow adds
// them by Fast2Sum.
template <bool kFused>
[[gnu::always_inline]] inline DoubleDouble LogFast(const ReducedLog& reduced) {
  const double r = reduced.r;
  const double r2 = r * r;
  const double r4 = r2 * r2;
  double q;
  if constexpr (kFused) {
    const double inner = Fma(r2, Fma(-0x1.5555555555555p-3, r, 0x1.999999999999ap-3),
                             Fma(-0.25, r, 0x1.5555555555555p-2));
    q = Fma(r2 * r, Fma(r4, 0x1.2492492492492p-3, inner), -0.5 * r2);
  } else {
    const double cubic = (r2 * r) * (((0x1.5555555555555p-2 - 0.25 * r) +
                                      r2 * (0x1.999999999999ap-3 - 0x1.5555555555555p-3 * r)) +
                                     r4 * 0x1.2492492492492p-3);
    q = -0.5 * r2 + cubic;
  }
  const DoubleDouble s = FastTwoSum(reduced.a, r);
  return {s.hi, (s.lo + reduced.tablesLow) + q};
}

}  // namespace jq::math::detail
