// The gradient of the summed counter-current area by every input of a sizing, by reverse
// differentiation written out by hand: one pass in double forms the breakpoint positions' duties
// and their orders exactly as ExchangerArea does, then one sweep runs back from the summed area
// through the zones (their duties, temperatures, mean differences and coefficients are the plain
// sizing's zones), the transfers of the breakpoints by the inverse lookups, the breakpoints' duty
// coordinates, the enthalpy spans and the end enthalpies' forms to the inputs. The branches are
// those the plain sizing took, as zone_pass::SummedArea follows them, so the partials equal that
// pass's to the rounding of another order of summation. Internal to the thermal layer.
#ifndef JQPROC_THERMAL_SUMMED_AREA_SWEEP_H_
#define JQPROC_THERMAL_SUMMED_AREA_SWEEP_H_

#include <span>
#include <vector>

#include "thermal/exchanger_sizing.h"
#include "thermal/sizing_derivatives.h"
#include "thermal/zone_pass.h"

namespace jq::zone_pass {

// The sweep's working storage, grown on first use and kept: the positions' duties and orders,
// and the adjoints of the positions' duties and temperatures.
struct SweepStorage {
  PassStorage<double> positions;
  std::vector<Position<double>> hotAdjoints;
  std::vector<Position<double>> coldAdjoints;
};

// Writes ∂summedArea/∂x for every input x of `layout` into byInput[x] (at least layout.count
// entries; the inputs the summed area does not read get 0) for the sized, defined exchanger
// `plain` whose branches are recorded. `plain.zones` must still be the zones of that sizing.
void SummedAreaGradient(const SizingInput& input, const SizingInputLayout& layout,
                        const ZoneBranches& branches, const Sizing& plain, SweepStorage& storage,
                        std::span<double> byInput);

}  // namespace jq::zone_pass

#endif  // JQPROC_THERMAL_SUMMED_AREA_SWEEP_H_
