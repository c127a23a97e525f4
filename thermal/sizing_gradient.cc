#include "thermal/sizing_gradient.h"

#include <array>
#include <cstddef>

#include "math/gradient.h"
#include "thermal/shell_count.h"
#include "thermal/summed_area_sweep.h"

namespace jq {
namespace {

// The shell stage's argument (its lane in kShellStageInputs' order) that each of the ten scalars
// is, or 0 for none: the area is argument 0 and no scalar.
constexpr std::array<std::size_t, kSizingScalars> kShellArgument{0, 1, 2, 3, 4, 0, 0, 0, 5, 6};

// A result f of the shell stage by the seeds, from its gradient by the stage's arguments and the
// summed area's by every input: ∂f/∂s = f_area ∂area/∂s + f_k where s is the stage's argument k.
// A seed beyond the inputs has no partial.
void Chain(const math::Gradient<kShellStageLanes>& f, std::span<const double> areaByInput,
           std::span<const std::size_t> seeds, std::span<double> gradient) {
  if (gradient.empty()) return;
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    const std::size_t s = seeds[k];
    double g = f.gradient[0] * (s < areaByInput.size() ? areaByInput[s] : 0.0);
    if (s < kSizingScalars && kShellArgument[s] != 0) g += f.gradient[kShellArgument[s]];
    gradient[k] = g;
  }
}

}  // namespace

void WriteSizingGradients(const SizingInput& input, const SizingInputLayout& layout,
                          const zone_pass::ZoneBranches& branches, const Sizing& plain,
                          std::span<const std::size_t> seeds, const SizingDerivativeOutput& output,
                          SizingGradientStorage& storage) {
  std::vector<double>& byInput = storage.summedAreaByInput;
  if (byInput.size() < layout.count) byInput.resize(layout.count);
  const std::span<double> area = std::span(byInput).first(layout.count);
  zone_pass::SummedAreaGradient(input, layout, branches, plain, storage.sweep, area);
  const ShellStageGradients shell =
      ShellResultsGradient(plain.summedArea, input.ends, input.minCorrectionFactor,
                           input.maxShellArea, input.integerShells, plain.shells);
  Chain(shell.exchangerArea, area, seeds, output.areaGradient);
  Chain(shell.totalShells, area, seeds, output.shellsGradient);
}

}  // namespace jq
