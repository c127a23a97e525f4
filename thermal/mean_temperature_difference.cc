/*
 * Instantiates the header's templates on double for plain values and on two-seed Taylor numbers
 * for derivatives.
 */
#include "thermal/mean_temperature_difference.h"

namespace jq {

double SignedCubeRoot(double x) { return SignedCubeRootOf(x); }

double MeanTemperatureDifference(double firstDifference, double secondDifference) {
  // For 8 and 1 the roots are 2 and 1, giving 1.5³ = 3.375.
  return MeanTemperatureDifferenceOf(firstDifference, secondDifference);
}

math::Derivatives MeanTemperatureDifferenceDerivatives(double firstDifference,
                                                       double secondDifference) {
  using Number = math::Taylor<2>;
  // The seed indices fix the derivatives' order: firstDifference 0, secondDifference 1.
  return math::Unpack(MeanTemperatureDifferenceOf(Number::Seed(firstDifference, 0),
                                                  Number::Seed(secondDifference, 1)));
}

}  // namespace jq
