// The fixed-point fallbacks of Log, Tanh and Pow, for the arguments whose double-double value
// lies too close to a rounding boundary to round: 256 fractional bits first, then 512 should
// those not settle the rounding either, then (Log, Tanh) the 512-bit value rounded as it is. No
// argument is known that gets past the first stage; skipped_stages = k treats the first k stages
// as unsettled, so that the tests reach each later one (the functions pass 0).
#pragma once

namespace jq::math::detail {

// log x, x > 0 finite.
double LogHardCase(double x, int skipped_stages = 0);
// tanh a, 2^-27 <= a < 19.1.
double TanhHardCase(double a, int skipped_stages = 0);
// |x|^y with the sign negative gives, for ax = |x| > 0 finite and y finite non-zero.
double PowHardCase(double ax, double y, bool negative, int skipped_stages = 0);

}  // namespace jq::math::detail
