#include "thermal/sizing_gradient.h"

#include <array>
#include <cstddef>

#include "math/adjoint.h"
#include "math/gradient.h"
#include "thermal/shell_count.h"
#include "thermal/zone_pass.h"

namespace jq {
namespace {

// Input i as the forward pass's seed slot[i], or a constant.
template <int N>
struct ForwardSeeding {
  std::span<const int> slot;
  math::Gradient<N> operator()(std::size_t input, double v) const {
    const int k = slot[input];
    return k < 0 ? math::Gradient<N>(v) : math::Gradient<N>::Seed(v, k);
  }
  bool Seeded(std::size_t input) const { return slot[input] >= 0; }
};

// Input i as an input of the tape at its position slot[i], or a constant. An input read more
// than once is registered each time; the sweep adds its partials.
struct TapeSeeding {
  std::span<const int> slot;
  math::Tape* tape;
  math::Adjoint operator()(std::size_t input, double v) const {
    const int k = slot[input];
    return k < 0 ? math::Adjoint(v) : tape->Input(v, static_cast<std::size_t>(k));
  }
  bool Seeded(std::size_t input) const { return slot[input] >= 0; }
};

// The shell stage's arguments after the area, as inputs, in the order of kShellStageInputs.
constexpr std::array<SizingScalar, kShellStageInputs - 1> kShellArguments{
    SizingScalar::kHotInlet,   SizingScalar::kHotOutlet,           SizingScalar::kColdInlet,
    SizingScalar::kColdOutlet, SizingScalar::kMinCorrectionFactor, SizingScalar::kMaxShellArea};

// A result f of the shell stage by the seeds, from its gradient by the stage's arguments and the
// summed area's by the seeds: ∂f/∂s = f_area ∂area/∂s + f_k where s is the stage's argument k.
// The terms are added in the order of the stage's arguments, as the second-order chain of the
// Taylor pass adds them.
void Chain(const math::Gradient<kShellStageLanes>& f, std::span<const double> areaGradient,
           std::span<const int> slot, std::span<double> gradient) {
  if (gradient.empty()) return;
  for (std::size_t k = 0; k < areaGradient.size(); ++k) {
    gradient[k] = f.gradient[0] * areaGradient[k];
  }
  for (std::size_t j = 0; j < kShellArguments.size(); ++j) {
    const int k = slot[static_cast<std::size_t>(kShellArguments[j])];
    if (k >= 0) gradient[static_cast<std::size_t>(k)] += f.gradient[j + 1];
  }
}

}  // namespace

void WriteSizingGradients(const SizingInput& input, const SizingInputLayout& layout,
                          const zone_pass::ZoneBranches& branches, const Sizing& plain,
                          std::span<const std::size_t> seeds, const SizingDerivativeOutput& output,
                          std::span<int> slot, SizingGradientStorage& storage) {
  const std::size_t m = seeds.size();
  std::vector<double>& areaGradient = storage.summedAreaGradient;
  areaGradient.assign(m, 0.0);
  const auto place = [&](std::span<const std::size_t> positions) {
    for (std::size_t l = 0; l < positions.size(); ++l) {
      if (seeds[positions[l]] < slot.size()) slot[seeds[positions[l]]] = static_cast<int>(l);
    }
  };
  const auto clear = [&]() {
    for (std::size_t s : seeds) {
      if (s < slot.size()) slot[s] = -1;
    }
  };
  if (m <= kForwardSeeds) {
    // The summed area does not depend on the shell limits: they take no lane of the pass.
    std::array<std::size_t, kForwardSeeds> positions{};
    std::size_t lanes = 0;
    for (std::size_t k = 0; k < m; ++k) {
      if (seeds[k] != static_cast<std::size_t>(SizingScalar::kMinCorrectionFactor) &&
          seeds[k] != static_cast<std::size_t>(SizingScalar::kMaxShellArea)) {
        positions[lanes++] = k;
      }
    }
    const std::span<const std::size_t> used(positions.data(), lanes);
    place(used);
    const auto forward = [&]<int N>(zone_pass::PassStorage<math::Gradient<N>>& pass) {
      ForwardSeeding<N> seed{slot};
      const math::Gradient<N> area = zone_pass::SummedArea<math::Gradient<N>>(
          input, layout, branches, plain.zones, pass, seed);
      for (std::size_t l = 0; l < used.size(); ++l) areaGradient[used[l]] = area.gradient[l];
    };
    if (lanes <= 4) {
      forward(storage.small);
    } else if (lanes <= 8) {
      forward(storage.medium);
    } else {
      forward(storage.forward);
    }
    clear();
  } else {
    for (std::size_t k = 0; k < m; ++k) {
      if (seeds[k] < slot.size()) slot[seeds[k]] = static_cast<int>(k);
    }
    storage.tape.Clear();
    TapeSeeding seed{slot, &storage.tape};
    const math::Adjoint area = zone_pass::SummedArea<math::Adjoint>(
        input, layout, branches, plain.zones, storage.reverse, seed);
    storage.tape.Sweep(area, areaGradient);
    clear();
  }
  const BasicShellCount<math::Gradient<kShellStageLanes>> shell =
      ShellCountGradient(plain.summedArea, input.ends, input.minCorrectionFactor,
                         input.maxShellArea, input.integerShells);
  for (std::size_t k = 0; k < m; ++k) {
    if (seeds[k] < slot.size()) slot[seeds[k]] = static_cast<int>(k);
  }
  Chain(shell.exchangerArea, areaGradient, slot, output.areaGradient);
  Chain(shell.totalShells, areaGradient, slot, output.shellsGradient);
  clear();
}

}  // namespace jq
