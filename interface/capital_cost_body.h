// The body VRK13_SPHXCAPITAL's frame binds: host slots in, CapitalCost, host slots out.
#ifndef JQPROC_INTERFACE_CAPITAL_COST_BODY_H_
#define JQPROC_INTERFACE_CAPITAL_COST_BODY_H_

#include <cstdint>

namespace jq {

// callMode 0 and 4 write costedArea, capitalCost when costLaw is a cost law (it keeps its value
// otherwise) and status 1; any other request gives status 4 and writes nothing else.
void CapitalCostBody(const std::int64_t& callMode, const std::int64_t& costLaw,
                     const std::int64_t& areaBasis, const double& fixedCost,
                     const double& costCoefficient, const double& costExponent,
                     const double& baseShells, const double& shells, const double& baseArea,
                     const double& area, const double& duty, double& capitalCost,
                     double& costedArea, std::int64_t& status) noexcept;

}  // namespace jq

#endif  // JQPROC_INTERFACE_CAPITAL_COST_BODY_H_
