// Correctly rounded cube root.
//
// Reduction: |x| = t · 2^(3q) with t = m · 2^r, m in [1, 2), r in {0, 1, 2}, taken from the bits
// (a subnormal x is first scaled by 2^54). Then cbrt(|x|) = Y · 2^q with Y = cbrt(t) in [1, 2).
//
// 1. A linear piece of a table (128 pieces over m) times cbrt(2^r) approximates Y; cutting it to
//    16 fraction bits gives y0 with at most 17 significant bits, so y0^2 and y0^3 are exact
//    doubles and so is the residual R = t - y0^3.
// 2. With u = R / y0^3, Y = y0 · (1 + u)^(1/3) = y0 + y0 · u · P(u), P the binomial series
//    1/3 - u/9 + 5u^2/81 - 10u^3/243 (+ terms below 2^-76). s + e = y0 + c exactly (c the
//    computed y0 · u · P(u)) then approximates Y within 2^-65.37.
// 3. Rounding test: when every value within kBound = 1.5 · 2^-65 of s + e rounds to s, s is the
//    correctly rounded Y. Otherwise Y lies within kBound of the midpoint between s and the
//    neighbour on the side of e, and comparing t with the cube of that midpoint, formed exactly
//    with error-free products, decides (about one argument in 3000).
#include "math/cbrt.h"

#include <bit>
#include <cstdint>

#include "math/dispatch.h"
#include "math/double_double.h"

namespace jq::math {
namespace {

constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;
constexpr std::uint64_t kFractionBits = 0x000FFFFFFFFFFFFFULL;
constexpr std::uint64_t kExponentOfOne = 0x3FF0000000000000ULL;
// Keeps sign, exponent and the 16 leading fraction bits.
constexpr std::uint64_t kSixteenFractionBits = 0xFFFFFFF000000000ULL;

// Table generation only: the cube root of a in [1, 8) to about an ulp by Newton's iteration.
constexpr double ApproximateCubeRoot(double a) {
  double y = 1.5;
  for (int k = 0; k < 60; ++k) y = y - (y * y * y - a) / (3.0 * y * y);
  return y;
}

constexpr int kPieces = 128;

// cbrt(m) ≈ c0 + d · c1 with d = m - center, |d| <= 1/256.
struct LinearPiece {
  double center;
  double c0;
  double c1;
};

// The line through cbrt(m) at center ± δ, δ = 181/65536 a dyadic number next to the Chebyshev
// node (1/256)/√2, so the nodes are exact. The interpolation error is at most
// max|f''| / 2 · max|d^2 - δ^2| <= (2/9) cbrt(m) / m^2 / 2 · 7.7e-6 <= 2^-20.1 cbrt(m) (m = 1 the
// worst), and the coefficients' rounding and the evaluation add below 2^-50.
constexpr LinearPiece MakePiece(int i) {
  const double center = 1.0 + (2 * i + 1) / (2.0 * kPieces);
  const double delta = 181.0 / 65536.0;
  const double below = ApproximateCubeRoot(center - delta);
  const double above = ApproximateCubeRoot(center + delta);
  return {center, ApproximateCubeRoot(center), (above - below) / (2.0 * delta)};
}

struct PieceTable {
  LinearPiece pieces[kPieces];
};

constexpr PieceTable MakeTable() {
  PieceTable table{};
  for (int i = 0; i < kPieces; ++i) table.pieces[i] = MakePiece(i);
  return table;
}

constexpr PieceTable kTable = MakeTable();

// cbrt(2^r), each within half an ulp.
constexpr double kOctaveRoot[3] = {1.0, 1.2599210498948732, 1.5874010519681994};

// Bound on |(s + e) - Y|, with margin over the 2^-65.37 of the error analysis.
constexpr double kBound = 0x1.8p-65;

// Series coefficients of ((1 + u)^(1/3) - 1) / u.
constexpr double kP0 = 1.0 / 3.0;
constexpr double kP1 = -1.0 / 9.0;
constexpr double kP2 = 5.0 / 81.0;
constexpr double kP3 = -10.0 / 243.0;

// An expansion: an exact sum of nonoverlapping doubles in order of increasing magnitude,
// grown one double at a time with error-free sums (Shewchuk, "Adaptive precision floating-point
// arithmetic and fast robust geometric predicates", 1997, Grow-Expansion). Each double added
// takes one part more; the parts hold what SignOfDifferenceFromCube adds, as the constant
// evaluation after it proves.
class Expansion {
 public:
  constexpr void Add(double b) {
    double q = b;
    for (int i = 0; i < size_; ++i) {
      const DoubleDouble sum = TwoSum(q, parts_[i]);
      q = sum.hi;
      parts_[i] = sum.lo;
    }
    parts_[size_++] = q;
  }
  constexpr void Add(DoubleDouble b) {
    Add(b.lo);
    Add(b.hi);
  }
  // The sign of the exact sum: that of its largest nonzero part.
  constexpr int Sign() const {
    for (int i = size_ - 1; i >= 0; --i) {
      if (parts_[i] != 0.0) return parts_[i] > 0.0 ? 1 : -1;
    }
    return 0;
  }

 private:
  double parts_[16] = {};
  int size_ = 0;
};

// The sign of t - (s + l)^3, exactly, for s in [1, 2], l = ±2^-53 or ±2^-54 and t in [1, 8).
// With s^2 = a + b exactly: (s + l)^2 = a + b + 2sl + l^2 and (s + l)^3 = (s + l)^2 · s +
// (s + l)^2 · l, where every product by l or l^2 (powers of two) is exact, and a · s and b · s are
// formed by error-free products. No term comes near underflow.
template <bool kFused>
[[gnu::always_inline]] constexpr int SignOfDifferenceFromCube(double t, double s, double l) {
  const DoubleDouble square = ExactProduct<kFused>(s, s);
  const double a = square.hi;
  const double b = square.lo;
  const double twoL = 2.0 * l;
  const double lSquared = l * l;
  Expansion difference;
  difference.Add(t);
  difference.Add(-(lSquared * l));
  difference.Add(-((2.0 * lSquared) * s));
  difference.Add(-(b * l));
  difference.Add(-(a * l));
  difference.Add(-(lSquared * s));
  difference.Add(-(twoL * b));
  difference.Add(-(twoL * a));
  const DoubleDouble bs = ExactProduct<kFused>(b, s);
  difference.Add(DoubleDouble{-bs.hi, -bs.lo});
  const DoubleDouble as = ExactProduct<kFused>(a, s);
  difference.Add(DoubleDouble{-as.hi, -as.lo});
  return difference.Sign();
}

// SignOfDifferenceFromCube adds the same number of doubles whatever its arguments (it has no
// branch), and a constant evaluation rejects any access outside an array: evaluated once here,
// it stays within the expansion's parts for every argument. 1 < (1 + 2^-53)^3.
static_assert(SignOfDifferenceFromCube<false>(1.0, 1.0, 0x1p-53) == -1);

// The correctly rounded cube root of t when the rounding test failed: s or its neighbour on the
// side of e, whichever the midpoint between them separates from Y. (Y is never the midpoint
// itself: a 54-bit midpoint's cube has more than 53 significant bits.)
template <bool kFused>
[[gnu::always_inline]] inline double DecideRounding(double t, double s, double e) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(s);
  const double neighbour = std::bit_cast<double>(e > 0.0 ? bits + 1 : bits - 1);
  const double l = (neighbour - s) * 0.5;  // exact: neighbouring doubles, then a power of two
  const int sign = SignOfDifferenceFromCube<kFused>(t, s, l);
  // e > 0: Y beyond the midpoint above s when t exceeds its cube; e < 0: below the lower one.
  const bool beyondMidpoint = e > 0.0 ? sign > 0 : sign < 0;
  return beyondMidpoint ? neighbour : s;
}
[[gnu::noinline]] double DecideRoundingPlain(double t, double s, double e) {
  return DecideRounding<false>(t, s, e);
}
JQ_MATH_FUSED double DecideRoundingFused(double t, double s, double e) {
  return DecideRounding<true>(t, s, e);
}

// cbrt of the positive normal double with bits `magnitude`, times 2^extraExponent, with `sign`.
// The fused path evaluates the same expressions with each product and the sum that consumes it
// in one FMA: one rounding where the plain path has two, so the bounds below hold for both.
template <bool kFused>
[[gnu::always_inline]] inline double SignedCbrt(std::uint64_t magnitude, int extraExponent,
                                                std::uint64_t sign) {
  // Biased exponent E = k + 1023; k = 3q + r with r in {0, 1, 2}, through E + 3 = k + 3 · 342.
  const auto biased = static_cast<unsigned>(magnitude >> 52);
  const unsigned third = (biased + 3) / 3;
  const unsigned r = biased + 3 - 3 * third;
  // ±2^q, q = third - 342 + extraExponent: normal, so multiplying by it is exact.
  const std::uint64_t scaleExponent = third + 681 + static_cast<unsigned>(extraExponent);
  const double scale = std::bit_cast<double>((std::uint64_t{scaleExponent} << 52) | sign);

  const std::uint64_t mBits = (magnitude & kFractionBits) | kExponentOfOne;
  const double m = std::bit_cast<double>(mBits);
  const double t = std::bit_cast<double>(mBits + (std::uint64_t{r} << 52));
  const LinearPiece& piece = kTable.pieces[(magnitude >> 45) & (kPieces - 1)];

  // Step 1. |approximation - Y| <= 2^-20.1 Y (the two roundings of the product add 2^-52);
  // cutting to 16 fraction bits takes off less than 2^-16 y0, so |y0 - Y| <= 2^-15.91 y0. y0 is a
  // multiple of 2^-17 below 2.00001, so y0^3 is a multiple of 2^-51 below 2^3.0001 (at most 52
  // bits) and exact, y0^2 too; R is a multiple of 2^-52 below 2^-11, exact.
  const double d = m - piece.center;  // exact: |d| <= 1/256, both multiples of 2^-52
  double approximation;
  if constexpr (kFused) {
    approximation = detail::Fma(d, piece.c1, piece.c0) * kOctaveRoot[r];
  } else {
    approximation = (piece.c0 + d * piece.c1) * kOctaveRoot[r];
  }
  const double y0 =
      std::bit_cast<double>(std::bit_cast<std::uint64_t>(approximation) & kSixteenFractionBits);
  const double y0Cubed = (y0 * y0) * y0;
  const double R = t - y0Cubed;

  // Step 2. |u| <= 3 · 2^-15.91 (1 + 2^-15) <= 2^-14.3, u correctly rounded (relative 2^-53).
  // P(u) in Estrin's form: the roundings of 1/3 and of the two additions (2^-55 each, against
  // P >= 1/3 - 2^-17) give 2^-51.83 relative, the rest under 2^-68; the products y0 · u and c and
  // the rounded u add 2^-53 each: c is within 2^-50.5 |c| <= 2^-66.38 y0 of y0 · u · P(u), and
  // the series' tail 22/729 |u|^5 / (1 - |u|) adds under 2^-76 y0. With y0 < 2.00001:
  // |s + e - Y| <= 2^-65.37.
  const double u = R / y0Cubed;
  const double u2 = u * u;
  double p;
  if constexpr (kFused) {
    p = detail::Fma(u2, detail::Fma(u, kP3, kP2), detail::Fma(u, kP1, kP0));
  } else {
    p = (kP0 + u * kP1) + u2 * (kP2 + u * kP3);
  }
  // c rounded (Rounded): the sum below must not fuse its product, or s + e would not be exact.
  const double c = Rounded((y0 * u) * p);
  const double s = y0 + c;
  const double e = c - (s - y0);  // s + e = y0 + c exactly (|c| < y0)

  // Step 3. The roundings of e ± kBound (2^-105) stay far inside the margin of kBound.
  double root = s;
  if (s + (e + kBound) != s || s + (e - kBound) != s) [[unlikely]] {
    if constexpr (kFused) {
      root = DecideRoundingFused(t, s, e);
    } else {
      root = DecideRoundingPlain(t, s, e);
    }
  }
  return root * scale;
}

// Zeros, subnormals, infinities and NaN.
[[gnu::noinline]] double CbrtOfSpecial(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude == 0 || magnitude >= 0x7FF0000000000000ULL) return x + x;  // ±0, ±inf, NaN quieted
  // Subnormal: 2^54 |x| is normal and exact, and its cube root is 2^18 times too large.
  const double scaled = std::bit_cast<double>(magnitude) * 0x1p54;
  return SignedCbrt<false>(std::bit_cast<std::uint64_t>(scaled), -18, bits & kSignBit);
}

template <bool kFused>
[[gnu::always_inline]] inline double CbrtOn(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude = bits & ~kSignBit;
  // Biased exponent 0 (zero, subnormal) or 2047 (inf, NaN): one unsigned comparison.
  if (magnitude - 0x0010000000000000ULL >= 0x7FE0000000000000ULL) [[unlikely]] {
    return CbrtOfSpecial(x);
  }
  return SignedCbrt<kFused>(magnitude, 0, bits & kSignBit);
}

}  // namespace

namespace detail {

double CbrtPlain(double x) { return CbrtOn<false>(x); }
JQ_MATH_FUSED double CbrtFused(double x) { return CbrtOn<true>(x); }

}  // namespace detail

}  // namespace jq::math
