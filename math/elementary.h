// The library's correctly rounded elementary functions: each returns the double nearest to the
// exact mathematical value (ties to even), for every double argument, on every platform.
// Special values follow C99 Annex F.
#pragma once

namespace jq::math {

// Natural logarithm.
double Log(double x);

// x raised to the power y.
double Pow(double x, double y);

// Hyperbolic tangent.
double Tanh(double x);

}  // namespace jq::math
