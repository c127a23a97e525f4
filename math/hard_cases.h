// The fixed-point fallbacks of Log, Tanh and Pow, for the arguments whose double-double value
// lies too close to a rounding boundary to round: 256 fractional bits first, then 512 should
// those not settle the rounding either, then (Log, Tanh) the 512-bit value rounded as it is. No
// argument is known that gets past the first stage; skipped_stages = k treats the first k stages
// as unsettled, so that the tests reach each later one (the functions pass 0). And Pow's
// exactness test, which only exact midpoints and near misses within 2^-240 of one reach, so
// that the tests can try each of its cases directly.
#pragma once

#include <cstdint>

namespace jq::math::detail {

// log x, x > 0 finite.
double LogHardCase(double x, int skipped_stages = 0);
// tanh a, 2^-27 <= a < 19.1.
double TanhHardCase(double a, int skipped_stages = 0);
// |x|^y with the sign negative gives, for ax = |x| > 0 finite and y finite non-zero.
double PowHardCase(double ax, double y, bool negative, int skipped_stages = 0);

// odd 2^exponent, odd an integer (for a finite double, below 2^53).
struct OddScaled {
  std::uint64_t odd;
  int exponent;
};
// Whether ax^y equals target exactly, for ax > 0 finite and y finite non-zero.
bool PowerEquals(double ax, double y, OddScaled target);

}  // namespace jq::math::detail
