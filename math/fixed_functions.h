// The exponential and logarithm in fixed point, for the hard cases of Log, Pow and Tanh. With N
// limbs the results carry 64(N - 1) fractional bits; the error bounds below are absolute, in
// ulps of 2^-64(N - 1), and hold for every N from 5 (256 bits) up to 9 (512 bits).
#pragma once

#include <cstdint>

#include "math/double_double.h"
#include "math/fixed_point.h"
#include "math/log_core.h"
#include "math/tables.h"

namespace jq::math::fixed {

// ln 2, truncated: error below one ulp.
template <int N>
Fixed<N> Ln2() {
  static_assert(N <= 9);
  Fixed<N> r;
  for (int i = 0; i < N - 1; ++i) r.limb[i] = tables::kLn2Fraction[8 - (N - 1) + i];
  return r;
}

// e^r - 1 for |r| <= 1, within 2^14 ulps.
//
// r' = r 2^-s with |r'| <= 2^-10 (s <= 10; the shift truncates, one ulp); the Taylor series of
// e^r' - 1 to the term r'^n / n! with n = 64(N-1)/10 + 1, whose remainder lies below one ulp,
// summed by Horner's rule (each step one product and one quotient by an integer, two ulps,
// damped by |r'| / j): at most 3.2 ulps with the shift's ulp carried through e^r' (1.01).
// Then s squarings a <- a (2 + a), each one ulp more and doubling the error times (1 + a):
// at most 2^s (3.2 + 1) e ulps, below 2^14 for s <= 10.
template <int N>
Fixed<N> ExpM1Small(const Fixed<N>& r) {
  double magnitude = ToDoubleApprox(r);
  if (magnitude < 0) magnitude = -magnitude;
  int s = 0;
  while (magnitude > 0x1p-10) {
    magnitude *= 0.5;
    ++s;
  }
  const Fixed<N> reduced = ShiftRight(r, s);
  const Fixed<N> one = FromInteger<N>(1);
  constexpr int kTerms = 64 * (N - 1) / 10 + 1;
  Fixed<N> q = one;  // q_j = 1 + r' q_{j+1} / (j + 1), e^r' - 1 = r' q_1
  for (int j = kTerms - 1; j >= 1; --j) {
    q = Add(one, DivideSmall(Multiply(reduced, q), static_cast<std::uint64_t>(j + 1)));
  }
  Fixed<N> a = Multiply(reduced, q);
  const Fixed<N> two = FromInteger<N>(2);
  for (int i = 0; i < s; ++i) a = Multiply(a, Add(two, a));
  return a;
}

// k and r with t = k ln 2 + r, |r| <= 0.35, for |t| < 2^40: k from the rounded double value of
// t / ln 2, r = t - k ln 2 with an error of |k| ulps (the truncated ln 2 times k).
template <int N>
std::int64_t ReduceByLn2(const Fixed<N>& t, Fixed<N>* r) {
  const double q = ToDoubleApprox(t) * 1.4426950408889634;
  const std::int64_t k = static_cast<std::int64_t>(q < 0 ? q - 0.5 : q + 0.5);
  const Fixed<N> multiple = MultiplySmall(Ln2<N>(), static_cast<std::uint64_t>(k < 0 ? -k : k));
  *r = k < 0 ? Add(t, multiple) : Subtract(t, multiple);
  return k;
}

// log m for the reduced significand m in [sqrt(2)/2, sqrt 2], within 2^15 ulps.
//
// One step of Newton's iteration for y = log m, with the correction taken from the series of
// log(1 + z): z = m e^-y - 1 = (m - 1) + m (e^-y - 1), y <- y + z - z^2/2 + ... - z^8/8. It
// starts from the double-double logarithm, within 2^-80 of log m, so the step leaves an error
// below |z|^9/9 < 2^-700. The step's own: e^-y - 1 within 2^14 ulps, times m below 1.42 and
// one ulp for the product, so z within 2^14.6 ulps; the series of z (nine products and
// quotients by integers, damped by |z|) adds under 20, log(1 + z) passes z's error on with
// factor 1 / (1 + z) <= 1 + 2^-79: under 2^15 ulps.
template <int N>
Fixed<N> LogOfReduced(double m) {
  const Fixed<N> one = FromInteger<N>(1);
  const Fixed<N> mf = FromDouble<N>(m);
  const Fixed<N> m_minus_one = Subtract(mf, one);
  const DoubleDouble start = detail::LogCore<false>(m).value;
  Fixed<N> y = Add(FromDouble<N>(start.hi), FromDouble<N>(start.lo));
  {
    const Fixed<N> z = Add(m_minus_one, Multiply(mf, ExpM1Small(Negate(y))));
    // log(1 + z) ~ z (1 - z (1/2 - z (1/3 - ... - z / 8)))
    Fixed<N> series = DivideSmall(one, 8);
    for (std::uint64_t j = 7; j >= 1; --j) {
      series = Subtract(DivideSmall(one, j), Multiply(z, series));
    }
    y = Add(y, Multiply(z, series));
  }
  return y;
}

// log x for x > 0 finite, within 2^16 ulps: e ln 2 adds |e| <= 1075 ulps to log m.
template <int N>
Fixed<N> Log(double x) {
  const detail::LogArgument argument = detail::ReduceLogArgument(x);
  const int e = argument.e;
  const Fixed<N> log_m = LogOfReduced<N>(argument.m);
  const Fixed<N> multiple = MultiplySmall(Ln2<N>(), static_cast<std::uint64_t>(e < 0 ? -e : e));
  return e < 0 ? Subtract(log_m, multiple) : Add(log_m, multiple);
}

// Reciprocal of d in [1, 2^60], within 4 ulps: Newton's iteration r <- r + r (1 - d r) from the
// double quotient (relative error below 2^-52), doubling the correct bits each step until they
// exceed 64(N - 1) + 8; each step adds two truncations, below 2 ulps since r <= 1 and
// d r ~ 1.
template <int N>
Fixed<N> Reciprocal(const Fixed<N>& d) {
  const Fixed<N> one = FromInteger<N>(1);
  Fixed<N> r = FromDouble<N>(1.0 / ToDoubleApprox(d));
  for (int bits = 52; bits < 64 * (N - 1) + 8; bits *= 2) {
    r = Add(r, Multiply(r, Subtract(one, Multiply(d, r))));
  }
  return r;
}

}  // namespace jq::math::fixed
