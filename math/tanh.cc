#include <algorithm>
#include <bit>
#include <cstdint>

#include "math/dispatch.h"
#include "math/double_double.h"
#include "math/elementary.h"
#include "math/exp_core.h"
#include "math/fixed_functions.h"
#include "math/hard_cases.h"
#include "math/rounding.h"

namespace jq::math {

namespace {

// tanh(a) = 1 - 2 / (e^2a + 1) in fixed point, for 2^-27 <= a < 19.1, within 2^15 ulps:
// e^2a - 1 = 2^k (1 + ExpM1Small(r)) - 1 with 2a = k ln 2 + r carries 2^14 + 1.42 k ulps times
// 2^k, at most 2^14.7 ulps relative to e^2a + 1 >= 0.7 2^k; the reciprocal of that sum (at most
// 1/2) passes it on halved and adds 4 ulps; doubled: below 2^15 ulps. tanh(a) > 2^-28, so the
// relative error stays below 2^-(64(N-1) - 43).
template <int N>
fixed::Fixed<N> TanhFixed(double a) {
  const fixed::Fixed<N> t = fixed::FromDouble<N>(2.0 * a);
  fixed::Fixed<N> r;
  const std::int64_t k = fixed::ReduceByLn2(t, &r);
  fixed::Fixed<N> sum;  // e^2a + 1
  if (k == 0) {
    sum = fixed::Add(fixed::ExpM1Small(t), fixed::FromInteger<N>(2));
  } else {
    const fixed::Fixed<N> exp = fixed::Add(fixed::FromInteger<N>(1), fixed::ExpM1Small(r));
    sum = fixed::Add(fixed::ShiftLeft(exp, static_cast<int>(k)), fixed::FromInteger<N>(1));
  }
  const fixed::Fixed<N> reciprocal = fixed::Reciprocal(sum);
  return fixed::Subtract(fixed::FromInteger<N>(1), fixed::ShiftLeft(reciprocal, 1));
}

}  // namespace

double detail::TanhHardCase(double a, int skipped_stages) {
  double result;
  if (skipped_stages < 1 &&
      fixed::RoundIfSafe(TanhFixed<5>(a), fixed::PowerOfTwoUlps<5>(16), 0, &result)) {
    return result;
  }
  const fixed::Fixed<9> fine = TanhFixed<9>(a);
  if (skipped_stages < 2 && fixed::RoundIfSafe(fine, fixed::PowerOfTwoUlps<9>(16), 0, &result)) {
    return result;
  }
  return fixed::RoundToDouble(fine, 0);
}

namespace {

using detail::TanhHardCase;

// e^s - 1 for 2^-26 <= s <= ln2/256 from ExpCore's series: its error below u s^3 + 2^-78 s^2
// + s^8/8! and the final sum's u |rest| make the relative error below 1.2u s^2 + 2^-78 s, which
// is below 2^-52 s^2 + 2^-104.
template <bool kFused>
[[gnu::always_inline]] inline DoubleDouble ExpM1Small(double s) {
  const detail::ExpM1Parts series = detail::ExpM1Series<kFused>(s);
  return FastTwoSum(series.head.hi, series.head.lo + series.rest);
}

// n / d for double-doubles with d >= 1 and |n.lo| <= 2^-50 |n.hi|, |d.lo| <= 2^-50 d.hi, with
// one division, as qh + ql, |ql| <= 2^-24 |qh| (not renormalised): qh, the quotient of the high
// parts cut to 26 bits, then the remainder n - qh d formed from d = dh + dp with dh of 26 bits,
// so that qh dh is exact and n.hi - qh dh exact (Sterbenz: qh dh lies within 2^-24 of n.hi),
// and ql, the remainder times 1 / d.hi.
//   The remainder, below 2^-25 |n| (qh within 2^-25 of n/d), carries the roundings of its
//   three operations and of dp (below 3u 2^-25 |n|), its quotient three more (u |ql| each, the
//   reciprocal, the product, d.lo against d.hi): within 2^-75.3 of the quotient in all.
[[gnu::always_inline]] inline DoubleDouble Quotient(DoubleDouble n, DoubleDouble d) {
  const double inverse = 1.0 / d.hi;
  const double qh = High26(n.hi * inverse);
  const double dh = High26(d.hi);
  const double dp = (d.hi - dh) + d.lo;
  const double remainder = ((n.hi - qh * dh) + n.lo) - qh * dp;
  return {qh, remainder * inverse};
}

// tanh a for a >= 0.5 (e = e^2a >= e) from the plain-double exponential: (e - 1) / (e + 1),
// both formed by Fast2Sum from e = eh + el. e's relative error (kExpFastError) reaches tanh
// damped by 2e / (e^2 - 1), at most 0.851 and at most 2.4 / e <= 2.43 2^-k for e = v 2^k with
// v >= 0.99 (ExpFast); the quotient adds 2^-75.3 (Quotient). The rounding test takes qh + ql
// as it comes: ql -+ bound is rounded within u (2^-24 + 2^-59) |qh| < 2^-76.9 |qh|, which the
// 2^-20 of the bound that the test adds does not cover, so the bound adds it: 2^-75 + 2^-76.9
// stated as 2^-74.
template <bool kFused>
[[gnu::always_inline]] inline bool TanhFast(double s, double* result) {
  const detail::ScaledDoubleDouble exp =
      detail::ExpFast<kFused>(detail::ReduceExp<kFused>(DoubleDouble{s, 0.0}));
  const DoubleDouble value = FastTwoSum(exp.value.hi, exp.value.lo);
  const double scale = detail::PowerOfTwo(exp.exponent);
  const double eh = value.hi * scale;
  const double el = value.lo * scale;
  const DoubleDouble minus_one = FastTwoSum(eh, -1.0);
  const DoubleDouble plus_one = FastTwoSum(eh, 1.0);
  const DoubleDouble tanh =
      Quotient({minus_one.hi, minus_one.lo + el}, {plus_one.hi, plus_one.lo + el});
  const double damping = std::min(0.851, 2.43 * detail::PowerOfTwo(-exp.exponent));
  const double relative = detail::kExpFastError<kFused> * damping + 0x1p-74;
  return detail::RoundedIfSafe<kFused>(tanh, relative * tanh.hi, result);
}

// tanh a for 9.5 <= a < 19.1 from the plain-double exponential of -2a: tanh a = 1 - d with
// d = 2E / (1 + E) = D - D^2/2 + D^3/4 - ..., E = e^-2a <= 2^-27.4 and D = 2E <= 2^-26.4.
//   E = (eh + el) 2^k from ExpFast, its head and low part added by Fast2Sum (|low| <= 2^-8.5
//   head), within kExpFastError relative; dh + dl = D exactly (scaled by 2^(k + 1), normal).
//   The result 1 - dh = hi + lo1 exactly (Fast2Sum), then lo = lo1 - (dl - dh^2/2).
// Errors: E's 1.5 2^-60 D <= 2^-85.8; the dropped D^3/4 and beyond, 2^-81.2 (1 + 2^-25); dh^2
// for D^2 (2 dh dl <= 2^-52 D^2) and its rounding, the two roundings of the low sums (below
// 2^-53.8 and 2^-52.3 in magnitude): under 2^-104. Total below 2^-81. The rounding test takes
// hi + lo as it comes (|lo| up to 1.6 ulp(hi)): the rounding of lo -+ bound, u 2^-52.3, adds
// 2^-105.3; the bound, 2^-80, covers both.
template <bool kFused>
[[gnu::always_inline]] inline bool TanhNearOne(double a, double* result) {
  const detail::ScaledDoubleDouble exp =
      detail::ExpFast<kFused>(detail::ReduceExp<kFused>(DoubleDouble{-2.0 * a, 0.0}));
  const DoubleDouble e = FastTwoSum(exp.value.hi, exp.value.lo);
  const double scale = detail::PowerOfTwo(exp.exponent + 1);
  const double dh = e.hi * scale;
  const double dl = e.lo * scale;
  const DoubleDouble one_minus = FastTwoSum(1.0, -dh);
  const double lo = one_minus.lo - (dl - 0.5 * (dh * dh));
  return detail::RoundedIfSafe<kFused>({one_minus.hi, lo}, 0x1p-80, result);
}

// The double-double path and the fixed-point fallback for 2^-27 <= a < 19.1, out of line so
// that the first stage keeps its registers: tanh a = E / (E + 2) with E = e^2a - 1.
//   E within 2^-52 s^2 relative below s = 2a = ln2/256 (ExpM1Small), and within ExpCore's
//   2^-76 (1 + 1/E) above, where subtracting 1 from e^s = E + 1 magnifies the error by
//   (E + 1) / E; in E / (E + 2) the error shrinks by 2 / (E + 2); the sum E + 2 (2u^2) and the
//   quotient (15u^2 + 56u^3) add under 2^-99.
template <bool kFused>
[[gnu::always_inline]] inline double TanhAccurate(double a) {
  const double s = 2.0 * a;
  DoubleDouble e;
  double eps;           // relative error of E, times 2/(E + 2) or a bound of it
  if (s < 0x1.62p-9) {  // below ln2/256
    e = ExpM1Small<kFused>(s);
    eps = 0x1p-52 * (s * s);
  } else {
    const detail::ScaledDoubleDouble exp = detail::ExpCore<kFused>(DoubleDouble{s, 0.0});
    const double scale = detail::PowerOfTwo(exp.exponent);
    e = Add(DoubleDouble{exp.value.hi * scale, exp.value.lo * scale}, -1.0);
    // (1 + 1/E) 2/(E + 2) <= 1 + 1/E <= 1 + 1/s <= 1 + 2^-(exponent of s), as s <= E.
    const double inverse_power = std::bit_cast<double>(
        (std::uint64_t{2046} << 52) - (std::bit_cast<std::uint64_t>(s) & 0x7FF0000000000000ULL));
    eps = detail::kExpCoreError * (1.0 + inverse_power);
  }
  const DoubleDouble tanh = Divide<kFused>(e, Add(e, 2.0));
  const double bound = (eps + 0x1p-99) * tanh.hi;
  double result;
  if (detail::RoundedIfSafe<kFused>(tanh, bound, &result)) return result;
  return TanhHardCase(a);
}
[[gnu::noinline]] double TanhAccuratePlain(double a) { return TanhAccurate<false>(a); }
JQ_MATH_FUSED double TanhAccurateFused(double a) { return TanhAccurate<true>(a); }

// tanh a for 2^-27 <= a < 19.1: a plain-double first stage from 0.5 on (from 9.5 on, the one
// near 1), else or where it cannot round safely the accurate one.
template <bool kFused>
[[gnu::always_inline]] inline double TanhBetween(double a) {
  double result;
  if (a >= 9.5) {
    if (TanhNearOne<kFused>(a, &result)) return result;
  } else if (a >= 0.5 && TanhFast<kFused>(2.0 * a, &result)) {
    return result;
  }
  if constexpr (kFused) {
    return TanhAccurateFused(a);
  } else {
    return TanhAccuratePlain(a);
  }
}

// tanh x, the sign of x restored at the end.
//   |x| < 2^-27: tanh x = x (1 - d) with 0 < d < x^2/3 < 2^-55.5, less than half the gap to the
//     double below x (at least 2^-54 x): the result is x itself.
//   |x| >= 19.1: 1 - tanh x = 2 / (e^2x + 1) < 2^-54, half the gap below 1: the result is +-1.
template <bool kFused>
[[gnu::always_inline]] inline double TanhOn(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude_bits = bits & 0x7FFFFFFFFFFFFFFFULL;
  const std::uint64_t sign_bit = bits - magnitude_bits;
  if (magnitude_bits < 0x3E40000000000000ULL) return x;      // |x| < 2^-27, zeros included
  if (magnitude_bits > 0x7FF0000000000000ULL) return x + x;  // NaN
  const double a = std::bit_cast<double>(magnitude_bits);
  // tanh a is positive: x's sign bit set on it, without a branch on the sign.
  const double magnitude = a >= 19.1 ? 1.0 : TanhBetween<kFused>(a);
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | sign_bit);
}

}  // namespace

namespace detail {

double TanhPlain(double x) { return TanhOn<false>(x); }
JQ_MATH_FUSED double TanhFused(double x) { return TanhOn<true>(x); }

}  // namespace detail

}  // namespace jq::math
