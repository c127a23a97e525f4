// Exchanger capital cost.
#ifndef JQPROC_COST_CAPITAL_COST_H_
#define JQPROC_COST_CAPITAL_COST_H_

#include <optional>

#include "math/elementary.h"
#include "math/sqrt.h"

namespace jq {

// How the cost is formed.
enum class CostLaw {
  kArea,  // a power law on the area per shell, times the shells
  kDuty,  // a power law on the duty plus a fixed term
  kNone,  // no cost: only the costed area
};

// What is priced.
enum class AreaBasis {
  kTotal,        // the whole exchanger
  kIncremental,  // only what lies above baseArea and baseShells
};

struct CostInput {
  CostLaw costLaw = CostLaw::kArea;
  AreaBasis areaBasis = AreaBasis::kTotal;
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
  std::optional<double> capitalCost;  // none under CostLaw::kNone
  double costedArea = 0;              // the area the cost is based on
};

namespace cost_detail {

// The double nearest 0.001, not a widened float: the floor of the smooth maximum and of the
// area per shell.
constexpr double kAreaFloor = 0.001;
// (1e-7 in single precision)² taken in double, not 1e-14: keeps the smooth maximum
// differentiable where A = 0.001, and the costed area carries its bits.
constexpr double kSmoothing = double{1e-7f} * double{1e-7f};
static_assert(kSmoothing == 1.000000023372195e-14);
// The area law's scale is 1e-5 in single precision, widened, not the double 1e-5.
constexpr double kAreaLawScale = double{1e-5f};
static_assert(kAreaLawScale == 9.999999747378752e-06);
// A duty in MJ/h is 1000000 / 3600 W; multiplied first, then divided.
constexpr double kDutyScale = 1000000.0;
constexpr double kSecondsPerHour = 3600.0;

}  // namespace cost_detail

// Prices an exchanger. costedArea is a smooth maximum of the costed area and 0.001, computed for
// every cost law. The duty law is defined for the total basis only and costs 0 in the
// incremental one.
//
// Defined here so that it compiles into the procedure's frame in every build: called across
// translation units, the input record the frame stores and this routine reloads added about
// 20 ns to a 35 ns call on this processor.
inline CostResult CapitalCost(const CostInput& input) {
  using namespace cost_detail;
  const bool totalBasis = input.areaBasis == AreaBasis::kTotal;
  double costed = input.area;
  double shellCount = input.shells;
  if (!totalBasis) {
    costed = input.area - input.baseArea;
    const double added = input.shells - input.baseShells;
    // Written so that a NaN difference also gives one shell.
    shellCount = added > 1.0 ? added : 1.0;
  }

  CostResult result;
  // smooth max(A, 0.001) = 0.5 × ((A + 0.001) + √(eps + (A − 0.001)²)), in this order
  const double below = costed - kAreaFloor;
  result.costedArea = 0.5 * ((costed + kAreaFloor) + math::Sqrt(kSmoothing + below * below));

  if (input.costLaw == CostLaw::kArea) {
    double perShell = result.costedArea / shellCount;
    if (!(perShell > kAreaFloor)) perShell = kAreaFloor;
    // Multiplied from left to right.
    result.capitalCost = math::Pow(perShell, input.costExponent) * input.costCoefficient *
                         shellCount * kAreaLawScale;
  } else if (input.costLaw == CostLaw::kDuty) {
    if (totalBasis) {
      const double scaledDuty = (input.duty * kDutyScale) / kSecondsPerHour;
      result.capitalCost =
          math::Pow(scaledDuty, input.costExponent) * input.costCoefficient + input.fixedCost;
    } else {
      result.capitalCost = 0.0;
    }
  }
  return result;
}

}  // namespace jq

#endif  // JQPROC_COST_CAPITAL_COST_H_
