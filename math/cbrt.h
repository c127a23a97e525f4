// The library's correctly rounded cube root.
//
// Precondition: the default floating-point environment, round to nearest with subnormals kept
// (no flush-to-zero). The error-free sums and products and the rounding tests that make the
// results correctly rounded hold only there; under a directed rounding mode about half of the
// results differ in their last bit. The functions do not set the mode themselves, which would
// cost more than they do: the procedures' frames run every body under FloatingPointGuard
// (interface/floating_point_guard.h), which installs that environment whatever the host's, and
// any other caller must call in it.
#pragma once

namespace jq::math {

// The real cube root of x rounded to nearest: the double nearest to x^(1/3) for every double,
// subnormals included. Cbrt(-x) = -Cbrt(x); ±0, ±inf and NaN give themselves (C99 Annex F).
double Cbrt(double x);

}  // namespace jq::math
