// Multiprecision fixed-point arithmetic for the hard cases of the elementary functions: the few
// arguments whose double-double result lies too close to a rounding boundary to round safely.
//
// Fixed<N> holds N 64-bit limbs, least significant first, as one two's complement integer
// scaled by 2^-64(N-1): the top limb is the signed integer part, the other N - 1 limbs the
// fraction. An "ulp" below is 2^-64(N-1), the weight of the lowest bit. Products and quotients
// truncate, so each costs at most one ulp of absolute error; sums and differences are exact as
// long as the integer part stays within a signed 64-bit range (every caller keeps it below 2^62).
// Speed matters little here: these routines run once in many thousand calls.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace jq::math::fixed {

// Exact 64 x 64 -> 128-bit products; GCC and Clang provide the type on every 64-bit target,
// mingw-w64 included.
__extension__ typedef unsigned __int128 Wide;

template <int N>
struct Fixed {
  static_assert(N >= 2);
  static constexpr int kFractionBits = 64 * (N - 1);
  std::uint64_t limb[N] = {};  // limb[0] least significant

  bool Negative() const { return (limb[N - 1] >> 63) != 0; }
  bool IsZero() const {
    for (std::uint64_t l : limb) {
      if (l != 0) return false;
    }
    return true;
  }
};

template <int N>
Fixed<N> Add(const Fixed<N>& a, const Fixed<N>& b) {
  Fixed<N> r;
  unsigned carry = 0;
  for (int i = 0; i < N; ++i) {
    const std::uint64_t s = a.limb[i] + b.limb[i];
    const unsigned c1 = s < a.limb[i];
    r.limb[i] = s + carry;
    carry = c1 | (r.limb[i] < s);
  }
  return r;
}

template <int N>
Fixed<N> Negate(const Fixed<N>& a) {
  Fixed<N> r;
  unsigned carry = 1;
  for (int i = 0; i < N; ++i) {
    r.limb[i] = ~a.limb[i] + carry;
    carry = carry && r.limb[i] == 0;
  }
  return r;
}

template <int N>
Fixed<N> Subtract(const Fixed<N>& a, const Fixed<N>& b) {
  return Add(a, Negate(b));
}

template <int N>
Fixed<N> Abs(const Fixed<N>& a) {
  return a.Negative() ? Negate(a) : a;
}

// The integer n (|n| < 2^62).
template <int N>
Fixed<N> FromInteger(std::int64_t n) {
  Fixed<N> r;  // the fraction limbs zero
  r.limb[N - 1] = static_cast<std::uint64_t>(n);
  return r;
}

// The ulp scaled by 2^k, 0 <= k < 64 N - 1: an error bound.
template <int N>
Fixed<N> PowerOfTwoUlps(int k) {
  Fixed<N> r;
  r.limb[k / 64] = std::uint64_t{1} << (k % 64);
  return r;
}

// Arithmetic shift right by s >= 0 bits, truncating (toward minus infinity).
template <int N>
Fixed<N> ShiftRight(const Fixed<N>& a, int s) {
  Fixed<N> r;
  const std::uint64_t fill = a.Negative() ? ~std::uint64_t{0} : 0;
  const int limbs = s / 64;
  const int bits = s % 64;
  for (int i = 0; i < N; ++i) {
    const int j = i + limbs;
    const std::uint64_t lo = j < N ? a.limb[j] : fill;
    const std::uint64_t hi = j + 1 < N ? a.limb[j + 1] : fill;
    r.limb[i] = bits == 0 ? lo : (lo >> bits) | (hi << (64 - bits));
  }
  return r;
}

// Shift left by 0 <= s bits; the caller keeps the result in range.
template <int N>
Fixed<N> ShiftLeft(const Fixed<N>& a, int s) {
  Fixed<N> r;
  const int limbs = s / 64;
  const int bits = s % 64;
  for (int i = N - 1; i >= 0; --i) {
    const int j = i - limbs;
    const std::uint64_t hi = j >= 0 ? a.limb[j] : 0;
    const std::uint64_t lo = j - 1 >= 0 ? a.limb[j - 1] : 0;
    r.limb[i] = bits == 0 ? hi : (hi << bits) | (lo >> (64 - bits));
  }
  return r;
}

// The double d exactly, but for its bits below the ulp (truncated); |d| < 2^62.
template <int N>
Fixed<N> FromDouble(double d) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  Fixed<N> r;
  if (biased == 0 && (bits << 1) == 0) return r;
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = biased - 1075;  // d = mantissa 2^exponent
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
  }
  // Position of the mantissa's lowest bit counted from the lowest limb bit.
  const int position = exponent + Fixed<N>::kFractionBits;
  r.limb[0] = mantissa;
  if (position >= 0) {
    r = ShiftLeft(r, position);
  } else if (position > -64) {
    r.limb[0] = mantissa >> -position;
  } else {
    r.limb[0] = 0;
  }
  return (bits >> 63) != 0 ? Negate(r) : r;
}

// The nearest double below |a| in magnitude, or about it: a starting value for iterations.
template <int N>
double ToDoubleApprox(const Fixed<N>& a) {
  const Fixed<N> m = Abs(a);
  double r = 0.0;
  double scale = 1.0;
  for (int i = N - 1; i >= 0 && i >= N - 3; --i) {
    r += static_cast<double>(m.limb[i]) * scale;
    scale *= 0x1p-64;
  }
  // The top limb is the integer part: scale the sum of the top three limbs down to it.
  return a.Negative() ? -r : r;
}

// |a| |b| for non-negative a and b, truncated to the ulp.
template <int N>
Fixed<N> MultiplyMagnitudes(const Fixed<N>& a, const Fixed<N>& b) {
  std::uint64_t product[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    Wide carry = 0;
    for (int j = 0; j < N; ++j) {
      const Wide t = static_cast<Wide>(a.limb[i]) * b.limb[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
    product[i + N] = static_cast<std::uint64_t>(carry);
  }
  Fixed<N> r;
  for (int i = 0; i < N; ++i) r.limb[i] = product[i + N - 1];
  return r;
}

// a b, within one ulp.
template <int N>
Fixed<N> Multiply(const Fixed<N>& a, const Fixed<N>& b) {
  const Fixed<N> m = MultiplyMagnitudes(Abs(a), Abs(b));
  return a.Negative() != b.Negative() ? Negate(m) : m;
}

// a n exactly, for an unsigned n and a result in range.
template <int N>
Fixed<N> MultiplySmall(const Fixed<N>& a, std::uint64_t n) {
  const Fixed<N> m = Abs(a);
  Fixed<N> r;
  Wide carry = 0;
  for (int i = 0; i < N; ++i) {
    const Wide t = static_cast<Wide>(m.limb[i]) * n + carry;
    r.limb[i] = static_cast<std::uint64_t>(t);
    carry = t >> 64;
  }
  return a.Negative() ? Negate(r) : r;
}

// a / n for n > 0, within one ulp.
template <int N>
Fixed<N> DivideSmall(const Fixed<N>& a, std::uint64_t n) {
  const Fixed<N> m = Abs(a);
  Fixed<N> r;
  Wide remainder = 0;
  for (int i = N - 1; i >= 0; --i) {
    const Wide t = (remainder << 64) | m.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(t / n);
    remainder = t % n;
  }
  return a.Negative() ? Negate(r) : r;
}

// Index of the highest set bit of a non-zero magnitude, counted from the lowest limb bit.
template <int N>
int HighestBit(const Fixed<N>& m) {
  for (int i = N - 1; i >= 0; --i) {
    if (m.limb[i] != 0) return 64 * i + 63 - std::countl_zero(m.limb[i]);
  }
  return -1;
}

// Bits [position, position + count) of a magnitude (count <= 64; bits below 0 read as 0).
template <int N>
std::uint64_t BitsAt(const Fixed<N>& m, int position, int count) {
  std::uint64_t r = 0;
  for (int k = 0; k < count; ++k) {
    const int p = position + k;
    if (p >= 0 && p < 64 * N && ((m.limb[p / 64] >> (p % 64)) & 1) != 0) {
      r |= std::uint64_t{1} << k;
    }
  }
  return r;
}

// Whether any bit below position is set.
template <int N>
bool AnyBitBelow(const Fixed<N>& m, int position) {
  for (int p = 0; p < position && p < 64 * N; ++p) {
    if (((m.limb[p / 64] >> (p % 64)) & 1) != 0) return true;
  }
  return false;
}

// |a| 2^scale rounded to the nearest double, ties to even, with the sign of a; overflow gives
// infinity, tiny results the correctly rounded subnormal or zero. Needs |a| 2^scale to have at
// least 55 significant bits above the ulp, or to lie below the smallest subnormal.
template <int N>
double RoundToDouble(const Fixed<N>& a, int scale) {
  const Fixed<N> m = Abs(a);
  const double sign = a.Negative() ? -1.0 : 1.0;
  const int top = HighestBit(m);
  if (top < 0) return sign * 0.0;
  // Binary exponent of the value: 2^e <= |a| 2^scale < 2^(e + 1).
  const int e = top - Fixed<N>::kFractionBits + scale;
  if (e > 1023) return sign * std::numeric_limits<double>::infinity();
  // Exponent of the lowest kept bit: 53 bits for a normal result, the subnormal grid below.
  const int keep = e - 52 < -1074 ? -1074 : e - 52;
  const int position = keep - scale + Fixed<N>::kFractionBits;  // in the limb bits
  if (position > top + 1) return sign * 0.0;                    // below half the smallest
  const int count = top - position + 1;                         // 0 ... 53
  std::uint64_t mantissa = count > 0 ? BitsAt(m, position, count) : 0;
  const bool round_bit = BitsAt(m, position - 1, 1) != 0;
  const bool sticky = AnyBitBelow(m, position - 1);
  if (round_bit && (sticky || (mantissa & 1) != 0)) ++mantissa;
  // mantissa 2^keep, mantissa < 2^53 or a carry to exactly 2^53.
  int lowest = keep;
  if (mantissa == (std::uint64_t{1} << 53)) {
    mantissa >>= 1;
    ++lowest;
  }
  if (mantissa < (std::uint64_t{1} << 52)) {
    // Subnormal (lowest == -1074): the encoding is the mantissa itself.
    return sign * std::bit_cast<double>(mantissa);
  }
  const int biased = lowest + 52 + 1023;
  if (biased >= 2047) return sign * std::bit_cast<double>(std::uint64_t{0x7FF} << 52);
  return sign * std::bit_cast<double>((static_cast<std::uint64_t>(biased) << 52) |
                                      (mantissa & ((std::uint64_t{1} << 52) - 1)));
}

// The correctly rounded double of a value known to lie within error of a (times 2^scale), if
// every value in that interval rounds to the same double; otherwise false.
template <int N>
bool RoundIfSafe(const Fixed<N>& a, const Fixed<N>& error, int scale, double* result) {
  const double low = RoundToDouble(Subtract(a, error), scale);
  const double high = RoundToDouble(Add(a, error), scale);
  if (std::bit_cast<std::uint64_t>(low) != std::bit_cast<std::uint64_t>(high)) return false;
  *result = low;
  return true;
}

}  // namespace jq::math::fixed
