// The square root, correctly rounded by IEEE 754 itself: one instruction.
#pragma once

#include <cmath>

namespace jq::math {

// sqrt(x) rounded to nearest; -0 for -0, NaN for x < 0. The builtin is the instruction in every
// build (std::sqrt is a call into the C runtime's sqrt in an unoptimised one).
inline double Sqrt(double x) {
#if defined(__GNUC__)
  return __builtin_sqrt(x);
#else
  return std::sqrt(x);
#endif
}

}  // namespace jq::math
