// Table lookups on stream curves and coefficient bands.
//
// A table is a searched array s(1..n) and a result array r(1..n) of doubles. Segment i (i = 1 …
// n−1) holds a point a when, with the tolerance ε = 1.0000000116860974e-07:
//   ascending (direction nonzero): (|a − s(i)| < ε or a > s(i) + ε) and a < s(i+1) − ε;
//   descending (direction 0):      (|a − s(i)| < ε or a < s(i) − ε) and a > s(i+1) + ε.
// Every comparison is strict, so a NaN point is held by no segment. When several segments hold
// a point (only in a table that is not monotone) the last of them gives the value. End rules,
// tested after the segments, override them.
//
// Each routine writes `value` only when one of its rules applies; otherwise `value` keeps what
// it held. With too few entries for any rule (n < 2 for the interpolations, n < 1 for the step
// lookup) no rule applies and no array element is read. Arrays are passed by their first
// element; nothing is checked and nothing is kept between calls.
#ifndef JQPROC_THERMAL_CURVE_LOOKUP_H_
#define JQPROC_THERMAL_CURVE_LOOKUP_H_

#include <cstdint>

namespace jq {

// Tolerance around every tabulated point: the single-precision value of 1e-7 widened to double.
inline constexpr double kLookupTolerance = 1.0000000116860974e-07;

// Linear interpolation of r at a, written with the slope of the segment:
//   value = r(i) + (a − s(i)) × ((r(i+1) − r(i)) / (s(i+1) − s(i))).
// End rules: ascending, a > s(n) − ε extrapolates the last segment, else a < s(1) − ε the first;
// descending, a < s(n) + ε the last, else a > s(1) + ε the first.
void InterpolateCurve(const std::int64_t& direction, const double* result, const double* searched,
                      const std::int64_t& n, const double& a, double& value);

// The same lookup written with the inverse slope, used to go from an enthalpy back to a
// temperature (note that the searched array comes first):
//   value = r(i) + (a − s(i)) / ((s(i+1) − s(i)) / (r(i+1) − r(i))).
// A segment with equal result values has an infinite inverse slope and gives r(i) exactly.
void InvertCurve(const std::int64_t& direction, const double* searched, const double* result,
                 const std::int64_t& n, const double& a, double& value);

// Piecewise-constant lookup: the band that starts at s(i) carries r(i). After the segments, two
// end tests are made in this order: ascending, a < s(1) − ε gives r(1), then a > s(n) − ε gives
// r(n); descending, a > s(1) + ε gives r(1), then a < s(n) + ε gives r(n).
void StepLookup(const std::int64_t& direction, const double* result, const double* searched,
                const std::int64_t& n, const double& a, double& value);

}  // namespace jq

#endif  // JQPROC_THERMAL_CURVE_LOOKUP_H_
