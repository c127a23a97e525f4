// Ziv's rounding test for a double-double approximation with a relative error bound.
#pragma once

#include "math/double_double.h"

namespace jq::math::detail {

// If every value within error |v.hi| of v.hi + v.lo rounds to the same double, stores it and
// returns true. v.hi + (v.lo -+ bound) is the correctly rounded sum of two doubles; the bound,
// rounded, is enlarged by 2^-50 of itself so that its own rounding and that of v.lo -+ bound
// (|v.lo| <= ulp(v.hi)) cannot narrow the interval.
inline bool RoundedIfSafe(DoubleDouble v, double error, double* result) {
  const double bound = (error * (1.0 + 0x1p-50)) * (v.hi < 0 ? -v.hi : v.hi);
  const double low = v.hi + (v.lo - bound);
  const double high = v.hi + (v.lo + bound);
  if (low != high) return false;
  *result = low;
  return true;
}

}  // namespace jq::math::detail
