// The library's correctly rounded elementary functions: each returns the double nearest to the
// exact mathematical value (ties to even), for every double argument, on every platform.
// Special values follow C99 Annex F.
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

// Natural logarithm.
double Log(double x);

// x raised to the power y.
double Pow(double x, double y);

// Hyperbolic tangent.
double Tanh(double x);

}  // namespace jq::math
