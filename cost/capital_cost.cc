/*
 * Prices an exchanger from its area per shell or from its duty, writing through reference
 * parameters; a refused callMode returns before either output is touched.
 */
#include "cost/capital_cost.h"

#include <cmath>

namespace jq {
namespace {

constexpr double kAreaFloor = 0.001;
// (1e-7f)^2 taken in double: keeps the smooth maximum differentiable where A = 0.001.
constexpr double kSmoothing = 1.000000023372195e-14;
constexpr double kAreaLawScale = 9.999999747378752e-06;  // 1e-5f widened

}  // namespace

void CapitalCost(const std::int64_t& callMode, const std::int64_t& costLaw,
                 const std::int64_t& areaBasis, const double& fixedCost,
                 const double& costCoefficient, const double& costExponent,
                 const double& baseShells, const double& shells, const double& baseArea,
                 const double& area, const double& duty, double& capitalCost, double& costedArea,
                 std::int64_t& status) {
  // Only 0 and 4 pass: 5 with the bit of value 4 cleared leaves 1 and is refused.
  if ((callMode & ~std::int64_t{4}) != 0) {
    status = 4;
    return;
  }

  const bool totalBasis = areaBasis == 1;
  double costed = area;
  double shellCount = shells;
  if (!totalBasis) {
    costed = area - baseArea;
    const double added = shells - baseShells;
    // Going from 3 to 5 shells counts 2; no increase, or a NaN difference, counts 1, which keeps
    // the divisor below positive.
    shellCount = added > 1.0 ? added : 1.0;
  }

  // smooth max(A, 0.001) = (A + 0.001 + sqrt(eps + (A - 0.001)^2)) / 2
  const double below = costed - kAreaFloor;
  const double smoothed = 0.5 * ((costed + kAreaFloor) + std::sqrt(kSmoothing + below * below));
  costedArea = smoothed;

  if (costLaw == 1) {
    double perShell = smoothed / shellCount;
    // The negated test also sends NaN to the floor; 0.001 over 4 shells gives 0.00025 and is
    // raised to 0.001.
    if (!(perShell > kAreaFloor)) perShell = kAreaFloor;
    capitalCost = std::pow(perShell, costExponent) * costCoefficient * shellCount * kAreaLawScale;
  } else if (costLaw == 3) {
    if (totalBasis) {
      const double scaledDuty = (duty * 1000000.0) / 3600.0;
      capitalCost = std::pow(scaledDuty, costExponent) * costCoefficient + fixedCost;
    } else {
      capitalCost = 0.0;
    }
  }
  // A costLaw other than 1 or 3 also ends here, with capitalCost left as the caller passed it.
  status = 1;
}

}  // namespace jq
