// Ziv's rounding test for a double-double approximation with a relative error bound.
#pragma once

#include "math/dispatch.h"
#include "math/double_double.h"

namespace jq::math::detail {

// If every value within |error_bound| of v.hi + v.lo rounds to the same double, stores it and
// returns true (the test is symmetric: a negative bound, such as a relative bound times a
// negative v.hi, serves as well). v.hi + (v.lo -+ bound) is the correctly rounded sum of two
// doubles; the bound, formed by a few rounded operations, is enlarged by 2^-20 of itself so
// that those roundings and that of v.lo -+ bound (|v.lo| <= ulp(v.hi)) cannot narrow the
// interval. A caller whose v.lo is larger adds the rounding of v.lo -+ bound to the bound. On
// the fused path the enlargement and v.lo -+ bound are one FMA each: one rounding fewer, so the
// same bounds hold.
template <bool kFused = false>
[[gnu::always_inline]] inline bool RoundedIfSafe(DoubleDouble v, double error_bound,
                                                 double* result) {
  constexpr double kEnlarged = 1.0 + 0x1p-20;
  double low;
  double high;
  if constexpr (kFused) {
    low = v.hi + Fma(-error_bound, kEnlarged, v.lo);
    high = v.hi + Fma(error_bound, kEnlarged, v.lo);
  } else {
    const double bound = error_bound * kEnlarged;
    low = v.hi + (v.lo - bound);
    high = v.hi + (v.lo + bound);
  }
  if (low != high) return false;
  *result = low;
  return true;
}

// The same for a constant relative error bound: bound and enlargement folded into one
// constant, one product with v.hi (fused, into each of the two sums).
template <bool kFused = false>
[[gnu::always_inline]] inline bool RoundedIfSafeRelative(DoubleDouble v, double relative_bound,
                                                         double* result) {
  const double enlarged = relative_bound * (1.0 + 0x1p-20);
  double low;
  double high;
  if constexpr (kFused) {
    low = v.hi + Fma(-v.hi, enlarged, v.lo);
    high = v.hi + Fma(v.hi, enlarged, v.lo);
  } else {
    const double bound = v.hi * enlarged;
    low = v.hi + (v.lo - bound);
    high = v.hi + (v.lo + bound);
  }
  if (low != high) return false;
  *result = low;
  return true;
}

}  // namespace jq::math::detail
