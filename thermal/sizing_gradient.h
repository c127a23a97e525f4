// The gradient-only derivative pass of the exchanger sizing: the first partial derivatives of the
// exchanger area and the total shells, without their Hessians, at a small multiple of the plain
// sizing's cost. Few seeds go forward on math::Gradient, many backward on a tape
// (math::Adjoint), and the shell stage's own gradient (math::Gradient over its seven inputs) is
// chained onto the summed area's. Internal to the thermal layer: ExchangerAreaDerivatives
// chooses it for a request without a Hessian.
#ifndef JQPROC_THERMAL_SIZING_GRADIENT_H_
#define JQPROC_THERMAL_SIZING_GRADIENT_H_

#include <cstddef>
#include <span>
#include <vector>

#include "math/adjoint.h"
#include "math/gradient.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/sizing_derivatives.h"
#include "thermal/zone_pass.h"

namespace jq {

// At most this many seeds go forward; more are swept backward from a tape.
inline constexpr std::size_t kForwardSeeds = 10;

// The gradient pass's working storage, grown on first use and kept.
struct SizingGradientStorage {
  zone_pass::PassStorage<math::Gradient<4>> small;
  zone_pass::PassStorage<math::Gradient<8>> medium;
  zone_pass::PassStorage<math::Gradient<kForwardSeeds>> forward;
  zone_pass::PassStorage<math::Adjoint> reverse;
  math::Tape tape;
  std::vector<double> summedAreaGradient;
};

// Writes the gradients of `output` (its Hessian spans are not read) for the sized exchanger
// `plain` (sized and defined), whose branches are recorded; `slot` maps every input to -1 and is
// left so.
void WriteSizingGradients(const SizingInput& input, const SizingInputLayout& layout,
                          const zone_pass::ZoneBranches& branches, const Sizing& plain,
                          std::span<const std::size_t> seeds, const SizingDerivativeOutput& output,
                          std::span<int> slot, SizingGradientStorage& storage);

}  // namespace jq

#endif  // JQPROC_THERMAL_SIZING_GRADIENT_H_
