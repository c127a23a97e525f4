/*
 * Gates a costing request on callMode, hands the host's slots by name to CapitalCost, and copies
 * the result back through the output references; no state is kept between calls.
 */
#include "interface/capital_cost_body.h"

#include "cost/capital_cost.h"

namespace jq {

void CapitalCostBody(const std::int64_t& callMode, const std::int64_t& costLaw,
                     const std::int64_t& areaBasis, const double& fixedCost,
                     const double& costCoefficient, const double& costExponent,
                     const double& baseShells, const double& shells, const double& baseArea,
                     const double& area, const double& duty, double& capitalCost,
                     double& costedArea, std::int64_t& status) noexcept {
  // Clearing the bit of value 4 leaves zero only for 0 and 4: 3 stays 3 and 5 becomes 1, so both
  // are refused, although AreaBody accepts 3.
  if ((callMode & ~std::int64_t{4}) != 0) {
    status = 4;
    return;
  }
  const CostResult result = CapitalCost({.costLaw = costLaw,
                                         .areaBasis = areaBasis,
                                         .fixedCost = fixedCost,
                                         .costCoefficient = costCoefficient,
                                         .costExponent = costExponent,
                                         .baseShells = baseShells,
                                         .shells = shells,
                                         .baseArea = baseArea,
                                         .area = area,
                                         .duty = duty});
  costedArea = result.costedArea;
  // An empty result leaves the host's slot untouched, yet status still becomes 1, so status alone
  // does not show that a cost was written.
  if (result.capitalCost) capitalCost = *result.capitalCost;
  status = 1;
}

}  // namespace jq
