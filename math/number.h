// What the routines written once for several number types (double, math::Taylor,
// math::Gradient, math::Adjoint) call on a plain double: its value and its magnitude. The number
// types define the same names for themselves.
#pragma once

#include <cmath>

namespace jq::math {

// The plain value of a number of any of the types.
inline double ValueOf(double x) { return x; }

// |a|.
inline double Abs(double a) { return std::fabs(a); }

}  // namespace jq::math
