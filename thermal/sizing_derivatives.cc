#include "thermal/sizing_derivatives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <tuple>
#include <vector>

#include "math/taylor.h"
#include "thermal/shell_count.h"
#include "thermal/sizing_gradient.h"
#include "thermal/zone_pass.h"

namespace jq {
namespace {

// The Taylor sizes a pass runs with: the smallest that holds a request's seeds, up to the
// largest; more seeds than that are taken in blocks.
template <int N>
using Number = math::Taylor<N>;
constexpr int kLargest = 16;
// Seeds per block when the Hessian of more seeds than kLargest is asked for: each pass carries
// two blocks, so every pair of blocks meets in one pass.
constexpr std::size_t kHessianBlock = kLargest / 2;

template <class... Storages>
struct PassStorages {
  std::tuple<Storages...> storages;
  template <class T>
  zone_pass::PassStorage<T>& For() {
    return std::get<zone_pass::PassStorage<T>>(storages);
  }
};

}  // namespace

struct SizingDerivativeWorkspace::Storage {
  std::vector<std::size_t> hotPoints;
  std::vector<std::size_t> coldPoints;
  // The local seed of each input in the current pass, −1 for a constant.
  std::vector<int> slot;
  // The positions (in the request's seeds) of the inputs with partials.
  std::vector<std::size_t> live;
  PassStorages<zone_pass::PassStorage<Number<2>>, zone_pass::PassStorage<Number<4>>,
               zone_pass::PassStorage<Number<8>>, zone_pass::PassStorage<Number<10>>,
               zone_pass::PassStorage<Number<16>>>
      passes;
  SizingGradientStorage gradients;
};

SizingDerivativeWorkspace::SizingDerivativeWorkspace() : storage_(std::make_unique<Storage>()) {}
SizingDerivativeWorkspace::~SizingDerivativeWorkspace() = default;

SizingInputLayout LayoutOf(const SizingInput& input) {
  const std::size_t nh = std::min(input.hot.temperatures.size(), input.hot.enthalpies.size());
  const std::size_t nc = std::min(input.cold.temperatures.size(), input.cold.enthalpies.size());
  const std::size_t hb =
      std::min(input.hotBands.temperatures.size(), input.hotBands.coefficients.size());
  const std::size_t cb =
      std::min(input.coldBands.temperatures.size(), input.coldBands.coefficients.size());
  SizingInputLayout layout{};
  layout.hotTemperatures = kSizingScalars;
  layout.hotEnthalpies = layout.hotTemperatures + nh;
  layout.coldTemperatures = layout.hotEnthalpies + nh;
  layout.coldEnthalpies = layout.coldTemperatures + nc;
  layout.hotBandTemperatures = layout.coldEnthalpies + nc;
  layout.hotBandCoefficients = layout.hotBandTemperatures + hb;
  layout.coldBandTemperatures = layout.hotBandCoefficients + hb;
  layout.coldBandCoefficients = layout.coldBandTemperatures + cb;
  layout.count = layout.coldBandCoefficients + cb;
  return layout;
}

std::span<const std::size_t> ScalarSeeds() {
  static constexpr std::array<std::size_t, kSizingScalars> kSeeds{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  return kSeeds;
}

namespace {

// Input i as the pass's seed slot[i], or a constant.
template <int N>
struct SlotSeeding {
  std::span<const int> slot;
  Number<N> operator()(std::size_t input, double v) const {
    const int k = slot[input];
    return k < 0 ? Number<N>(v) : Number<N>::Seed(v, k);
  }
  bool Seeded(std::size_t input) const { return slot[input] >= 0; }
};

struct Request {
  const SizingInput& input;
  const SizingInputLayout& layout;
  const zone_pass::ZoneBranches& branches;
  std::span<const Zone> zones;
  const ShellStageResults& shell;
  std::span<const std::size_t> seeds;
  const SizingDerivativeOutput& output;
};

// The shell stage's arguments after the area, as inputs.
constexpr std::array<SizingScalar, kShellStageInputs - 1> kShellInputs{
    SizingScalar::kHotInlet,   SizingScalar::kHotOutlet,           SizingScalar::kColdInlet,
    SizingScalar::kColdOutlet, SizingScalar::kMinCorrectionFactor, SizingScalar::kMaxShellArea};

// Whether an input enters the shell stage alone: the shell limits.
bool EntersShellStageOnly(std::size_t input) {
  return input == static_cast<std::size_t>(SizingScalar::kMinCorrectionFactor) ||
         input == static_cast<std::size_t>(SizingScalar::kMaxShellArea);
}

// The next smaller Taylor size a pass runs with, 0 below the smallest.
constexpr int SmallerSize(int n) { return n > 10 ? 10 : n > 8 ? 8 : n > 4 ? 4 : n > 2 ? 2 : 0; }

// The summed area on Number<N> by a zone pass on the smaller Number<Z> that carries only the
// seeds reaching the zones: the shell limits' partials of the summed area are zero, and every
// other entry is formed by the same expressions whatever the size.
template <int N, int Z>
Number<N> SummedAreaWithoutShellLimits(const Request& request,
                                       std::span<const std::size_t> positions,
                                       SizingDerivativeWorkspace::Storage& storage) {
  std::vector<int>& slot = storage.slot;
  // at[z]: the pass's seed of the zone pass's seed z.
  std::array<int, Z> at{};
  int z = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t input = request.seeds[positions[k]];
    if (input >= slot.size()) continue;
    if (EntersShellStageOnly(input)) {
      slot[input] = -1;
    } else {
      at[static_cast<std::size_t>(z)] = static_cast<int>(k);
      slot[input] = z++;
    }
  }
  SlotSeeding<Z> zoneSeed{slot};
  const Number<Z> small = zone_pass::SummedArea<Number<Z>>(
      request.input, request.layout, request.branches, request.zones,
      storage.passes.template For<Number<Z>>(), zoneSeed);
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t input = request.seeds[positions[k]];
    if (input < slot.size()) slot[input] = static_cast<int>(k);
  }
  Number<N> area(small.value);
  for (int i = 0; i < z; ++i) {
    const auto ai = static_cast<std::size_t>(at[static_cast<std::size_t>(i)]);
    area.gradient[ai] = small.gradient[static_cast<std::size_t>(i)];
    for (int j = 0; j <= i; ++j) {
      const int aj = at[static_cast<std::size_t>(j)];
      area.hessian[static_cast<std::size_t>(Number<N>::Index(aj, static_cast<int>(ai)))] =
          small.Second(j, i);
    }
  }
  return area;
}

// One pass with the seeds seeds[positions[k]] as local seeds k.
template <int N>
void RunPass(const Request& request, std::span<const std::size_t> positions,
             SizingDerivativeWorkspace::Storage& storage) {
  std::vector<int>& slot = storage.slot;
  std::size_t reachingZones = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t input = request.seeds[positions[k]];
    if (input < slot.size()) slot[input] = static_cast<int>(k);
    if (input < slot.size() && !EntersShellStageOnly(input)) ++reachingZones;
  }
  SlotSeeding<N> seed{slot};
  Number<N> area;
  constexpr int kSmaller = SmallerSize(N);
  bool summed = false;
  if constexpr (kSmaller > 0) {
    if (reachingZones <= static_cast<std::size_t>(kSmaller)) {
      area = SummedAreaWithoutShellLimits<N, kSmaller>(request, positions, storage);
      summed = true;
    }
  }
  if (!summed) {
    area = zone_pass::SummedArea<Number<N>>(request.input, request.layout, request.branches,
                                            request.zones, storage.passes.template For<Number<N>>(),
                                            seed);
  }
  std::array<int, kShellStageInputs - 1> argumentSeeds{};
  for (std::size_t k = 0; k < kShellInputs.size(); ++k) {
    argumentSeeds[k] = slot[static_cast<std::size_t>(kShellInputs[k])];
  }
  const std::size_t m = request.seeds.size();
  const SizingDerivativeOutput& out = request.output;
  zone_pass::ThroughShellStage(request.shell.exchangerArea, area, argumentSeeds, positions, m,
                               out.areaGradient, out.areaHessian);
  zone_pass::ThroughShellStage(request.shell.totalShells, area, argumentSeeds, positions, m,
                               out.shellsGradient, out.shellsHessian);
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t input = request.seeds[positions[k]];
    if (input < slot.size()) slot[input] = -1;
  }
}

// Whether the results' partials by `seed` are zero whatever the exchanger: an index beyond the
// inputs, a band temperature (the coefficients are steps in it), a table or the overall
// coefficient the coefficient source does not read.
bool HasNoPartials(const SizingInput& input, const SizingInputLayout& layout, std::size_t seed) {
  const bool bands = input.coefficientSource == CoefficientSource::kBandTables;
  const bool given = input.coefficientSource == CoefficientSource::kGivenOverall;
  const auto within = [seed](std::size_t from, std::size_t to) {
    return seed >= from && seed < to;
  };
  if (seed >= layout.count) return true;
  if (within(layout.hotBandTemperatures, layout.hotBandCoefficients) ||
      within(layout.coldBandTemperatures, layout.coldBandCoefficients)) {
    return true;
  }
  if (within(layout.hotBandCoefficients, layout.coldBandTemperatures) ||
      within(layout.coldBandCoefficients, layout.count)) {
    return !bands;
  }
  return seed == static_cast<std::size_t>(SizingScalar::kOverallCoefficient) && !given;
}

// A pass of the smallest size that holds `positions`.
void RunSized(const Request& request, std::span<const std::size_t> positions,
              SizingDerivativeWorkspace::Storage& storage) {
  const std::size_t n = positions.size();
  if (n <= 2) return RunPass<2>(request, positions, storage);
  if (n <= 4) return RunPass<4>(request, positions, storage);
  if (n <= 8) return RunPass<8>(request, positions, storage);
  if (n <= 10) return RunPass<10>(request, positions, storage);
  return RunPass<16>(request, positions, storage);
}

}  // namespace

Sizing ExchangerAreaDerivatives(const SizingInput& input, ZoneWorkspace& workspace,
                                SizingDerivativeWorkspace& derivativeWorkspace,
                                std::span<const std::size_t> seeds,
                                const SizingDerivativeOutput& output) {
  const Sizing plain = ExchangerArea(input, workspace);
  if (plain.outcome != SizingOutcome::kSized || std::isnan(plain.exchangerArea) ||
      std::isnan(plain.totalShells) || seeds.empty()) {
    return plain;
  }
  SizingDerivativeWorkspace::Storage& storage = derivativeWorkspace.storage();
  const SizingInputLayout layout = LayoutOf(input);
  storage.hotPoints.resize(std::max(storage.hotPoints.size(), input.hot.temperatures.size()));
  storage.coldPoints.resize(std::max(storage.coldPoints.size(), input.cold.temperatures.size()));
  zone_pass::ZoneBranches branches;
  branches.hotPoints = storage.hotPoints;
  branches.coldPoints = storage.coldPoints;
  if (!zone_pass::RecordBranches(input, branches)) return plain;
  // Without a Hessian: the gradient-only pass.
  if (output.areaHessian.empty() && output.shellsHessian.empty()) {
    WriteSizingGradients(input, layout, branches, plain, seeds, output, storage.gradients);
    return plain;
  }
  storage.slot.assign(layout.count, -1);

  const ShellStageResults shell =
      ShellResultsTaylor(plain.summedArea, input.ends, input.minCorrectionFactor,
                         input.maxShellArea, input.integerShells);
  const Request request{input, layout, branches, plain.zones, shell, seeds, output};
  const std::size_t m = seeds.size();
  // The seeds with partials, carried by the passes; the others' entries stay 0.
  std::vector<std::size_t>& live = storage.live;
  live.clear();
  for (std::size_t k = 0; k < m; ++k) {
    if (!HasNoPartials(input, layout, seeds[k])) live.push_back(k);
  }
  const auto clear = [](std::span<double> entries, std::size_t count) {
    if (!entries.empty()) std::fill_n(entries.begin(), count, 0.0);
  };
  clear(output.areaGradient, m);
  clear(output.areaHessian, m * m);
  clear(output.shellsGradient, m);
  clear(output.shellsHessian, m * m);
  const std::size_t n = live.size();
  if (n <= static_cast<std::size_t>(kLargest)) {
    if (n > 0) RunSized(request, live, storage);
    return plain;
  }
  std::array<std::size_t, kLargest> positions{};
  const auto block = [&](std::size_t begin, std::size_t count, std::size_t at) {
    std::copy_n(live.begin() + static_cast<std::ptrdiff_t>(begin), count, positions.begin() + at);
  };
  const bool hessian = !output.areaHessian.empty() || !output.shellsHessian.empty();
  if (!hessian) {
    for (std::size_t begin = 0; begin < n; begin += kLargest) {
      const std::size_t count = std::min<std::size_t>(kLargest, n - begin);
      block(begin, count, 0);
      RunSized(request, std::span(positions).first(count), storage);
    }
    return plain;
  }
  // Every pair of blocks in one pass: the diagonal blocks alone, the others two at a time.
  for (std::size_t a = 0; a < n; a += kHessianBlock) {
    const std::size_t countA = std::min(kHessianBlock, n - a);
    for (std::size_t b = a; b < n; b += kHessianBlock) {
      block(a, countA, 0);
      std::size_t count = countA;
      if (b != a) {
        const std::size_t countB = std::min(kHessianBlock, n - b);
        block(b, countB, countA);
        count += countB;
      }
      RunSized(request, std::span(positions).first(count), storage);
    }
  }
  return plain;
}

}  // namespace jq
