#include <bit>
#include <cstdint>

#include "math/dispatch.h"
#include "math/double_double.h"
#include "math/elementary.h"
#include "math/exp_core.h"
#include "math/fixed_functions.h"
#include "math/hard_cases.h"
#include "math/log_core.h"
#include "math/rounding.h"

namespace jq::math {

namespace {

__extension__ typedef __int128 SignedWide;

constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;
constexpr std::uint64_t kExponentMask = 0x7FF0000000000000ULL;

enum class Parity { kNotInteger, kOdd, kEven };

// Whether finite y is an integer, and which.
Parity ParityOf(double y) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(y);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // y = significand 2^exponent
  if (exponent >= 1) return Parity::kEven;                             // |y| >= 2^53
  if (exponent < -52) return (bits << 1) == 0 ? Parity::kEven : Parity::kNotInteger;
  const std::uint64_t significand = (bits & 0x000FFFFFFFFFFFFFULL) | 0x0010000000000000ULL;
  const int fraction_bits = -exponent;  // 0 ... 52
  if (fraction_bits > 0 && (significand & ((std::uint64_t{1} << fraction_bits) - 1)) != 0) {
    return Parity::kNotInteger;
  }
  if (fraction_bits == 0) return (significand & 1) != 0 ? Parity::kOdd : Parity::kEven;
  return ((significand >> fraction_bits) & 1) != 0 ? Parity::kOdd : Parity::kEven;
}

using detail::OddScaled;

OddScaled Decompose(std::uint64_t magnitude_bits) {
  const int biased = static_cast<int>(magnitude_bits >> 52);
  const std::uint64_t fraction = magnitude_bits & 0x000FFFFFFFFFFFFFULL;
  if (biased == 0) return {fraction, -1074};
  return {fraction | 0x0010000000000000ULL, biased - 1075};
}

// A finite non-zero double as odd * 2^exponent.
OddScaled OddPart(double d) {
  const OddScaled full = Decompose(std::bit_cast<std::uint64_t>(d) & ~kSignBit);
  const int zeros = std::countr_zero(full.odd);
  return {full.odd >> zeros, full.exponent + zeros};
}

// The integer square root of n if n is a perfect square, else 0.
std::uint64_t ExactSquareRoot(std::uint64_t n) {
  std::uint64_t r = 0;
  for (int bit = 31; bit >= 0; --bit) {
    const std::uint64_t candidate = r | (std::uint64_t{1} << bit);
    if (candidate * candidate <= n) r = candidate;
  }
  return r * r == n ? r : 0;
}

// base^n for odd base, or 0 once it exceeds 2^54.
std::uint64_t SmallPower(std::uint64_t base, std::uint64_t n) {
  std::uint64_t r = 1;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (r > (std::uint64_t{1} << 54) / base) return 0;
    r *= base;
  }
  return r;
}

}  // namespace

// With ax = mx 2^ex and both odd parts odd, ax^y = odd 2^exponent needs mx^y = odd and
// ex y = exponent. y = n 2^-k with n odd: for mx > 1, mx^y is an integer only when y > 0 and mx
// is a perfect 2^k-th power (k <= 5, as 3^64 exceeds every significand).
bool detail::PowerEquals(double ax, double y, OddScaled target) {
  const OddScaled x = OddPart(ax);
  const OddScaled yy = OddPart(y);
  const bool y_negative = y < 0;
  // ex y == exponent, y = n 2^e: ex n 2^e == exponent.
  const SignedWide ex_n =
      static_cast<SignedWide>(x.exponent) * static_cast<SignedWide>(yy.odd) * (y_negative ? -1 : 1);
  if (yy.exponent >= 0) {
    if (yy.exponent > 20 && ex_n != 0) return false;
    if (ex_n * (SignedWide{1} << (yy.exponent > 20 ? 0 : yy.exponent)) != target.exponent) {
      return false;
    }
  } else {
    const int k = -yy.exponent;
    if (k > 100) return ex_n == 0 && target.exponent == 0 && x.odd == 1 && target.odd == 1;
    const SignedWide divisor = SignedWide{1} << k;
    if (ex_n % divisor != 0 || ex_n / divisor != target.exponent) return false;
  }
  if (x.odd == 1) return target.odd == 1;
  if (y_negative) return false;
  std::uint64_t root = x.odd;
  std::uint64_t power = yy.odd;
  if (yy.exponent < 0) {
    for (int i = 0; i < -yy.exponent; ++i) {
      root = ExactSquareRoot(root);
      if (root == 0) return false;
    }
  } else {
    if (yy.exponent > 6) return false;
    power <<= yy.exponent;
  }
  if (power > 64) return false;
  return SmallPower(root, power) == target.odd;
}

namespace {

using detail::PowerEquals;

// The midpoint between two adjacent doubles of the same sign, as odd * 2^exponent.
OddScaled Midpoint(double a, double b) {
  const std::uint64_t ua = std::bit_cast<std::uint64_t>(a) & ~kSignBit;
  const std::uint64_t ub = std::bit_cast<std::uint64_t>(b) & ~kSignBit;
  const OddScaled lower = Decompose(ua < ub ? ua : ub);
  return {2 * lower.odd + 1, lower.exponent - 1};
}

// sign |x|^y in fixed point with N limbs: log |x| within 2^16 ulps, times y = my 2^ey (the
// shift truncates: one ulp more), so t = y log|x| within 2^(ey + 69) + 1 ulps; t - k ln 2 adds
// |k| <= 1076 ulps; e^r with |r| <= 0.35 multiplies that by 1.42 and adds 2^14 (ExpM1Small).
// The result 2^k (1 + a) is then rounded if safe; near a rounding boundary, an exact midpoint
// of two doubles is recognised and rounded to even. An exactly representable result needs no
// such test: it lies half an ulp from every boundary, where the rounding test always succeeds.
template <int N>
bool PowFixed(double ax, double y, bool negative, double* result) {
  const fixed::Fixed<N> log = fixed::Log<N>(ax);
  const OddScaled yy = OddPart(y);
  const int shift = yy.exponent;
  fixed::Fixed<N> t = fixed::MultiplySmall(log, yy.odd);
  t = shift >= 0 ? fixed::ShiftLeft(t, shift) : fixed::ShiftRight(t, -shift);
  if (y < 0) t = fixed::Negate(t);
  const int significant = 64 - std::countl_zero(yy.odd);  // |y| < 2^(significant + shift)
  int error_bits = 16 + significant + shift;
  if (error_bits < 14) error_bits = 14;
  error_bits += 2;

  fixed::Fixed<N> r;
  const std::int64_t k = fixed::ReduceByLn2(t, &r);
  fixed::Fixed<N> value = fixed::Add(fixed::FromInteger<N>(1), fixed::ExpM1Small(r));
  if (negative) value = fixed::Negate(value);
  const fixed::Fixed<N> error = fixed::PowerOfTwoUlps<N>(error_bits);
  const int scale = static_cast<int>(k);
  if (fixed::RoundIfSafe(value, error, scale, result)) return true;

  *result = fixed::RoundToDouble(value, scale);
  const double low = fixed::RoundToDouble(fixed::Subtract(value, error), scale);
  const double high = fixed::RoundToDouble(fixed::Add(value, error), scale);
  const std::uint64_t bl = std::bit_cast<std::uint64_t>(low);
  const std::uint64_t bh = std::bit_cast<std::uint64_t>(high);
  if (bl + 1 != bh && bh + 1 != bl) return false;
  if (!PowerEquals(ax, y, Midpoint(low, high))) return false;
  *result = (bl & 1) == 0 ? low : high;
  return true;
}

}  // namespace

double detail::PowHardCase(double ax, double y, bool negative, int skipped_stages) {
  double result;
  if (skipped_stages < 1 && PowFixed<5>(ax, y, negative, &result)) return result;
  // The nearest to the 512-bit value should this not be resolved either; no such argument is
  // known.
  PowFixed<9>(ax, y, negative, &result);
  return result;
}

namespace {

using detail::PowHardCase;

// Special operands of pow, C99 Annex F: x or y zero, infinite or NaN, and x negative with y
// not an integer. Returns true with the result stored.
bool SpecialPow(double x, double y, double* result) {
  const std::uint64_t bx = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t by = std::bit_cast<std::uint64_t>(y);
  const std::uint64_t ax_bits = bx & ~kSignBit;
  const std::uint64_t ay_bits = by & ~kSignBit;
  if (ay_bits == 0 || bx == 0x3FF0000000000000ULL) {  // pow(x, +-0) = 1, pow(1, y) = 1
    *result = 1.0;
    return true;
  }
  if (ax_bits > kExponentMask || ay_bits > kExponentMask) {  // NaN
    *result = x + y;
    return true;
  }
  if (ay_bits == kExponentMask) {  // y = +-inf
    if (ax_bits == 0x3FF0000000000000ULL) {
      *result = 1.0;  // pow(-1, +-inf)
    } else if ((ax_bits < 0x3FF0000000000000ULL) == (y < 0)) {
      *result = y * y;  // |x| < 1 and y = -inf, or |x| > 1 and y = +inf: +inf
    } else {
      *result = 0.0;
    }
    return true;
  }
  const Parity parity = ParityOf(y);
  const bool odd = parity == Parity::kOdd;
  if (ax_bits == 0) {  // x = +-0
    if (y < 0) {
      *result = odd ? 1.0 / x : 1.0 / (x * x);  // divide by zero: +-inf, +inf
    } else {
      *result = odd ? x : 0.0;
    }
    return true;
  }
  if (ax_bits == kExponentMask) {  // x = +-inf
    const double magnitude = y < 0 ? 0.0 : x * x;
    *result = (odd && x < 0) ? -magnitude : magnitude;
    return true;
  }
  if (x < 0 && parity == Parity::kNotInteger) {
    *result = (x - x) / (x - x);  // invalid: NaN
    return true;
  }
  if (bx == 0xBFF0000000000000ULL) {  // pow(-1, integer); log |x| = 0 would leave y unbounded
    *result = odd ? -1.0 : 1.0;
    return true;
  }
  return false;
}

// |x|^y for ax = |x| > 0 finite, y finite and non-zero, with its sign, from the double-double
// logarithm: out of line, so that the first stage keeps its registers.
template <bool kFused>
[[gnu::always_inline]] inline double PowAccurate(double ax, double y, bool negative) {
  const detail::LogResult log = detail::LogCore<kFused>(ax);
  // t = y log|x|: y log.hi exactly (by Dekker's product, |y log.hi| < 746 keeping y below 2^63,
  // inside the splitting range; or by an FMA), y log.lo rounded (u 2^-52 |t|; fused, added to
  // the product's error in one rounding). With LogCore's bound,
  // |t - y log|x|| <= |y| kLogCubicError cube + (kLogRelativeError + 2^-104) |t|, which becomes
  // the relative error of e^t.
  const double product = y * log.value.hi;
  // The exponentials keep e^t between 2^-981 and 2^1022: both parts of the result stay normal
  // or, for the low part, lose nothing that matters against the error bound.
  if (!(product <= 708.0 && product >= -680.0)) {
    if (product > 710.0) return negative ? -0x1p1023 * 2.0 : 0x1p1023 * 2.0;       // overflow
    if (product < -746.0) return negative ? -0x1p-1074 * 0.25 : 0x1p-1074 * 0.25;  // to zero
    return PowHardCase(ax, y, negative);
  }
  const DoubleDouble exact = ExactProduct<kFused>(y, log.value.hi);
  DoubleDouble t;
  if constexpr (kFused) {
    t = FastTwoSum(exact.hi, detail::Fma(y, log.value.lo, exact.lo));
  } else {
    t = FastTwoSum(exact.hi, exact.lo + y * log.value.lo);
  }
  const double log_error = Magnitude(y) * (detail::kLogCubicError * log.cube) +
                           Magnitude(product) * (detail::kLogRelativeError + 0x1p-104);
  const detail::ScaledDoubleDouble e = detail::ExpCore<kFused>(t);
  const double scale = detail::PowerOfTwo(e.exponent);
  const double sign = negative ? -1.0 : 1.0;
  const DoubleDouble value = {sign * e.value.hi * scale, sign * e.value.lo * scale};
  const double bound = (detail::kExpCoreError + log_error) * value.hi;
  double result;
  if (detail::RoundedIfSafe<kFused>(value, bound, &result)) return result;
  return PowHardCase(ax, y, negative);
}
[[gnu::noinline]] double PowAccuratePlain(double ax, double y, bool negative) {
  return PowAccurate<false>(ax, y, negative);
}
JQ_MATH_FUSED double PowAccurateFused(double ax, double y, bool negative) {
  return PowAccurate<true>(ax, y, negative);
}

// |x|^y with its sign for ax = |x| > 0 finite, y finite and non-zero: the first stage, log|x|
// from LogFast. Its absolute error: q and the low sums 1.52u r^2, tablesLow's roundings and the
// sums' share of them 4u |tablesLow| (0 where a = 0, else below 2^-85 |log x| + 2^-93 |log x|),
// the series' remainder 2^-72 |log x|, the tables 2^-83.4 |log x|: below 2u r^2 + 2^-71.99
// |log x|. With the product below (2^-105 |t| more; fused, its low part and y log.lo in one
// rounding, no more), t = y log|x| within |y| 2u r^2 + 2^-71 |t|, the relative error it gives
// e^t; then ExpFast. Where the rounding test fails, the accurate stage.
template <bool kFused>
[[gnu::always_inline]] inline double PowFinite(double ax, double y, bool negative) {
  const detail::ReducedLog reduced_log = detail::ReduceLog<kFused>(ax);
  const DoubleDouble log_sum = detail::LogFast<kFused>(reduced_log);
  const double product = y * (log_sum.hi + log_sum.lo);
  if (product <= 708.0 && product >= -680.0) {
    DoubleDouble t;
    if constexpr (kFused) {
      // Without adding head and low first, off the chain of dependent operations: y head and
      // y low exactly (two FMAs), their high parts by Fast2Sum (|low| <= 2^-9.8 |head|), the
      // rest in the low part (|t.lo| <= 1.5 ulp(t.hi), which ReduceExp's TwoSum renormalises):
      // the same t within the rounding of that low part, 2^-105 |t|.
      const DoubleDouble head = ExactProduct<true>(y, log_sum.hi);
      const DoubleDouble low = ExactProduct<true>(y, log_sum.lo);
      const DoubleDouble high = FastTwoSum(head.hi, low.hi);
      t = {high.hi, high.lo + (head.lo + low.lo)};
    } else {
      const DoubleDouble log = FastTwoSum(log_sum.hi, log_sum.lo);
      const DoubleDouble exact = ExactProduct<false>(y, log.hi);
      t = FastTwoSum(exact.hi, exact.lo + y * log.lo);
    }
    const double r = reduced_log.r;
    const double log_error = Magnitude(y) * (0x1p-52 * (r * r)) + Magnitude(product) * 0x1p-71;
    const detail::ScaledDoubleDouble e = detail::ExpFast<kFused>(detail::ReduceExp<kFused>(t));
    const double scale = (negative ? -1.0 : 1.0) * detail::PowerOfTwo(e.exponent);
    const DoubleDouble value = {e.value.hi * scale, e.value.lo * scale};
    double result;
    // value.hi is ExpFast's head, up to 0.3 % below the result: the slack of log_error's
    // constants covers that.
    if (detail::RoundedIfSafe<kFused>(
            value, (detail::kExpFastSumError<kFused> + log_error) * value.hi, &result)) {
      return result;
    }
  }
  if constexpr (kFused) {
    return PowAccurateFused(ax, y, negative);
  } else {
    return PowAccuratePlain(ax, y, negative);
  }
}

template <bool kFused>
[[gnu::always_inline]] inline double PowOn(double x, double y) {
  const std::uint64_t bx = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t ay_bits = std::bit_cast<std::uint64_t>(y) & ~kSignBit;
  bool negative = false;
  double ax = x;
  // The common case, x positive and normal but not 1, y finite and not zero, skips the tests of
  // special operands.
  if (bx - 0x0010000000000000ULL >= 0x7FE0000000000000ULL - 0x0010000000000000ULL ||
      bx == 0x3FF0000000000000ULL || ay_bits - 1 >= kExponentMask - 1) [[unlikely]] {
    double special;
    if (SpecialPow(x, y, &special)) return special;
    negative = x < 0 && ParityOf(y) == Parity::kOdd;
    ax = x < 0 ? -x : x;
  }
  return PowFinite<kFused>(ax, y, negative);
}

}  // namespace

namespace detail {

double PowPlain(double x, double y) { return PowOn<false>(x, y); }
JQ_MATH_FUSED double PowFused(double x, double y) { return PowOn<true>(x, y); }

}  // namespace detail

}  // namespace jq::math
