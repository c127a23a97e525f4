// The gradient-only derivative pass of the exchanger sizing: the first partial derivatives of the
// exchanger area and the total shells, without their Hessians, at a small multiple of the plain
// sizing's cost. One reverse sweep in double gives the summed area's partials by every input
// (zone_pass::SummedAreaGradient), whatever the seeds, and the shell stage's own gradient
// (math::Gradient over its seven inputs) is chained onto it. Internal to the thermal layer:
// ExchangerAreaDerivatives chooses it for a request without a Hessian.
#ifndef JQPROC_THERMAL_SIZING_GRADIENT_H_
#define JQPROC_THERMAL_SIZING_GRADIENT_H_

#include <cstddef>
#include <span>
#include <vector>

#include "thermal/exchanger_sizing.h"
#include "thermal/sizing_derivatives.h"
#include "thermal/summed_area_sweep.h"
#include "thermal/zone_pass.h"

namespace jq {

// The gradient pass's working storage, grown on first use and kept.
struct SizingGradientStorage {
  zone_pass::SweepStorage sweep;
  std::vector<double> summedAreaByInput;  // by every input of the layout
};

// Writes the gradients of `output` (its Hessian spans are not read) for the sized exchanger
// `plain` (sized and defined, its zones still those of the sizing), whose branches are recorded.
void WriteSizingGradients(const SizingInput& input, const SizingInputLayout& layout,
                          const zone_pass::ZoneBranches& branches, const Sizing& plain,
                          std::span<const std::size_t> seeds, const SizingDerivativeOutput& output,
                          SizingGradientStorage& storage);

}  // namespace jq

#endif  // JQPROC_THERMAL_SIZING_GRADIENT_H_
