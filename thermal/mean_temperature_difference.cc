#include "thermal/mean_temperature_difference.h"

#include <cmath>

namespace jq {

double SignedCubeRoot(double x) {
  if (x > 0.0) return std::cbrt(x);
  if (x == 0.0) return 0.0;
  return -std::cbrt(std::fabs(x));
}

void MeanTemperatureDifference(const std::int64_t& callMode, const double& firstDifference,
                               const double& secondDifference, double& meanDifference,
                               std::int64_t& status) {
  // Only 0 and 4 are served: callMode with the bit of value 4 cleared must be zero.
  if ((callMode & ~std::int64_t{4}) != 0) {
    status = 4;
    return;
  }
  const double r1 = SignedCubeRoot(firstDifference);
  const double r2 = SignedCubeRoot(secondDifference);
  // mean = s^3 with s the mean of the two cube roots
  const double s = (r1 + r2) * 0.5;
  meanDifference = (s * s) * s;
  status = 1;
}

}  // namespace jq
