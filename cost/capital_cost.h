// Exchanger capital cost.
#ifndef JQPROC_COST_CAPITAL_COST_H_
#define JQPROC_COST_CAPITAL_COST_H_

#include <optional>

#include "math/adjoint.h"
#include "math/elementary.h"
#include "math/gradient.h"
#include "math/sqrt.h"
#include "math/taylor.h"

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

// The inputs with their real ones of the number type T: double, or a number type of math/ for their
// derivatives. The real inputs in this order are the seeds of CapitalCostDerivatives.
template <class T>
struct BasicCostInput {
  CostLaw costLaw = CostLaw::kArea;
  AreaBasis areaBasis = AreaBasis::kTotal;
  T fixedCost = 0;  // added by the duty law
  T costCoefficient = 0;
  T costExponent = 0;
  T baseShells = 0;
  T shells = 0;
  T baseArea = 0;
  T area = 0;
  T duty = 0;  // read by the duty law only
};
using CostInput = BasicCostInput<double>;

template <class T>
struct BasicCostResult {
  std::optional<T> capitalCost;  // none under CostLaw::kNone
  T costedArea = 0;              // the area the cost is based on
};
using CostResult = BasicCostResult<double>;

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
//
// Written once for double and the number types of math/: the branches (the incremental basis's
// one-shell floor, the area per shell's floor) are those the values take.
template <class T>
BasicCostResult<T> CapitalCostOf(const BasicCostInput<T>& input) {
  using namespace cost_detail;
  const bool totalBasis = input.areaBasis == AreaBasis::kTotal;
  T costed = input.area;
  T shellCount = input.shells;
  if (!totalBasis) {
    costed = input.area - input.baseArea;
    const T added = input.shells - input.baseShells;
    // Written so that a NaN difference also gives one shell.
    shellCount = added > 1.0 ? added : T(1.0);
  }

  BasicCostResult<T> result;
  // smooth max(A, 0.001) = 0.5 × ((A + 0.001) + √(eps + (A − 0.001)²)), in this order
  const T below = costed - kAreaFloor;
  result.costedArea = 0.5 * ((costed + kAreaFloor) + math::Sqrt(kSmoothing + below * below));

  if (input.costLaw == CostLaw::kArea) {
    T perShell = result.costedArea / shellCount;
    if (!(perShell > kAreaFloor)) perShell = T(kAreaFloor);
    // Multiplied from left to right.
    result.capitalCost = math::Pow(perShell, input.costExponent) * input.costCoefficient *
                         shellCount * kAreaLawScale;
  } else if (input.costLaw == CostLaw::kDuty) {
    if (totalBasis) {
      const T scaledDuty = (input.duty * kDutyScale) / kSecondsPerHour;
      result.capitalCost =
          math::Pow(scaledDuty, input.costExponent) * input.costCoefficient + input.fixedCost;
    } else {
      result.capitalCost = T(0.0);
    }
  }
  return result;
}

inline CostResult CapitalCost(const CostInput& input) { return CapitalCostOf(input); }

// The number of the cost's real inputs, the seeds of its derivatives, in this order: fixedCost,
// costCoefficient, costExponent, baseShells, shells, baseArea, area, duty.
inline constexpr int kCostInputs = 8;

struct CostDerivatives {
  std::optional<math::Derivatives> capitalCost;  // none under CostLaw::kNone
  math::Derivatives costedArea;
};

// The capital cost and the costed area with their gradients and Hessians (8 × 8, row-major) with
// respect to the real inputs in the order of kCostInputs. Where a floor takes hold (the area per
// shell at 0.001, one shell in the incremental basis) the derivatives are those of the floor.
inline CostDerivatives CapitalCostDerivatives(const CostInput& input) {
  using Number = math::Taylor<kCostInputs>;
  BasicCostInput<Number> seeded;
  seeded.costLaw = input.costLaw;
  seeded.areaBasis = input.areaBasis;
  seeded.fixedCost = Number::Seed(input.fixedCost, 0);
  seeded.costCoefficient = Number::Seed(input.costCoefficient, 1);
  seeded.costExponent = Number::Seed(input.costExponent, 2);
  seeded.baseShells = Number::Seed(input.baseShells, 3);
  seeded.shells = Number::Seed(input.shells, 4);
  seeded.baseArea = Number::Seed(input.baseArea, 5);
  seeded.area = Number::Seed(input.area, 6);
  seeded.duty = Number::Seed(input.duty, 7);
  const BasicCostResult<Number> priced = CapitalCostOf(seeded);
  CostDerivatives result;
  if (priced.capitalCost) result.capitalCost = math::Unpack(*priced.capitalCost);
  result.costedArea = math::Unpack(priced.costedArea);
  return result;
}

}  // namespace jq

#endif  // JQPROC_COST_CAPITAL_COST_H_
