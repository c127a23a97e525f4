// Mean temperature difference of one exchanger zone.
#ifndef JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_
#define JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_

#include "math/adjoint.h"
#include "math/cbrt.h"
#include "math/gradient.h"
#include "math/taylor.h"

namespace jq {

// Real cube root that keeps the sign of its argument: cbrt(x) for x > 0, +0 for either zero,
// -cbrt(|x|) otherwise (a NaN stays NaN). Written once for double and the number types of math/; at
// 0 the derivatives are those of the constant 0.
template <class T>
T SignedCubeRootOf(const T& x) {
  if (x > 0.0) return math::Cbrt(x);
  if (x == 0.0) return T(0.0);
  return -math::Cbrt(math::Abs(x));
}

// Cube-root (Underwood) approximation of the logarithmic mean of two end temperature
// differences: ((cbrt(d1) + cbrt(d2)) / 2)^3 with signed cube roots, so equal differences, a zero
// difference and a temperature cross all give a finite mean. Symmetric in its arguments; a NaN
// in either gives NaN.
template <class T>
T MeanTemperatureDifferenceOf(const T& firstDifference, const T& secondDifference) {
  const T r1 = SignedCubeRootOf(firstDifference);
  const T r2 = SignedCubeRootOf(secondDifference);
  // Added, halved, then cubed as (s · s) · s: equal differences (d, d) give (cbrt d)^3, which may
  // differ from d in its last bits, and the zone areas are fixed to those bits.
  const T s = (r1 + r2) * 0.5;
  return (s * s) * s;
}

// The double versions.
double SignedCubeRoot(double x);
double MeanTemperatureDifference(double firstDifference, double secondDifference);

// The mean temperature difference with its gradient and Hessian with respect to
// (firstDifference, secondDifference). Where a difference is 0 its cube root's slope is
// infinite: the derivatives are those of the branch taken there (the constant 0).
math::Derivatives MeanTemperatureDifferenceDerivatives(double firstDifference,
                                                       double secondDifference);

}  // namespace jq

#endif  // JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_
