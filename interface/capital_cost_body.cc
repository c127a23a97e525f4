/*
 * Gates a costing request on callMode, turns the host's law and basis codes into the core's
 * enumerations, and stores the computed result through references to the host's slots.
 */
#include "interface/capital_cost_body.h"

#include "cost/capital_cost.h"
#include "interface/host_codes.h"

namespace jq {

void CapitalCostBody(const std::int64_t& callMode, const std::int64_t& costLaw,
                     const std::int64_t& areaBasis, const double& fixedCost,
                     const double& costCoefficient, const double& costExponent,
                     const double& baseShells, const double& shells, const double& baseArea,
                     const double& area, const double& duty, double& capitalCost,
                     double& costedArea, std::int64_t& status) noexcept {
  // Tested before any other slot is read; callMode 5, for example, leaves 1 once the bit of value
  // 4 is cleared, so it is refused.
  if (!OutputsRequested(callMode)) {
    status = kStatusRefused;
    return;
  }
  // Unknown selectors are not refused: costLaw 2 becomes CostLaw::kNone and areaBasis 0 becomes
  // AreaBasis::kIncremental, and the call still ends in kStatusDone.
  const CostResult result = CapitalCost({.costLaw = CostLawOf(costLaw),
                                         .areaBasis = AreaBasisOf(areaBasis),
                                         .fixedCost = fixedCost,
                                         .costCoefficient = costCoefficient,
                                         .costExponent = costExponent,
                                         .baseShells = baseShells,
                                         .shells = shells,
                                         .baseArea = baseArea,
                                         .area = area,
                                         .duty = duty});
  costedArea = result.costedArea;
  // Status does not tell whether a cost was stored, so an old value here can accompany status 1.
  if (result.capitalCost) capitalCost = *result.capitalCost;
  status = kStatusDone;
}

}  // namespace jq
