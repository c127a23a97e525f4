// The sizing's derivative passes allocate nothing once their storage has grown: the gradient
// sweep's positions and adjoints and the Hessian passes' numbers live in the derivative workspace
// and are reused by every call, and the shell stage's derivatives are fixed-size numbers.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "tests/allocation/counting_allocator.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/sizing_derivatives.h"

namespace jq {
namespace {

TEST(SteadyState, SizingGradientsAllocateNothingOnceGrown) {
  const double hotH[] = {400, 360, 140, 100}, hotT[] = {150, 120, 60, 50};
  const double hotU[] = {1000, 800, 600}, hotB[] = {200, 100, 0};
  const double coldH[] = {0, 150, 200}, coldT[] = {20, 60, 120};
  const double coldU[] = {400, 500, 600}, coldB[] = {0, 50, 100};
  SizingInput input{.hot = {hotT, hotH},
                    .cold = {coldT, coldH},
                    .hotBands = {hotB, hotU},
                    .coldBands = {coldB, coldU},
                    .heatDuty = 300,
                    .hotFlow = 1000,
                    .coldFlow = 1500,
                    .ends = {150, 50, 20, 120},
                    .coefficientSource = CoefficientSource::kBandTables,
                    .overallCoefficient = 500,
                    .minCorrectionFactor = 0.8,
                    .maxShellArea = 2};
  const auto workspace = std::make_unique<ZoneWorkspace>();
  SizingDerivativeWorkspace derivatives;
  // Every input, the ten scalars and three of them: one sweep each.
  std::vector<std::size_t> all(LayoutOf(input).count);
  std::iota(all.begin(), all.end(), 0);
  const std::vector<std::size_t> few{7, 0, 3};
  std::vector<double> area(all.size()), shells(all.size());
  const auto sizeAll = [&] {
    for (std::span<const std::size_t> seeds :
         {std::span<const std::size_t>(all), ScalarSeeds(), std::span<const std::size_t>(few)}) {
      const Sizing s = ExchangerAreaDerivatives(
          input, *workspace, derivatives, seeds,
          {std::span(area).first(seeds.size()), {}, std::span(shells).first(seeds.size()), {}});
      ASSERT_EQ(s.outcome, SizingOutcome::kSized);
    }
  };
  sizeAll();  // warm-up: the storage grows here

  jqtest::AllocationCount count;
  for (int i = 0; i < 100; ++i) sizeAll();
  EXPECT_EQ(count.Allocations(), 0u);
  // The sweep's partials were written: the area falls as the overall coefficient of the bands
  // grows, here through the hot band coefficients.
  EXPECT_LT(area[LayoutOf(input).hotBandCoefficients], 0.0);
}

TEST(SteadyState, SizingHessiansAllocateNothingOnceGrown) {
  const double hotH[] = {400, 360, 140, 100}, hotT[] = {150, 120, 60, 50};
  const double coldH[] = {0, 150, 200}, coldT[] = {20, 60, 120};
  // A shell limit that binds, so the shell stage's own second partials reach the results.
  const SizingInput input{.hot = {hotT, hotH},
                          .cold = {coldT, coldH},
                          .hotBands = {},
                          .coldBands = {},
                          .heatDuty = 300,
                          .hotFlow = 1000,
                          .coldFlow = 1500,
                          .ends = {150, 50, 20, 120},
                          .coefficientSource = CoefficientSource::kGivenOverall,
                          .overallCoefficient = 500,
                          .minCorrectionFactor = 0.8,
                          .maxShellArea = 0.1};
  const auto workspace = std::make_unique<ZoneWorkspace>();
  SizingDerivativeWorkspace derivatives;
  // Every input (blocks of passes), the ten scalars (one pass) and three of them (a small pass);
  // one request asks for the area's Hessian alone, the others for both.
  std::vector<std::size_t> all(LayoutOf(input).count);
  std::iota(all.begin(), all.end(), 0);
  const std::vector<std::size_t> few{7, 0, 3};
  const std::size_t m = all.size();
  std::vector<double> area(m), shells(m), areaH(m * m), shellsH(m * m);
  const auto sizeAll = [&] {
    for (std::span<const std::size_t> seeds :
         {std::span<const std::size_t>(all), ScalarSeeds(), std::span<const std::size_t>(few)}) {
      const std::size_t k = seeds.size();
      const bool both = k != few.size();
      const Sizing s = ExchangerAreaDerivatives(
          input, *workspace, derivatives, seeds,
          {std::span(area).first(k), std::span(areaH).first(k * k), std::span(shells).first(k),
           both ? std::span(shellsH).first(k * k) : std::span<double>()});
      ASSERT_EQ(s.outcome, SizingOutcome::kSized);
    }
  };
  sizeAll();  // warm-up: the storage grows here

  jqtest::AllocationCount count;
  for (int i = 0; i < 100; ++i) sizeAll();
  EXPECT_EQ(count.Allocations(), 0u);
  // The Hessian was written: the last request (seeds 7, 0, 3) has the area's second partial by
  // the overall coefficient (seed 7) positive, since the area goes as 1 / U.
  EXPECT_GT(areaH[0], 0.0);
}

}  // namespace
}  // namespace jq
