// Mean temperature difference of one exchanger zone.
#ifndef JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_
#define JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_

#include <cstdint>

namespace jq {

// Real cube root that keeps the sign of its argument: cbrt(x) for x > 0, +0 for either zero,
// -cbrt(|x|) otherwise (a NaN stays NaN).
double SignedCubeRoot(double x);

// Cube-root (Underwood) approximation of the logarithmic mean of two end temperature
// differences: ((cbrt(d1) + cbrt(d2)) / 2)^3 with signed cube roots, so equal differences, a zero
// difference and a temperature cross all give a finite mean. callMode 0 and 4 are served
// (status 1); any other request gives status 4 and leaves meanDifference as it was.
void MeanTemperatureDifference(const std::int64_t& callMode, const double& firstDifference,
                               const double& secondDifference, double& meanDifference,
                               std::int64_t& status);

}  // namespace jq

#endif  // JQPROC_THERMAL_MEAN_TEMPERATURE_DIFFERENCE_H_
