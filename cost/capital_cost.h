// Exchanger capital cost.
#ifndef JQPROC_COST_CAPITAL_COST_H_
#define JQPROC_COST_CAPITAL_COST_H_

#include <cstdint>

namespace jq {

// Prices an exchanger. costLaw 1 is the area law (a power law on the area per shell times the
// shell count), 3 the duty law (a power law on the duty plus a fixed term, total basis only);
// areaBasis 1 prices the whole exchanger, anything else only what lies above baseArea and
// baseShells. costedArea, the area the cost is based on, is a smooth maximum of the costed area
// and 0.001 and is written for every served request; capitalCost is left as it was for any other
// cost law. callMode 0 and 4 are served (status 1); any other request gives status 4 and writes
// nothing else.
void CapitalCost(const std::int64_t& callMode, const std::int64_t& costLaw,
                 const std::int64_t& areaBasis, const double& fixedCost,
                 const double& costCoefficient, const double& costExponent,
                 const double& baseShells, const double& shells, const double& baseArea,
                 const double& area, const double& duty, double& capitalCost, double& costedArea,
                 std::int64_t& status);

}  // namespace jq

#endif  // JQPROC_COST_CAPITAL_COST_H_
