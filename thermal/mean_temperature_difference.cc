#include "thermal/mean_temperature_difference.h"

#include <cmath>

#include "math/cbrt.h"

namespace jq {

double SignedCubeRoot(double x) {
  if (x > 0.0) return math::Cbrt(x);
  if (x == 0.0) return 0.0;
  return -math::Cbrt(std::fabs(x));
}

double MeanTemperatureDifference(double firstDifference, double secondDifference) {
  const double r1 = SignedCubeRoot(firstDifference);
  const double r2 = SignedCubeRoot(secondDifference);
  // Added, halved, then cubed as (s · s) · s: equal differences (d, d) give (cbrt d)^3, which may
  // differ from d in its last bits, and the zone areas are fixed to those bits.
  const double s = (r1 + r2) * 0.5;
  return (s * s) * s;
}

}  // namespace jq
