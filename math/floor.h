// Floor and ceiling, exact for every double, computed with integer conversion and bit operations:
// no call into the C runtime in any build, optimised or not.
#pragma once

#include <bit>
#include <cstdint>

namespace jq::math {

// The largest integral double not above x. C99 semantics: ±0, ±inf and integral x give x, NaN
// gives NaN, and a result of zero keeps the sign of x (floor(-0.5) = -1, floor(-0.0) = -0.0).
inline double Floor(double x) {
  constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  // |x| >= 2^52 is integral already (and NaN, inf): one unsigned comparison of the magnitude.
  if ((bits & ~kSignBit) >= 0x4330000000000000ULL) return x != x ? x + x : x;
  // Truncation through a 64-bit integer is exact for |x| < 2^52; one step down below x.
  const double truncated = static_cast<double>(static_cast<std::int64_t>(x));
  const double floor = truncated > x ? truncated - 1.0 : truncated;
  // A nonzero result has x's sign already; a zero one gets it (-0.0 truncates to +0.0).
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(floor) | (bits & kSignBit));
}

// The smallest integral double not below x, with the same semantics.
inline double Ceil(double x) { return -Floor(-x); }

}  // namespace jq::math
