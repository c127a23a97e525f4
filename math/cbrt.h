// The library's correctly rounded cube root.
#pragma once

namespace jq::math {

// The real cube root of x rounded to nearest: the double nearest to x^(1/3) for every double,
// subnormals included. Cbrt(-x) = -Cbrt(x); ±0, ±inf and NaN give themselves (C99 Annex F).
double Cbrt(double x);

}  // namespace jq::math
