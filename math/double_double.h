// Error-free transforms and double-double arithmetic, the building blocks of the correctly rounded
// functions of this folder.
//
// A double-double is an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2 (hi = hi + lo rounded to
// nearest). Everything here uses IEEE double addition, subtraction and multiplication rounded to
// nearest, and, in the forms with kFused set (the fused multiply-add path, math/dispatch.h), the
// fused multiply-add where it makes a product exact. No step relies on the build for either: each
// rounded product or sum an exact step depends on passes through Rounded, which the compiler
// cannot fuse with the operation that consumes it, whatever its -ffp-contract. u = 2^-53 is the
// unit roundoff. Bounds hold barring overflow and underflow: the products need |a|, |b| below
// 2^995 and a product above 2^-969 (the splitting constant would overflow, an underflowed error
// term would be lost).
//
// References: T. J. Dekker, "A floating-point technique for extending the available precision",
// Numer. Math. 18 (1971); D. E. Knuth, TAOCP vol. 2, 4.2.2; M. Joldes, J.-M. Muller, V. Popescu,
// "Tight and rigorous error bounds for basic building blocks of double-word arithmetic",
// ACM TOMS 44 (2017) (JMP below), whose algorithms and error bounds the operations follow.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "math/dispatch.h"

namespace jq::math {

// x as it was rounded. An empty assembler statement that claims to change x, in the register it
// is in: the compiler must take its value as given, so it can neither fuse the product that made
// x with a sum that consumes it (a contraction, which would skip x's rounding) nor see through
// it in any other way. It emits no instruction.
[[gnu::always_inline]] constexpr double Rounded(double x) {
  // A constant evaluation rounds every step as written and contracts nothing.
  if (std::is_constant_evaluated()) return x;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm("" : "+x"(x));
#elif defined(__GNUC__) && defined(__aarch64__)
  asm("" : "+w"(x));
#elif defined(__GNUC__)
  asm("" : "+g"(x));
#endif
  return x;
}

struct DoubleDouble {
  double hi;
  double lo;
};

// s + e = a + b exactly, s = a + b rounded. Needs a = 0 or exponent(a) >= exponent(b)
// (|a| >= |b| is enough).
// The operands are taken as rounded: a product passed in is not fused into the sum.
[[gnu::always_inline]] constexpr DoubleDouble FastTwoSum(double a, double b) {
  a = Rounded(a);
  b = Rounded(b);
  const double s = a + b;
  const double z = s - a;
  return {s, b - z};
}

// s + e = a + b exactly, for any a, b (Knuth's branch-free form).
[[gnu::always_inline]] constexpr DoubleDouble TwoSum(double a, double b) {
  a = Rounded(a);
  b = Rounded(b);
  const double s = a + b;
  const double bb = s - a;
  const double aa = s - bb;
  return {s, (a - aa) + (b - bb)};
}

// Veltkamp's splitting: a = hi + lo exactly, hi with at most 26 significant bits, lo with at most
// 26 (its sign carries the 53rd), |lo| <= 2^-27 |a| roughly. Needs |a| < 2^995. c must be the
// rounded product: c - a fused into one operation would leave hi with too many bits.
constexpr DoubleDouble Split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double c = Rounded(kSplitter * a);
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// The high part of a with its 27 low significand bits cleared: at most 26 significant bits, and
// a - High26(a) is exact. A cheaper split when the low part can be formed by one subtraction.
inline double High26(double a) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & 0xFFFFFFFFF8000000ULL);
}

// |a|, by clearing the sign bit: no branch on the sign.
inline double Magnitude(double a) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & 0x7FFFFFFFFFFFFFFFULL);
}

// p + e = a * b exactly (Dekker), p = a * b rounded.
constexpr DoubleDouble TwoProduct(double a, double b) {
  const double p = Rounded(a * b);
  const DoubleDouble as = Split(a);
  const DoubleDouble bs = Split(b);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

// The same with b already split (b = bs.hi + bs.lo, each of at most 26 bits), as tables store it.
inline DoubleDouble TwoProductSplit(double a, DoubleDouble bs) {
  const double p = Rounded(a * (bs.hi + bs.lo));
  const DoubleDouble as = Split(a);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

// x + b, relative error at most 2u^2 (JMP algorithm 4).
inline DoubleDouble Add(DoubleDouble x, double b) {
  const DoubleDouble s = TwoSum(x.hi, b);
  return FastTwoSum(s.hi, x.lo + s.lo);
}

// x + y, relative error at most 3u^2 + 13u^3 (JMP algorithm 6).
inline DoubleDouble Add(DoubleDouble x, DoubleDouble y) {
  const DoubleDouble s = TwoSum(x.hi, y.hi);
  const DoubleDouble t = TwoSum(x.lo, y.lo);
  const DoubleDouble v = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(v.hi, t.lo + v.lo);
}

// p + e = a * b exactly, p = a * b rounded: by Dekker's product, or on the fused path by one FMA
// (a b - p is a double, which the FMA's single rounding gives exactly). Same bounds as
// TwoProduct.
template <bool kFused>
[[gnu::always_inline]] constexpr DoubleDouble ExactProduct(double a, double b) {
  if constexpr (kFused) {
    const double p = Rounded(a * b);
    return {p, detail::Fma(a, b, -p)};
  } else {
    return TwoProduct(a, b);
  }
}

// x^2 as hi + lo: plain, hi = xh^2 exactly for xh the 26 high bits of x and lo = xl (x + xh)
// rounded, within 2.1u 2^-24 x^2 of the rest (xl = x - xh); fused, hi = x^2 rounded and lo =
// x^2 - hi exactly, by an FMA. hi has x^2's exponent or is one binade below it.
template <bool kFused>
[[gnu::always_inline]] inline DoubleDouble SquareParts(double x) {
  if constexpr (kFused) {
    const double hi = Rounded(x * x);
    return {hi, detail::Fma(x, x, -hi)};
  } else {
    const double xh = High26(x);
    const double xl = x - xh;
    return {xh * xh, xl * (x + xh)};
  }
}

// x * b, relative error at most 2u^2 (JMP algorithm 7: bound 3u^2/2 + 4u^3).
template <bool kFused = false>
[[gnu::always_inline]] inline DoubleDouble Multiply(DoubleDouble x, double b) {
  const DoubleDouble c = ExactProduct<kFused>(x.hi, b);
  const DoubleDouble t = FastTwoSum(c.hi, x.lo * b);
  return FastTwoSum(t.hi, t.lo + c.lo);
}

// x * y, relative error at most 7u^2 (JMP algorithm 10): the exact product of the high parts, the
// two cross terms rounded, the product of the low parts (below u^2 |xy|) dropped.
template <bool kFused = false>
[[gnu::always_inline]] inline DoubleDouble Multiply(DoubleDouble x, DoubleDouble y) {
  const DoubleDouble c = ExactProduct<kFused>(x.hi, y.hi);
  const double cross = x.hi * y.lo + x.lo * y.hi;
  return FastTwoSum(c.hi, c.lo + cross);
}

// x / y, relative error at most 15u^2 + 56u^3 (JMP algorithm 17): the quotient of the high parts
// and one correction from the exactly formed remainder x - q y.
template <bool kFused = false>
[[gnu::always_inline]] inline DoubleDouble Divide(DoubleDouble x, DoubleDouble y) {
  const double q = x.hi / y.hi;
  const DoubleDouble r = Multiply<kFused>(y, q);
  const DoubleDouble pi = TwoSum(x.hi, -r.hi);
  const double delta = pi.hi + ((pi.lo - r.lo) + x.lo);
  return FastTwoSum(q, delta / y.hi);
}

}  // namespace jq::math
