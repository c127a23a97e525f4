// The double-double logarithm shared by Log and Pow (Tang's table-driven reduction).
#pragma once

#include <bit>
#include <cstdint>

#include "math/double_double.h"
#include "math/tables.h"

namespace jq::math::detail {

// Relative error bound of LogCore: |hi + lo - log x| <= kLogCoreError |log x|.
constexpr double kLogCoreError = 0x1p-69;

// log x as a double-double for x > 0 finite (subnormals included), x != 1 or exactly 0 at 1.
//
// x = 2^e m with m in [sqrt(2)/2, sqrt 2) (m halved and e raised from table interval 424 on);
// with the table's inverse c of few bits, log x = e ln 2 - log c + log(1 + r), r = m c - 1.
//   r exactly: m = mh + ml with mh of 26 bits; mh c (38 bits) and ml c (39 bits) are exact,
//     mh c - 1 is exact (Sterbenz), and their sum, below 2^-10 in magnitude with its lowest bit
//     at 2^-63 or above, has at most 53 bits.
//   A = e kLn2High + logHigh exactly: both multiples of 2^-42, |A| < 2^10.
//   log(1 + r) = r - r^2/2 + r^2 w, w = r/3 - r^2/4 + ... - r^6/8 (Taylor; the remainder after
//     r^8/8 is below |r|^9/9 < 2^-83 |r|). r^2 = rh^2 + rl (r + rh) with rh of 26 bits: rh^2
//     exact, the rest within 2^-76 r^2.
//   A + r and then - rh^2/2 by Fast2Sum: A is 0 or |A| >= 2^-11 > |r|'s exponent allows
//     (generator-checked), and |A + r| >= 2^-11 or = |r| exceeds rh^2/2.
// Errors, relative to |log x| (which is >= 2^-11 unless A = 0, and then ~ |r|):
//   the tables' low parts (2^-96 each, e ln 2's times |e| with |log x| >= 0.34 |e|): < 2^-84;
//   w within 3u relative, times r^2: 2^-73; the rounded r^2 (s + sl) and the product: 2^-73.6;
//   the low sum: three roundings of terms at most r^3/3 < 2^-21.5 |r|: 3 * 2^-74.5;
//   the truncated series 2^-83; in all below 2^-70.5, stated as 2^-69.
inline DoubleDouble LogCore(double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  int e = -1023;
  if ((bits >> 52) == 0) {
    bits = std::bit_cast<std::uint64_t>(x * 0x1p52);
    e -= 52;
  }
  e += static_cast<int>(bits >> 52);
  const int i = static_cast<int>((bits >> 42) & 1023);
  std::uint64_t significand = (bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
  if (i >= tables::kLogFirstHalved) {
    significand -= 0x0010000000000000ULL;
    ++e;
  }
  const double m = std::bit_cast<double>(significand);
  const tables::LogEntry& entry = tables::kLog[i];

  const double mh = High26(m);
  const double ml = m - mh;
  const double r = (mh * entry.inverse - 1.0) + ml * entry.inverse;

  const double ed = static_cast<double>(e);
  const double a = ed * tables::kLn2High + entry.logHigh;

  const double rh = High26(r);
  const double rl = r - rh;
  const double square_high = rh * rh;
  const double square_low = rl * (r + rh);
  // w = r (1/3 + r (-1/4 + r (1/5 + r (-1/6 + r (1/7 - r/8)))))
  const double w =
      r * (0x1.5555555555555p-2 +
           r * (-0.25 + r * (0x1.999999999999ap-3 +
                             r * (-0x1.5555555555555p-3 +
                                  r * (0x1.2492492492492p-3 + r * -0.125)))));

  const DoubleDouble s1 = FastTwoSum(a, r);
  const DoubleDouble s2 = FastTwoSum(s1.hi, -0.5 * square_high);
  const double series = -0.5 * square_low + (square_high + square_low) * w;
  const double tables_low = ed * tables::kLn2Low + entry.logLow;
  const double lo = ((s1.lo + s2.lo) + tables_low) + series;
  return FastTwoSum(s2.hi, lo);
}

}  // namespace jq::math::detail
