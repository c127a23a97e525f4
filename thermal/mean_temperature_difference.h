// Mean temperature difference of one exchanger zone.
#ifndef JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_
#define JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_

namespace jq {

// Real cube root that keeps the sign of its argument: cbrt(x) for x > 0, +0 for either zero,
// -cbrt(|x|) otherwise (a NaN stays NaN).
double SignedCubeRoot(double x);

// Cube-root (Underwood) approximation of the logarithmic mean of two end temperature
// differences: ((cbrt(d1) + cbrt(d2)) / 2)^3 with signed cube roots, so equal differences, a zero
// difference and a temperature cross all give a finite mean. Symmetric in its arguments; a NaN
// in either gives NaN.
double MeanTemperatureDifference(double firstDifference, double secondDifference);

}  // namespace jq

#endif  // JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_
