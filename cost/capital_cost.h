// Exchanger capital cost.
#ifndef JQPROC_COST_CAPITAL_COST_H_
#define JQPROC_COST_CAPITAL_COST_H_

#include <cstdint>
#include <optional>

namespace jq {

// costLaw codes; any other code computes no cost.
inline constexpr std::int64_t kAreaLaw = 1;  // a power law on the area per shell, times shells
inline constexpr std::int64_t kDutyLaw = 3;  // a power law on the duty plus a fixed term
// areaBasis code of the total basis; any other code prices only what lies above baseArea and
// baseShells (the incremental basis).
inline constexpr std::int64_t kTotalBasis = 1;

struct CostInput {
  std::int64_t costLaw = kAreaLaw;
  std::int64_t areaBasis = kTotalBasis;
  double fixedCost = 0;  // added by the duty law
  double costCoefficient = 0;
  double costExponent = 0;
  double baseShells = 0;
  double shells = 0;
  double baseArea = 0;
  double area = 0;
  double duty = 0;  // read by the duty law only
};

struct CostResult {
  std::optional<double> capitalCost;  // none under a code that is no cost law
  double costedArea = 0;              // the area the cost is based on
};

// Prices an exchanger. costedArea is a smooth maximum of the costed area and 0.001, computed for
// every cost law. The duty law is defined for the total basis only and costs 0 in the
// incremental one.
CostResult CapitalCost(const CostInput& input);

}  // namespace jq

#endif  // JQPROC_COST_CAPITAL_COST_H_
